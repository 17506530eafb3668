// DOM helpers for the host project XML (Xerces-C), shared by import and export.
//
// Texts are host UTF-16 texts; Xerces' XMLCh is char16_t here, so they pass through unchanged.
// The caller keeps the XML library initialised (XMLPlatformUtils::Initialize) while it uses these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "Platform/kvoString.h"

namespace XmlUtils {

using Text = kvocore::UTF16String;
using TextView = std::u16string_view;

// ObjectID (or ObjectUID) text -> object element, for the children of the index root.
using ObjectIndex = std::map<Text, xercesc::DOMElement*>;

// Parsing and writing whole documents.
// Configures the parser, parses the file and hands out the parser's document (the parser keeps
// owning it). Any parse error, a missing or unreadable file, or no document element: false, and
// the out document is left as it was.
bool ParseFile(xercesc::XercesDOMParser& parser, TextView path, xercesc::DOMDocument*& outDocument);
// Serialises the document as pretty-printed UTF-8 to the path, replacing a file already there.
// False when anything fails; a partly written file is then removed.
bool WriteFile(xercesc::DOMDocument* document, TextView path);

// Stream reads: the leading number (or word) of the text; 0 / false when the read fails.
bool ParseBool(TextView text);
int32_t ParseInt(TextView text);
int64_t ParseInt64(TextView text);
float ParseFloat(TextView text);

// Attributes. The out value stays unchanged when the node, the attribute or its value is missing.
void GetAttribute(const xercesc::DOMNode* node, TextView name, Text& out);
void GetAttributeInt(const xercesc::DOMNode* node, TextView name, int32_t& out);

// Children.
uint32_t CountChildElements(const xercesc::DOMNode* node);
// First element child with exactly this name, or null (also for a null node).
xercesc::DOMElement* FindChild(const xercesc::DOMNode* node, TextView name);
xercesc::DOMElement* FindChildElement(const xercesc::DOMNode* node, TextView name);

// Values of named children: the text of the first child with that name. A child without a
// text node as its first child counts as missing; a missing child leaves numbers and bools as
// they were.
void GetChildBool(const xercesc::DOMNode* node, TextView name, bool& out);
void GetChildInt(const xercesc::DOMNode* node, TextView name, int32_t& out);
void GetChildInt64(const xercesc::DOMNode* node, TextView name, int64_t& out);
void GetChildFloat(const xercesc::DOMNode* node, TextView name, float& out);
void GetChildText(const xercesc::DOMNode* node, TextView name, Text& out);  // empty when missing
void GetChildIsTrue(const xercesc::DOMNode* node, TextView name, bool& out); // value == "true"
// Copies the value with a terminating 0 into buffer[0 .. capacity), truncating a longer value;
// an empty text when missing. Nothing is written when capacity is 0.
void GetChildTextToBuffer(const xercesc::DOMNode* node, TextView name, char16_t* buffer, size_t capacity);

// Writing. Every text that reaches the document goes through CreateElement, which replaces the
// characters XML cannot carry (controls other than tab, LF and CR, lone surrogates, U+FFFE,
// U+FFFF) by U+FFFD.
xercesc::DOMElement* CreateElement(xercesc::DOMNode* node, TextView name);                 // no text
xercesc::DOMElement* CreateElement(xercesc::DOMNode* node, TextView name, TextView text);  // text child
// Appended as the parent's last child; null when the parent is null. An empty text makes no
// text child here (AppendChildText always makes one).
xercesc::DOMElement* AppendChild(xercesc::DOMNode* parent, TextView name);
xercesc::DOMElement* AppendChild(xercesc::DOMNode* parent, TextView name, TextView text);
xercesc::DOMElement* AppendChildText(xercesc::DOMNode* parent, TextView name, TextView text);
xercesc::DOMElement* AppendVersionedChild(xercesc::DOMNode* parent, TextView name, TextView version);
xercesc::DOMElement* AppendVersionedChild(xercesc::DOMNode* parent, TextView name, TextView text, TextView version);
// List entry: "Index" = the parent's element-child count before the append, "ObjectRef" = id.
xercesc::DOMElement* AppendReference(xercesc::DOMNode* parent, TextView name, TextView id);
// Single reference: a child with "ObjectRef" = id.
xercesc::DOMElement* AppendObjectRef(xercesc::DOMNode* parent, TextView name, TextView id);
// AppendReference remembers the element counts of long lists; a new document forgets them.
void ForgetListCounts();
// Sets the child's "Index" to the parent's element-child count minus 1.
void SetIndexAttribute(xercesc::DOMNode* parent, xercesc::DOMElement* child);
// Replaces the first child with this name by a new element with the text, in its place.
// Returns the new element, or null when the parent has no such child.
xercesc::DOMElement* ReplaceChildText(xercesc::DOMNode* parent, TextView name, TextView text);

// For every element child in order: its "ObjectRef", else its "ObjectURef", else "".
void CollectReferences(const xercesc::DOMNode* node, std::vector<Text>& out);

// The process-wide object index (used by one conversion at a time, without a lock).
void SetObjectIndex(ObjectIndex* index);
ObjectIndex* GetObjectIndex();
void SetObjectIndexRoot(xercesc::DOMElement* root);
xercesc::DOMElement* GetObjectIndexRoot();

// True when the node's name is exactly the name.
bool HasName(const xercesc::DOMNode* node, TextView name);
// The text of a DOM string (null gives the empty text).
Text ToText(const XMLCh* chars);
// The text with the characters XML cannot carry replaced by U+FFFD.
Text SanitizeText(TextView text);

} // namespace XmlUtils
