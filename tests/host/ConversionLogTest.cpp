/*
 * Checks the conversion log and the texts of its messages. Warnings go with their fields filled in
 * to one log shared by the process, so the tests that write to it clear it before and after. Other
 * tests look up texts by key or fill a pattern directly, without the log.
 */
#include "Core/ConversionLog.h"
#include <gtest/gtest.h>
#include <string_view>

using namespace TessAAF;

namespace {
// Lets expected text stand as narrow literals joined over several lines, yet be compared with the
// UTF-16 log.
std::u16string U(std::string_view s)
{
    return kvocore::utility::UTF8ToUTF16(s);
}
} // namespace

TEST(ConversionLog, IdenticalWarningsStandTwiceEachFollowedByAnEmptyLine)
{
    ClearConversionLog();
    EXPECT_TRUE(ConversionLogIsEmpty());
    AppendToConversionLog(Msg::MergedClipExportedAsSequence, u"Clip A");
    AppendToConversionLog(Msg::MergedClipExportedAsSequence, u"Clip A");
    const std::u16string line = u"The merged clip \"Clip A\" will be exported as a sequence.\r\n\r\n";
    EXPECT_EQ(ConversionLog(), line + line);
    ClearConversionLog();
    EXPECT_TRUE(ConversionLogIsEmpty());
}

TEST(ConversionLog, TimelineWarningsFillTheirFields)
{
    ClearConversionLog();
    // The position does not fit in 32 bits, so it has to pass through as a 64-bit value.
    AppendImportTimelineWarning(Msg::CantImportVideoEffect, u"Blur", u"Seq 1", 2, 1234567890123LL, u"00:00:01:02");
    EXPECT_EQ(ConversionLog(), U("Cannot import video effect \"Blur\" (Sequence: \"Seq 1\", Video Track: 2, "
                                 "Position: 1234567890123, Time: 00:00:01:02) because it is not supported. "
                                 "Effect was ignored.\r\n\r\n"));
    ClearConversionLog();
    // An export warning names the track and also numbers it, "A1" and 1 giving "A1" (#1). The
    // negative position keeps its sign.
    AppendExportTimelineWarning(Msg::CantExportUnsupportedAudioEffect, u"Echo", u"Main", u"A1", 1, -5, u"01;00;00;00");
    EXPECT_EQ(ConversionLog(), U("Cannot export audio effect \"Echo\" (Sequence: \"Main\", Audio Track: \"A1\" (#1), "
                                 "Position: -5, Time: 01;00;00;00) because it is not supported. Effect was "
                                 "ignored.\r\n\r\n"));
    ClearConversionLog();
}

TEST(ConversionLog, KeysAndEndings)
{
    // Titles and questions end without CR LF; log lines with two pairs.
    EXPECT_EQ(LocalizedText(Msg::ImportingAAF), u"Importing @0");
    EXPECT_EQ(LocalizedText(Msg::ExportAllFileFilter), u"All");
    // The constant is a key whose path prefix is 27 characters long; LocalizedText returns the
    // text without it.
    EXPECT_EQ(std::string_view(Msg::ExportAllFileFilter).substr(0, 27), "$$$/Tessaron/Libraries/AAF/");
    EXPECT_EQ(LocalizedText(Msg::InputContractViolation), u"An input contract violation has occurred!");
    const std::u16string prompt = FormatMessage(Msg::ExtractEmbeddedAudioPrompt, u"WAVE", u"m", u"id");
    EXPECT_NE(prompt.find(u"MobID: id). \nExtract to a file"), std::u16string::npos);
    // These two keys differ by one letter and have different texts, so neither can replace the
    // other.
    EXPECT_NE(LocalizedText(Msg::AllVideoEffecParamsIgnored), LocalizedText(Msg::AllVideoEffectParamsIgnored));
    EXPECT_NE(LocalizedText(Msg::AudioConfigurationNotSupported).find(u"streams.  Offending"), std::u16string::npos);
    for (const char* key : {Msg::NoInfoInMasterMob, Msg::CantExportZoom, Msg::ConvertedRightOfWipe,
                            Msg::CantEmbedAudioWithVideo, Msg::CantRetainNestedAudioSequence}) {
        const std::u16string t = LocalizedText(key);
        // The text needs at least four characters: with fewer the subtraction wraps around and
        // substr throws.
        EXPECT_EQ(t.substr(t.size() - 4), u"\r\n\r\n") << key;
    }
    for (const char* key : {Msg::CantOverwriteReadOnly, Msg::MediaRelinkPrompt, Msg::AAFExportTitle}) {
        const std::u16string t = LocalizedText(key);
        EXPECT_NE(t.back(), u'\n') << key;
    }
    EXPECT_NE(LocalizedText(Msg::CantRetainNestedAudioSequence).find(u"Audio Track: \"@2\""), std::u16string::npos);
}

TEST(ConversionLog, FormatWithFileNameUsesTheFileName)
{
    std::u16string out;
    FormatWithFileName(out, u"Importing @0@1", u"/media/proj/My Edit.aaf");
    // The folder is dropped from the path, and @1, for which no value is given, vanishes.
    EXPECT_EQ(out, u"Importing My Edit.aaf");
}
