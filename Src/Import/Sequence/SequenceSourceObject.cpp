/*
 * Writes the source element through which a clip plays a nested sequence, with the kind supplying
 * the names that differ between audio and video. The sequence and the track group must already
 * have their ObjectIDs.
 */
#include "Import/Sequence/SequenceSourceObject.h"

#include "Model/TextFormat.h"

namespace TessAAFImport {

SequenceSourceObject::SequenceSourceObject(ProjectDocument& importer, const SequenceSourceKind& kind,
                                           int64_t durationTicks, const Text& sequenceID, const Text& trackGroupID)
    : ProjectObject(importer)
{
    XmlUtils::Element* e = WriteHeader(importer, kind.elementName, kind.classID, kind.version);
    XmlUtils::AppendObjectRef(e, kind.trackGroupElementName, trackGroupID);
    XmlUtils::AppendChild(e, u"OriginalDuration", Int64ToText(durationTicks));
    XmlUtils::Element* source = XmlUtils::AppendVersionedChild(e, u"SequenceSource", u"1");
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(source, u"Node", u"1");
    XmlUtils::Element* children = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    // Both IDs appear twice, as child entries here and as named references, so a change to one
    // place must be made in the other.
    XmlUtils::AppendReference(children, u"Child", sequenceID);
    XmlUtils::AppendReference(children, u"Child", trackGroupID);
    XmlUtils::AppendObjectRef(source, u"Sequence", sequenceID);
}

} // namespace TessAAFImport
