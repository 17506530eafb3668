/*
 * Writes a subclip that ties a clip to its master clip, both given by ids that the caller must
 * already have.
 */
#include "Import/Objects/SubClipObject.h"

namespace TessAAFImport {

SubClipObject::SubClipObject(ProjectDocument& importer, const Text& name, const Text& masterClipID,
                             const Text& clipID)
    : ProjectObject(importer)
{
    XmlUtils::Element* e = WriteHeader(importer, u"SubClip", u"e0c58dc9-dbdd-4166-aef7-5db7e3f22e84", u"3");
    XmlUtils::AppendObjectRef(e, u"Clip", clipID);
    XmlUtils::AppendChild(e, u"Name", name);
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(e, u"Node", u"1");
    XmlUtils::Element* children = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    // The same clip id appears twice, as the direct reference above and as the node's only child.
    XmlUtils::AppendReference(children, u"Child", clipID);
    XmlUtils::AppendObjectRef(e, u"MasterClip", masterClipID);
}

} // namespace TessAAFImport
