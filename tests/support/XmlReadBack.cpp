/*
 * Looks up elements by path and turns names, attributes and text into UTF-8, so that tests can
 * compare them with plain strings. TextAt finds its element through Child, and a failed lookup
 * shows up as null, a marker text or an empty result.
 */
#include "support/XmlReadBack.h"

#include <sstream>

#include "ProjectXml/XmlUtils.h"
#include "Platform/kvoString.h"
#include "support/TestFiles.h"

namespace XmlReadBack {

using testsupport::U8;

XmlUtils::Element* Child(const XmlUtils::Element* element, const std::string& path)
{
    const XmlUtils::Element* at = element;
    std::stringstream parts(path);
    std::string part;
    // "A/B" finds A, then B under it; a missing name leaves null and ends the loop. An empty path
    // gives the starting element.
    while (at && std::getline(parts, part, '/'))
        at = XmlUtils::FindChild(at, kvocore::utility::UTF8ToUTF16(part));
    return const_cast<XmlUtils::Element*>(at);
}

std::string TextAt(const XmlUtils::Element* element, const std::string& path)
{
    const XmlUtils::Element* at = path.empty() ? element : Child(element, path);
    if (!at)
        return "<missing>";
    // Only the first child counts: text after a child element is still "<no text>".
    const XmlUtils::Node* first = at->getFirstChild();
    if (!first || first->getNodeType() != XmlUtils::Node::TEXT_NODE)
        return "<no text>";
    return U8(XmlUtils::ToText(first->getNodeValue()));
}

std::string Attr(const XmlUtils::Element* element, const char16_t* name)
{
    // A null element and a missing attribute both give an empty string.
    return element ? U8(XmlUtils::ToText(element->getAttribute(name))) : "";
}

std::vector<std::string> ChildNames(const XmlUtils::Element* element)
{
    std::vector<std::string> names;
    for (const XmlUtils::Element* e = element ? element->getFirstElementChild() : nullptr; e; e = e->getNextElementSibling())
        names.push_back(U8(XmlUtils::ToText(e->getNodeName())));
    return names;
}

} // namespace XmlReadBack
