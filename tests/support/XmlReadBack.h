// Reading a written project's elements back in tests: paths of first children, text, attributes.
#pragma once
#include <string>

#include <xercesc/dom/DOM.hpp>

namespace XmlReadBack {

using xercesc::DOMElement;

// The element at a "/"-separated path of first children by name; null when one is missing.
DOMElement* Child(const DOMElement* element, const std::string& path);
// The text of the element at the path; "<missing>" when there is none, "<no text>" when it has
// no text node.
std::string TextAt(const DOMElement* element, const std::string& path);
std::string Attr(const DOMElement* element, const char16_t* name);

} // namespace XmlReadBack
