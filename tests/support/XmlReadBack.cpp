#include "support/XmlReadBack.h"

#include <sstream>

#include "Import/XmlUtils.h"
#include "Platform/kvoString.h"

namespace XmlReadBack {

namespace {

std::string U8(const kvocore::UTF16String& text)
{
    return kvocore::utility::UTF16ToUTF8(text);
}

} // namespace

DOMElement* Child(const DOMElement* element, const std::string& path)
{
    const DOMElement* at = element;
    std::stringstream parts(path);
    std::string part;
    while (at && std::getline(parts, part, '/'))
        at = XmlUtils::FindChild(at, kvocore::utility::UTF8ToUTF16(part));
    return const_cast<DOMElement*>(at);
}

std::string TextAt(const DOMElement* element, const std::string& path)
{
    const DOMElement* at = path.empty() ? element : Child(element, path);
    if (!at)
        return "<missing>";
    const xercesc::DOMNode* first = at->getFirstChild();
    if (!first || first->getNodeType() != xercesc::DOMNode::TEXT_NODE)
        return "<no text>";
    return U8(XmlUtils::ToText(first->getNodeValue()));
}

std::string Attr(const DOMElement* element, const char16_t* name)
{
    return element ? U8(XmlUtils::ToText(element->getAttribute(name))) : "";
}

} // namespace XmlReadBack
