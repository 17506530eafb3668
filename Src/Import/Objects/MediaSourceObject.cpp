/*
 * Writes a clip's media source, linking a media and one of its streams by id. One constructor
 * serves audio and video, since the kind supplies the names that differ.
 */
#include "Import/Objects/MediaSourceObject.h"

#include "Model/TextFormat.h"

namespace TessAAFImport {

MediaSourceObject::MediaSourceObject(ProjectDocument& importer, const MediaSourceKind& kind, const Text& mediaID,
                                     const Text& streamID, int64_t durationTicks, kvomediatypes::TickTime start,
                                     kvomediatypes::TickTime end)
    : ProjectObject(importer)
{
    XmlUtils::Element* e = WriteHeader(importer, kind.elementName, kind.classID, kind.version);
    XmlUtils::Element* source = XmlUtils::AppendVersionedChild(e, u"MediaSource", u"3");
    XmlUtils::AppendObjectRef(source, u"Media", mediaID);
    XmlUtils::Element* content = XmlUtils::AppendVersionedChild(source, u"Content", u"6");
    // Boundaries and duration are written as passed. Nothing here compares them, so the caller
    // must keep start, end and durationTicks consistent.
    XmlUtils::AppendChild(content, u"EndBoundary", Int64ToText(end.GetTicks()));
    XmlUtils::AppendChild(content, u"StartBoundary", Int64ToText(start.GetTicks()));
    XmlUtils::AppendVersionedChild(content, u"Node", u"1");
    XmlUtils::AppendChild(e, u"OriginalDuration", Int64ToText(durationTicks));
    XmlUtils::AppendObjectRef(e, kind.streamElementName, streamID);
}

} // namespace TessAAFImport
