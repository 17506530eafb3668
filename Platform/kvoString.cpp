/*
 * Converts text between UTF-8, UTF-16 and wide strings, folds case and fills in message
 * placeholders. The decoders work code point by code point and put U+FFFD where the input is
 * malformed, so a conversion does not fail on bad text. UTF-16 input goes through one shared step
 * that joins surrogate pairs, whether the target is UTF-8 or wide text. Each function builds and
 * returns a new string and keeps no state between calls.
 */
#include "Platform/kvoString.h"

namespace kvocore::utility {

UTF16String AsciiToUTF16(std::string_view ascii)
{
    UTF16String out;
    out.reserve(ascii.size());
    // Reading as unsigned char keeps bytes from 0x80 up from being sign-extended: 0xE9 becomes
    // U+00E9, not 0xFFE9.
    for (unsigned char c : ascii)
        out.push_back(static_cast<char16_t>(c));
    return out;
}

UTF16String UTF8ToUTF16(std::string_view s)
{
    UTF16String out;
    // Enough for any input, since no sequence gives more UTF-16 units than it has bytes: four
    // bytes give at most two units.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        size_t n;
        // The leading bits of the first byte give the length n, and its remaining bits start the
        // code point. A byte that fits none of the four patterns, such as a stray continuation
        // byte, is replaced and skipped alone.
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c >> 5) == 0x6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 0xE) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 0x1E) { cp = c & 0x07; n = 4; }
        else { out.push_back(u'\uFFFD'); ++i; continue; }
        // The sequence would run past the end, so one U+FFFD stands for the rest and decoding
        // stops. This test must come before the loop below, which reads s[i + k] unchecked.
        if (i + n > s.size()) { out.push_back(u'\uFFFD'); break; }
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) { ok = false; break; }
            // Each continuation byte adds six bits: E2 82 AC starts with 0x2, grows to 0x82 and
            // ends as 0x20AC, the euro sign.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Surrogate values and numbers past U+10FFFF are not characters, even when their bytes are
        // well formed.
        if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            // Only the first byte is passed, so a good character right after it survives: C3 41
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        i += n;
        if (cp >= 0x10000) {
            // Above U+FFFF a pair is needed. U+1F600 less 0x10000 is 0xF600; its upper ten bits,
            // 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Writes one code point as one to four bytes, by its size. It checks nothing, and relies on
// NextCodePoint having replaced lone surrogates.
static void AppendUTF8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // The first byte carries the length mark and the top bits, each later byte six bits:
        // U+00E9 becomes C3 A9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Decodes one code point at i; a lone surrogate becomes U+FFFD.
static char32_t NextCodePoint(std::u16string_view t, size_t& i)
{
    // Needs i below t.size(). The index moves past what was read, by one unit or by two for a
    // pair.
    char32_t c = t[i++];
    if (c >= 0xD800 && c <= 0xDBFF) {
        // The bounds test must come first, since a high surrogate may be the last unit. D83D DE00
        // gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
        if (i < t.size() && t[i] >= 0xDC00 && t[i] <= 0xDFFF)
            return 0x10000 + ((c - 0xD800) << 10) + (t[i++] - 0xDC00);
        // Only the high surrogate has been consumed; the unit after it is decoded by the next
        // call.
        return 0xFFFD;
    }
    if (c >= 0xDC00 && c <= 0xDFFF)
        return 0xFFFD;
    return c;
}

std::string UTF16ToUTF8(std::u16string_view t)
{
    std::string out;
    out.reserve(t.size());
    // No increment here, because NextCodePoint advances i. The reserved size is only a starting
    // point, as one unit can need three bytes.
    for (size_t i = 0; i < t.size();)
        AppendUTF8(out, NextCodePoint(t, i));
    return out;
}

UTF16String WcharToUTF16(std::wstring_view w)
{
    UTF16String out;
    out.reserve(w.size());
    for (wchar_t wc : w) {
        char32_t cp = static_cast<char32_t>(wc);
        // A negative wchar_t turns into a huge unsigned value in the cast and is caught here with
        // the other invalid values.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::wstring UTF16ToWstring(std::u16string_view t)
{
    std::wstring out;
    out.reserve(t.size());
    // One wide character for each code point, so a surrogate pair shrinks to a single element.
    for (size_t i = 0; i < t.size();)
        out.push_back(static_cast<wchar_t>(NextCodePoint(t, i)));
    return out;
}

// ASCII and Latin-1 letters fold; other text stays as it is.
UTF16String LowerCase(std::u16string_view t)
{
    UTF16String out(t);
    for (auto& c : out) {
        // In the Latin-1 range capitals also lie 32 below their small letters: 0xC9 becomes 0xE9.
        // 0xD7 is the multiplication sign and has no small form. The length of the text never
        // changes.
        if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
            c = static_cast<char16_t>(c + 32);
    }
    return out;
}

UTF16String FoldCase(std::u16string_view t)
{
    // Folding is the same as lower-casing here, so texts that differ only in the case of, say,
    // Greek letters stay different.
    return LowerCase(t);
}

UTF16String ReplaceInString(std::u16string_view text, std::u16string_view v0, std::u16string_view v1,
                            std::u16string_view v2, std::u16string_view v3, std::u16string_view v4,
                            std::u16string_view v5, std::u16string_view v6, std::u16string_view v7,
                            std::u16string_view v8, std::u16string_view v9)
{
    // Indexed by the digit after "@". A value the caller left out is an empty view, so its
    // placeholder disappears.
    const std::u16string_view values[10] = {v0, v1, v2, v3, v4, v5, v6, v7, v8, v9};
    UTF16String out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The length is tested before the next character is read, so a final "@" is copied as it
        // is. Only one digit counts: "@10" gives value 1 followed by "0".
        if (text[i] == u'@' && i + 1 < text.size() && text[i + 1] >= u'0' && text[i + 1] <= u'9') {
            out.append(values[text[i + 1] - u'0']);
            // Skips the digit; the loop's own step skips the "@".
            ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace kvocore::utility
