// What the compound-file reader and writer share: the name order and text helpers.
#include "AAFStore/CfbFile.h"
#include "AAFStore/CfbLayout.h"

namespace aafstore::cfb {
namespace {

// Simple upper-case mapping of the compound-file name order: ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic and the full-width Latin letters. Other code units compare as they are.
char16_t UpperOther(char16_t c)
{
    if (c < 0x100) {
        // Lower case lies 32 above upper case here, so 0xE9 becomes 0xC9. 0xF7 is the division
        // sign, not a letter, and must stay as it is.
        if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return char16_t(c - 32);
        if (c == 0xFF) return 0x178;
        if (c == 0xB5) return 0x39C;
        return c;
    }
    if (c < 0x180) {
        // Dotless i must be caught before the parity rule below, which would turn 0x131 into
        // 0x130.
        if (c == 0x131) return u'I';
        if (c == 0x17F) return u'S';
        // In these ranges the capital is the even unit of each pair, so 0x101 becomes 0x100.
        if ((c <= 0x137 || (c >= 0x14A && c <= 0x177)) && (c & 1)) return char16_t(c - 1);
        // Here the pairs start on an odd unit, so the parity test is reversed: 0x13A becomes
        // 0x139.
        if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && !(c & 1)) return char16_t(c - 1);
        return c;
    }
    if (c >= 0x3AC && c <= 0x3CE) {
        if (c == 0x3AC) return 0x386;
        if (c >= 0x3AD && c <= 0x3AF) return char16_t(c - 37);
        // Final sigma shares its capital with ordinary sigma. Left to the next rule it would
        // become 0x3A2, which is no letter.
        if (c == 0x3C2) return 0x3A3;
        if (c >= 0x3B1 && c <= 0x3CB) return char16_t(c - 32);
        if (c == 0x3CC) return 0x38C;
        if (c == 0x3CD || c == 0x3CE) return char16_t(c - 63);
        return c;
    }
    if (c >= 0x430 && c <= 0x44F) return char16_t(c - 32);
    if (c >= 0x450 && c <= 0x45F) return char16_t(c - 80);
    if (c >= 0xFF41 && c <= 0xFF5A) return char16_t(c - 32);
    return c;
}

inline char16_t UpperUnit(char16_t c)
{
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    return UpperOther(c);
}

} // namespace

int CompareNames(std::u16string_view a, std::u16string_view b)
{
    // Length decides before any character does, so "Z" sorts before "aa".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        const char16_t x = UpperUnit(a[i]);
        const char16_t y = UpperUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written
            // as F0 9F 98 80. The extra increment skips the low half, which would otherwise be
            // read again as a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

namespace layout {

std::u16string UpperName(std::u16string_view name)
{
    std::u16string out(name);
    // Each unit maps to exactly one unit, so the length never changes and the result agrees with
    // the length-first order of CompareNames.
    for (char16_t& c : out) c = UpperUnit(c);
    return out;
}

std::string NameForMessage(const std::u16string& name)
{
    std::string out = "\"";
    for (char16_t c : name) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(char(c));
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u";
            for (int s = 12; s >= 0; s -= 4) out.push_back(kHex[(c >> s) & 0xF]);
        }
    }
    out.push_back('"');
    return out;
}

} // namespace layout
} // namespace aafstore::cfb
