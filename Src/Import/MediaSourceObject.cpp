#include "Import/MediaSourceObject.h"

#include "Model/TextFormat.h"

namespace TessAAFImport {

MediaSourceObject::MediaSourceObject(ProjectDocument& importer, XmlUtils::TextView elementName,
                                     XmlUtils::TextView classID, XmlUtils::TextView version,
                                     XmlUtils::TextView streamElementName, const Text& mediaID,
                                     const Text& streamID, int64_t originalDuration, int64_t startBoundary,
                                     int64_t endBoundary)
    : ProjectObject(importer)
{
    XmlUtils::Element* e = WriteHeader(importer, elementName, classID, version);
    XmlUtils::Element* source = XmlUtils::AppendVersionedChild(e, u"MediaSource", u"3");
    XmlUtils::AppendObjectRef(source, u"Media", mediaID);
    XmlUtils::Element* content = XmlUtils::AppendVersionedChild(source, u"Content", u"6");
    XmlUtils::AppendChild(content, u"EndBoundary", Int64ToText(endBoundary));
    XmlUtils::AppendChild(content, u"StartBoundary", Int64ToText(startBoundary));
    XmlUtils::AppendVersionedChild(content, u"Node", u"1");
    XmlUtils::AppendChild(e, u"OriginalDuration", Int64ToText(originalDuration));
    XmlUtils::AppendObjectRef(e, streamElementName, streamID);
}

} // namespace TessAAFImport
