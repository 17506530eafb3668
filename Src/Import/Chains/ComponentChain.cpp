/*
 * Builds the nested levels of a component chain and keeps pointers to its two reference lists,
 * which AddComponent fills in step. The next component ID is not written by the constructor: a
 * subclass calls WriteNextComponentID once its own components are listed.
 */
#include "Import/Chains/ComponentChain.h"

#include <string>

namespace TessAAFImport {
namespace {
Text Decimal(int32_t n) { return kvocore::utility::AsciiToUTF16(std::to_string(n)); }
}

ComponentChain::ComponentChain(ProjectDocument& importer, XmlUtils::TextView elementName,
                               XmlUtils::TextView classID, XmlUtils::TextView version)
    : ProjectObject(importer)
{
    mElement = WriteHeader(importer, elementName, classID, version);
    mChainLevel = XmlUtils::AppendVersionedChild(mElement, u"ComponentChain", u"2");
    XmlUtils::Element* node = XmlUtils::AppendVersionedChild(mChainLevel, u"Node", u"1");
    mChildren = XmlUtils::AppendVersionedChild(node, u"Children", u"1");
    mComponents = XmlUtils::AppendVersionedChild(mChainLevel, u"Components", u"1");
}

void ComponentChain::AddComponent(const Text& componentID)
{
    XmlUtils::AppendReference(mChildren, u"Child", componentID);
    XmlUtils::AppendReference(mComponents, u"Component", componentID);
    // Without the element, additions leave the counter alone. After WriteNextComponentID(3), one
    // added component makes it 4.
    if (XmlUtils::FindChild(mChainLevel, u"NextComponentID")) {
        ++mNextComponentID;
        XmlUtils::ReplaceChildText(mChainLevel, u"NextComponentID", Decimal(mNextComponentID));
    }
}

void ComponentChain::WriteNextComponentID(int32_t next)
{
    mNextComponentID = next;
    // Replacing first and appending only when that fails keeps a repeated call from adding a
    // second element.
    if (!XmlUtils::ReplaceChildText(mChainLevel, u"NextComponentID", Decimal(next)))
        XmlUtils::AppendChild(mChainLevel, u"NextComponentID", Decimal(next));
}

} // namespace TessAAFImport
