/*
 * Checks conversions between UTF-8, UTF-16 and wide strings, with valid and broken input.
 */
#include "Platform/kvoString.h"
#include <gtest/gtest.h>

using namespace kvocore::utility;

TEST(kvoString, RoundTripsUTF8AndSurrogates)
{
    const std::string s = "A\xC3\xA9\xE6\x97\xA5\xF0\x9F\x8E\xAC";
    auto u = UTF8ToUTF16(s);
    EXPECT_EQ(u, std::u16string(u"A\u00E9\u65E5\U0001F3AC"));
    EXPECT_EQ(UTF16ToUTF8(u), s);
    EXPECT_EQ(UTF16ToWstring(u), std::wstring(L"A\u00E9\u65E5\U0001F3AC"));
    EXPECT_EQ(WcharToUTF16(L"A\U0001F3AC"), std::u16string(u"A\U0001F3AC"));
}

TEST(kvoString, BrokenInputBecomesReplacementCharacter)
{
    // The literal is split because \xFF would otherwise take the b as a further hex digit.
    EXPECT_EQ(UTF8ToUTF16("a\xFF" "b"), std::u16string(u"a\uFFFDb"));
    // A three-byte sequence cut after two bytes yields one U+FFFD, not two.
    EXPECT_EQ(UTF8ToUTF16("\xE6\x97"), std::u16string(u"\uFFFD"));
    std::u16string lone = u"x";
    lone.push_back(char16_t(0xD800));
    EXPECT_EQ(UTF16ToUTF8(lone), "x\xEF\xBF\xBD");
}
