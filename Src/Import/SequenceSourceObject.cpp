/*
 * Writes the XML object that lets a clip play a nested sequence, with its duration and its
 * references to the sequence and the track group; derived classes supply the element names, class
 * ID and version.
 */
#include "Import/SequenceSourceObject.h"

#include "Model/TextFormat.h"

namespace TessAAFImport {

SequenceSourceObject::SequenceSourceObject(ProjectDocument& importer, XmlUtils::TextView elementName,
                                           XmlUtils::TextView trackGroupElementName, XmlUtils::TextView classID,
                                           XmlUtils::TextView version, int64_t originalDuration,
                                           const Text& sequenceID, const Text& trackGroupID)
    : ProjectObject(importer)
{
    XmlUtils::Element* e = WriteHeader(importer, elementName, classID, version);
    XmlUtils::AppendObjectRef(e, trackGroupElementName, trackGroupID);
    XmlUtils::AppendChild(e, u"OriginalDuration", Int64ToText(originalDuration));
    XmlUtils::Element* source = XmlUtils::AppendVersionedChild(e, u"SequenceSource", u"1");
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(source, u"Node", u"1");
    XmlUtils::Element* children = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    // AppendReference numbers the children in the order they are added, so the sequence gets Index
    // 0 and the track group Index 1.
    XmlUtils::AppendReference(children, u"Child", sequenceID);
    XmlUtils::AppendReference(children, u"Child", trackGroupID);
    XmlUtils::AppendObjectRef(source, u"Sequence", sequenceID);
}

} // namespace TessAAFImport
