// Helpers for the host project XML on the project tree (ProjectXml/XmlTree.h), shared by import and
// export. Files are parsed with Xerces-C into the tree and written by the tree's serializer.
//
// Texts are host UTF-16 texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "ProjectXml/XmlTree.h"
#include "Platform/kvoString.h"

namespace XmlUtils {

using Text = kvocore::UTF16String;
using TextView = std::u16string_view;

// ObjectID (or ObjectUID) text -> object element, for the children of the index root. Ids that
// are plain decimal numbers (as the import writes them, numbered without gaps) are kept in a
// table by number; every other id in an ordered map.
class ObjectIndex {
public:
    // The element entered for the id, or null.
    Element* Find(TextView id) const;
    // Enters the id unless it is there already; true when entered.
    bool Insert(TextView id, Element* element);
    bool empty() const { return mCount == 0; }
    size_t size() const { return mCount; }
    void clear();

private:
    std::vector<Element*> mByNumber;
    std::map<Text, Element*, std::less<>> mOthers;
    size_t mCount = 0;
};

// Parsing and writing whole documents.
// Parses the file with Xerces-C (validation automatic, no namespaces, no schema, entities
// expanded) into a new document. Any parse error, a missing or unreadable file, or no document
// element: false, and the out document is left as it was. Comments and processing
// instructions are not kept.
// Texts of white space only are kept, or left out where they stand before or after an element
// (the layout between elements, which a reader of values never needs); a text that is an
// element's whole content is kept either way.
enum class Layout { kKeep, kDropBesideElements };
bool ParseFile(TextView path, std::unique_ptr<Document>& outDocument, Layout layout = Layout::kKeep);
// The same for XML held in memory.
bool ParseBuffer(std::string_view xml, std::unique_ptr<Document>& outDocument, Layout layout = Layout::kKeep);
// Documents the import writes take a quick scanner of our own; everything else, and every
// failure, goes to Xerces, which alone decides what is rejected. This is Xerces alone, to
// compare the two.
bool ParseBufferWithXerces(std::string_view xml, std::unique_ptr<Document>& outDocument,
                           Layout layout = Layout::kKeep);
// Serialises the document as pretty-printed UTF-8 to the path, replacing a file already there.
// False when anything fails; a partly written file is then removed and systemError (when given)
// holds the system's error number, 0 when the failure was not the system's.
bool WriteFile(const Document* document, TextView path, int* systemError = nullptr);

// A stream read: the leading number of the text; 0 when the read fails.
int32_t ParseInt(TextView text);

// Attributes. The out value stays unchanged when the node, the attribute or its value is missing.
void GetAttribute(const Node* node, TextView name, Text& out);

// Children.
uint32_t CountChildElements(const Node* node);
// First element child with exactly this name, or null (also for a null node).
Element* FindChild(const Node* node, TextView name);

// Values of named children: the text of the first child with that name. A child without a
// text node as its first child counts as missing; a missing child leaves numbers and bools as
// they were.
void GetChildBool(const Node* node, TextView name, bool& out);
void GetChildInt(const Node* node, TextView name, int32_t& out);
void GetChildInt64(const Node* node, TextView name, int64_t& out);
void GetChildFloat(const Node* node, TextView name, float& out);
void GetChildText(const Node* node, TextView name, Text& out);  // empty when missing
void GetChildIsTrue(const Node* node, TextView name, bool& out); // value == "true"
// Copies the value with a terminating 0 into buffer[0 .. capacity), truncating a longer value;
// an empty text when missing. Nothing is written when capacity is 0.
void GetChildTextToBuffer(const Node* node, TextView name, char16_t* buffer, size_t capacity);

// Writing. Every text that reaches the document goes through CreateElement, which replaces the
// characters XML cannot carry (controls other than tab, LF and CR, lone surrogates, U+FFFE,
// U+FFFF) by U+FFFD.
Element* CreateElement(Document* document, TextView name);
Element* CreateElement(Document* document, TextView name, TextView text);
Element* CreateElement(Node* node, TextView name);                 // no text
Element* CreateElement(Node* node, TextView name, TextView text);  // text child
// Appended as the parent's last child; null when the parent is null. An empty text makes no
// text child here (AppendChildText always makes one).
Element* AppendChild(Node* parent, TextView name);
Element* AppendChild(Node* parent, TextView name, TextView text);
Element* AppendChildText(Node* parent, TextView name, TextView text);
Element* AppendVersionedChild(Node* parent, TextView name, TextView version);
Element* AppendVersionedChild(Node* parent, TextView name, TextView text, TextView version);
// List entry: "Index" = the parent's element-child count before the append, "ObjectRef" = id.
Element* AppendReference(Node* parent, TextView name, TextView id);
// Single reference: a child with "ObjectRef" = id.
Element* AppendObjectRef(Node* parent, TextView name, TextView id);
// Sets the child's "Index" to the parent's element-child count minus 1.
void SetIndexAttribute(Node* parent, Element* child);
// Replaces the first child with this name by a new element with the text, in its place.
// Returns the new element, or null when the parent has no such child.
Element* ReplaceChildText(Node* parent, TextView name, TextView text);

// For every element child in order: its "ObjectRef", else its "ObjectURef", else "".
void CollectReferences(const Node* node, std::vector<Text>& out);

// True when the node's name is exactly the name.
bool HasName(const Node* node, TextView name);
// The text of a 0-terminated string (null gives the empty text).
Text ToText(const char16_t* chars);
inline Text ToText(Text text) { return text; }
// The text with the characters XML cannot carry replaced by U+FFFD.
Text SanitizeText(TextView text);

} // namespace XmlUtils
