/*
 * Checks that a lookup returns the text after "=" in its key until a translation is set, and that
 * ReplaceInString fills @0 to @9 without rescanning inserted values.
 */
#include "Platform/kvoLocalizer.h"
#include <gtest/gtest.h>

using kvocore::config::Localizer;
using kvocore::utility::ReplaceInString;

TEST(Localizer, FallsBackToEnglishAndUsesTranslations)
{
    auto& loc = Localizer::Get();
    EXPECT_EQ(loc.GetLocalizedString("$$$/Tessaron/AAF/X=Hello @0"), u"Hello @0");
    EXPECT_EQ(loc.GetLocalizedString("plain text"), u"plain text");
    // The translation is set under the part before "=" alone, yet the lookup below passes the
    // whole string and must still find it.
    loc.SetTranslation("$$$/Tessaron/AAF/X", u"Hallo @0");
    EXPECT_EQ(loc.GetLocalizedString("$$$/Tessaron/AAF/X=Hello @0"), u"Hallo @0");
    loc.ClearTranslations();
    EXPECT_EQ(loc.GetLocalizedString("$$$/Tessaron/AAF/X=Hello @0"), u"Hello @0");
}

TEST(ReplaceInString, ReplacesEachPlaceholderOnceInOnePass)
{
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"@0 and @1", u"a and b"},
        {u"@1@0@1", u"bab"},
        {u"no placeholders", u"no placeholders"},
        {u"@5 missing", u" missing"},      // a value not given is empty
        {u"@x @ @", u"@x @ @"},            // not a placeholder
        {u"@2", u"@0"},                    // a value holding "@0" is not replaced again
        {u"@9", u"nine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kvocore::utility::UTF16ToUTF8(c.text));
        // The ten values stand for @0 to @9 in order, so "@1@0@1" gives b, a, b.
        EXPECT_EQ(ReplaceInString(c.text, u"a", u"b", u"@0", {}, {}, {}, {}, {}, {}, u"nine"), c.expected);
    }
}
