// Reading values of the host project tree for the export: children by name, texts, numbers,
// flags and references, read in place without copying the tree's texts. A missing element
// anywhere along a path gives the caller's default.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "ProjectXml/XmlTree.h"
#include "Platform/kvoString.h"

namespace TessAAFExport {

using Text = kvocore::UTF16String;
using TextView = std::u16string_view;
using XmlUtils::Element;

// The first element child of that name; null for a null element.
const Element* Child(const Element* e, TextView name);
// Child(Child(e, a), b)...
const Element* Path(const Element* e, std::initializer_list<TextView> names);

// The named child's text as UTF-8; false when the child is missing or holds no text.
bool ChildUTF8(const Element* e, TextView name, std::string_view& out);

// Stream reads of a text: the leading number (white space skipped), 0 when none can be read
// or it does not fit.
int64_t ParseInt64UTF8(std::string_view text);
int32_t ParseInt32UTF8(std::string_view text);
float ParseFloatUTF8(std::string_view text);
double ParseDoubleUTF8(std::string_view text);

// Values of named children; def when the child is missing.
int64_t ChildInt64(const Element* e, TextView name, int64_t def);
int32_t ChildInt(const Element* e, TextView name, int32_t def);
float ChildFloat(const Element* e, TextView name, float def);
// True only for the text "true".
bool ChildIsTrue(const Element* e, TextView name);
// The words "true" / "false"; def when missing, false when the word is neither.
bool ChildBool(const Element* e, TextView name, bool def);
// The empty text when missing.
Text ChildText(const Element* e, TextView name);

// The id of an object element: "ObjectID", or "ObjectUID" when that is empty.
Text ElementID(const Element* e);
// A reference held by e: "ObjectRef", or "ObjectURef" when that is empty; "" for none.
Text ReferenceOf(const Element* e);
// The reference held by the named child of e.
inline Text ReferenceIn(const Element* e, TextView name) { return ReferenceOf(Child(e, name)); }

bool HasName(const Element* e, TextView name);

} // namespace TessAAFExport
