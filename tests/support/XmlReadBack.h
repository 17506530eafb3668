// Reading a written project's elements back in tests: paths of first children, text, attributes,
// child names.
#pragma once
#include <string>
#include <vector>

#include "ProjectXml/XmlTree.h"

namespace XmlReadBack {

// The element at a "/"-separated path of first children by name; null when one is missing.
XmlUtils::Element* Child(const XmlUtils::Element* element, const std::string& path);
// The text of the element at the path; "<missing>" when there is none, "<no text>" when it has
// no text node.
std::string TextAt(const XmlUtils::Element* element, const std::string& path);
std::string Attr(const XmlUtils::Element* element, const char16_t* name);
// Names of the element children, in order; none for a null element.
std::vector<std::string> ChildNames(const XmlUtils::Element* element);

} // namespace XmlReadBack
