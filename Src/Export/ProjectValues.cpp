/*
 * Turns texts of the project tree into numbers, flags and references. Lookups go through Child,
 * which passes null along, so a gap anywhere in a path ends as the caller's default. The typed
 * readers fetch a UTF-8 view with ChildUTF8 and hand it to a parser, which tries a strict read
 * first and falls back to a string stream. The default covers only missing text: text that is
 * there but can't be read gives 0 or false.
 */
#include "Export/ProjectValues.h"

#include <charconv>
#include <sstream>
#include <string>

namespace TessAAFExport {
namespace {

template <typename T>
T StreamRead(std::string_view text)
{
    // The text is copied here, which the strict readers avoid for the common case.
    std::istringstream in{std::string(text)};
    T value{};
    in >> value;
    // An extraction that overflows stores the type's limit and sets fail, so this test is what
    // turns it into 0. "12abc" does not fail and gives 12.
    return in.fail() ? T{} : value;
}

// Plain decimal integers (an optional "-" and up to maxDigits digits, nothing else), which is
// what the host writes, read without a stream; anything else goes through one.
template <typename T>
bool ReadPlainInteger(std::string_view text, size_t maxDigits, T& out)
{
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    const size_t digits = text.size() - i;
    if (digits == 0 || digits > maxDigits)
        return false;
    // The digit limit keeps n from overflowing: 18 digits fit int64_t and 9 fit int32_t. "-42"
    // starts at i = 1, builds 4, then 42, and returns -42. A lone "-" has no digits and was
    // refused above.
    int64_t n = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
    }
    out = T(text[0] == '-' ? -n : n);
    return true;
}

template <typename T>
bool ReadPlainFloat(std::string_view text, T& out)
{
    if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '-'))
        return false;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, out, std::chars_format::fixed);
    // The whole text must be used up. "1e3" stops at the "e" under the fixed format, so the stream
    // reads it as 1000; the partial value left in out is ignored by the callers.
    return r.ec == std::errc() && r.ptr == end;
}

} // namespace

int64_t ParseInt64UTF8(std::string_view text)
{
    int64_t v = 0;
    return ReadPlainInteger(text, 18, v) ? v : StreamRead<int64_t>(text);
}

int32_t ParseInt32UTF8(std::string_view text)
{
    int32_t v = 0;
    return ReadPlainInteger(text, 9, v) ? v : StreamRead<int32_t>(text);
}

float ParseFloatUTF8(std::string_view text)
{
    float v = 0;
    return ReadPlainFloat(text, v) ? v : StreamRead<float>(text);
}

double ParseDoubleUTF8(std::string_view text)
{
    double v = 0;
    return ReadPlainFloat(text, v) ? v : StreamRead<double>(text);
}

const Element* Child(const Element* e, TextView name) { return e ? e->findChildElement(name) : nullptr; }

const Element* Path(const Element* e, std::initializer_list<TextView> names)
{
    for (TextView n : names)
        e = Child(e, n);
    return e;
}

bool ChildUTF8(const Element* e, TextView name, std::string_view& out) { return e && e->getChildTextUTF8(name, out); }

int64_t ChildInt64(const Element* e, TextView name, int64_t def)
{
    std::string_view t;
    return ChildUTF8(e, name, t) ? ParseInt64UTF8(t) : def;
}

int32_t ChildInt(const Element* e, TextView name, int32_t def)
{
    std::string_view t;
    return ChildUTF8(e, name, t) ? ParseInt32UTF8(t) : def;
}

float ChildFloat(const Element* e, TextView name, float def)
{
    std::string_view t;
    return ChildUTF8(e, name, t) ? ParseFloatUTF8(t) : def;
}

bool ChildIsTrue(const Element* e, TextView name)
{
    std::string_view t;
    return ChildUTF8(e, name, t) && t == "true";
}

bool ChildBool(const Element* e, TextView name, bool def)
{
    std::string_view t;
    if (!ChildUTF8(e, name, t))
        return def;
    // The stream skips leading white space, so " true" counts here but not in ChildIsTrue.
    std::istringstream in{std::string(t)};
    bool v = false;
    in >> std::boolalpha >> v;
    return !in.fail() && v;
}

Text ChildText(const Element* e, TextView name)
{
    std::string_view t;
    return ChildUTF8(e, name, t) ? kvocore::utility::UTF8ToUTF16(t) : Text();
}

namespace {

Text FirstAttribute(const Element* e, TextView first, TextView second)
{
    if (!e)
        return Text();
    char digits[16];
    std::string_view v;
    // A first attribute that is missing or empty leads to the second one.
    if ((e->getAttributeUTF8(first, digits, v) && !v.empty()) || e->getAttributeUTF8(second, digits, v))
        return kvocore::utility::UTF8ToUTF16(v);
    return Text();
}

} // namespace

Text ElementID(const Element* e) { return FirstAttribute(e, u"ObjectID", u"ObjectUID"); }
Text ReferenceOf(const Element* e) { return FirstAttribute(e, u"ObjectRef", u"ObjectURef"); }

bool HasName(const Element* e, TextView name) { return e && TextView(e->getNodeName()) == name; }

} // namespace TessAAFExport
