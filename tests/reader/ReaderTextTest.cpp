// Locator decoding, volume map, name comparisons, exact position mapping and curve pairing.
#include <gtest/gtest.h>

#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFMediaLocator.h"
#include "Reader/AAFReaderTime.h"
#include "Model/AAFVaryingParam.h"
#include "Model/KeyframeCurves.h"

using namespace AAF;
using kvocore::UTF16String;
using kvocore::utility::UTF16ToUTF8;
using kvocore::utility::UTF8ToUTF16;

namespace {

// Takes and returns UTF-8 so the expected paths can be written as plain literals, while
// DecodeLocatorText itself works on UTF-16.
std::string Decoded(const char* text)
{
    return UTF16ToUTF8(DecodeLocatorText(UTF8ToUTF16(text)));
}

} // namespace

TEST(ReaderLocatorText, DecodesFileURLsToLocalPaths)
{
    struct Case {
        const char* locator;
        const char* path;
    } cases[] = {
        {"file:///media/clip%20one.wav", "/media/clip one.wav"},
        {"file://localhost/media/x.wav", "/media/x.wav"},
        // A plus sign is not a blank in a file URL.
        {"file:///media/a+b.wav", "/media/a+b.wav"},
        // Escaped UTF-8 becomes the characters it encodes.
        {"file:///media/caf%C3%A9/cr%C3%A8me%20%C3%A9t%C3%A9.wav", "/media/café/crème été.wav"},
        {"file:///media/%E6%97%A5%E6%9C%AC%E8%AA%9E/%E3%82%A4.mxf", "/media/日本語/イ.mxf"},
        // The second decoding pass stays: %2541 -> %41 -> A.
        {"%2541.wav", "A.wav"},
        // A drive-letter path made elsewhere stays a drive-letter path (it cannot resolve here).
        {"file:///C%3A/Users/user/res/x.wav", "C:/Users/user/res/x.wav"},
        {"file:///c%3a/Users/x.wav", "c:/Users/x.wav"},
        // Not an escape, not valid UTF-8: kept as they are.
        {"file:///media/100%.wav", "/media/100%.wav"},
        {"/plain/path.wav", "/plain/path.wav"},
        // A volume form keeps its volume name for the drive map.
        {"file://Media%20Disk/Avid%20MediaFiles/x.wav", "file://Media Disk/Avid MediaFiles/x.wav"},
    };
    // The locator is printed with a mismatch, and EXPECT lets the remaining rows run after one
    // fails.
    for (const auto& c : cases)
        EXPECT_EQ(Decoded(c.locator), c.path) << c.locator;
}

// FF never occurs in valid UTF-8, and C3 is a lead byte with nothing after it here, so neither
// escape completes a character. Each byte then becomes the code unit of the same value, U+00FF and
// U+00C3.
TEST(ReaderLocatorText, InvalidUTF8BytesBecomeOneCharacterEach)
{
    UTF16String t = u"a%FFb%C3";
    PercentDecode(t);
    EXPECT_EQ(t, UTF16String(u"a\u00FFb\u00C3"));
}

TEST(ReaderLocatorText, CaseFoldingHelpers)
{
    EXPECT_TRUE(EndsWithIgnoreCaseASCII(u"/x/Clip.WAV", u"clip.wav"));
    // An empty suffix must not match, unlike the usual ends-with rule, and a suffix longer than
    // the text must give false as well.
    EXPECT_FALSE(EndsWithIgnoreCaseASCII(u"a", u""));
    EXPECT_FALSE(EndsWithIgnoreCaseASCII(u"a", u"ba"));
    EXPECT_TRUE(ContainsIgnoreCaseASCII(u"Avid Technology, Inc.", u"AVID"));
    EXPECT_FALSE(ContainsIgnoreCaseASCII(u"Blackmagic Design", u"avid"));
    EXPECT_TRUE(EqualsIgnoreCase(u"CLIP.wav", u"clip.WAV"));
    // Both the backslash and the slash separate folders, whatever the platform. A path that ends
    // in a separator has no file name, so the last case gives an empty string and not "dir".
    EXPECT_EQ(LocatorFileName(u"C:\\Media\\x.wav"), UTF16String(u"x.wav"));
    EXPECT_EQ(LocatorFileName(u"C:/Media/y.wav"), UTF16String(u"y.wav"));
    EXPECT_EQ(LocatorFileName(u"/media/dir/"), UTF16String());
}

TEST(ReaderDriveMap, MountTableGivesVolumeNames)
{
    const char* table =
        "/dev/sda1 / ext4 rw 0 0\n"
        "/dev/sdb1 /media/alice/Media\\040Disk vfat rw 0 0\n"
        "/dev/sdc1 /mnt/Archive ext4 rw 0 0\n"
        "/dev/sdd1 /media/bob/Archive ext4 rw 0 0\n" // the first entry keeps the name
        "proc /proc proc rw 0 0\n"
        "/dev/sde1 /media/alice ext4 rw 0 0\n" // no volume name
        "garbage\n";
    // Only two entries come out of the table. \040 is the mount table's octal escape for a blank,
    // so both the key and the path of "Media Disk" hold a real blank. /mnt/Archive comes before
    // /media/bob/Archive and keeps the name.
    DriveMap map = ParseMountTable(table);
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(UTF16ToUTF8(map.at(u"Media Disk")), "/media/alice/Media Disk");
    EXPECT_EQ(UTF16ToUTF8(map.at(u"Archive")), "/mnt/Archive");
    EXPECT_TRUE(ParseMountTable("").empty());
}

TEST(ReaderDriveMap, VolumeFormResolvesThroughTheMap)
{
    DriveMap map{{u"Media Disk", u"/media/alice/Media Disk"}};
    // The volume name is matched without regard to case, and the result takes its spelling from
    // the map's path, followed by the rest of the locator. An unknown volume and a plain path both
    // give an empty string.
    EXPECT_EQ(UTF16ToUTF8(ResolveVolumeForm(u"file://media disk/Avid MediaFiles/x.wav", map)),
              "/media/alice/Media Disk/Avid MediaFiles/x.wav");
    EXPECT_TRUE(ResolveVolumeForm(u"file://Other/x.wav", map).empty());
    EXPECT_TRUE(ResolveVolumeForm(u"/media/x.wav", map).empty());
}

TEST(ReaderPositions, ReduceRational)
{
    // The divisor is 2 and the sign moves to the numerator, so 60000/-2002 becomes -30000/1001.
    // 0/0 has no divisor to reduce by and must come back unchanged.
    EXPECT_EQ(ReduceRational(Rational{60000, -2002}), (Rational{-30000, 1001}));
    EXPECT_EQ(ReduceRational(Rational{500, 20}), (Rational{25, 1}));
    EXPECT_EQ(ReduceRational(Rational{0, 0}), (Rational{0, 0}));
}

namespace {

// Lays out the numerator and then the denominator, four bytes each in the machine's byte order,
// which is the form the tests pass to SetValue.
std::vector<uint8_t> RationalBytes(int32_t n, int32_t d)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &n, 4);
    std::memcpy(b.data() + 4, &d, 4);
    return b;
}

// Each pair is a time and then a value. The caller owns the returned curve, and the tests hold it
// in a unique_ptr.
VaryingParam* Curve(std::initializer_list<std::pair<Rational, Rational>> points)
{
    auto* v = new VaryingParam();
    for (auto& [t, value] : points) {
        auto* cp = new ControlPoint();
        auto bytes = RationalBytes(value.numerator, value.denominator);
        cp->SetValue(bytes.data(), 8);
        cp->SetTimeRational(t);
        v->AddControlPoint(cp, -1);
    }
    return v;
}

} // namespace

TEST(ReaderParamCurves, MergedCurveIsSortedByTime)
{
    std::unique_ptr<VaryingParam> a(Curve({{{0, 1}, {0, 1}}, {{1, 1}, {1, 1}}}));
    std::unique_ptr<VaryingParam> b(Curve({{{0, 1}, {2, 1}}, {{1, 2}, {3, 1}}, {{1, 1}, {4, 1}}}));
    std::vector<CurvePointPair> out;
    // A has points at 0 and 1, B at 0, 1/2 and 1, so the union has three times. At 1/2 only B has
    // a point, and A's value there comes from the line between its neighbours.
    MergeParamCurves(nullptr, nullptr, a.get(), b.get(), out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_DOUBLE_EQ(out[0].time, 0.0);
    EXPECT_DOUBLE_EQ(out[1].time, 0.5);
    EXPECT_DOUBLE_EQ(out[1].first, 0.5); // linear value of A at 0.5
    EXPECT_DOUBLE_EQ(out[1].second, 3.0);
    EXPECT_DOUBLE_EQ(out[2].time, 1.0);
    EXPECT_DOUBLE_EQ(out[2].second, 4.0);
}

TEST(ReaderParamCurves, ConstantAndUnusableValues)
{
    ConstantParam constant;
    auto quarter = RationalBytes(1, 4);
    constant.SetValue(quarter.data(), 8);
    std::unique_ptr<VaryingParam> b(Curve({{{1, 1}, {1, 1}}, {{0, 1}, {1, 2}}, {{1, 2}, {7, 0}}}));
    // A point with a zero denominator counts as absent, and so does a value of fewer than 8 bytes.
    auto* shortPoint = new ControlPoint();
    uint8_t four[4] = {1, 0, 0, 0};
    shortPoint->SetValue(four, 4);
    shortPoint->SetTimeRational(Rational{3, 4});
    b->AddControlPoint(shortPoint, -1);
    std::vector<CurvePointPair> out;
    // The constant 1/4 supplies the first value at each time that is kept. B's points were added
    // in the order 1, 0, 1/2, 3/4; the value 7/0 drops 1/2 and the four-byte value drops 3/4,
    // which leaves 0 and 1 in sorted order.
    MergeParamCurves(&constant, nullptr, nullptr, b.get(), out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_DOUBLE_EQ(out[0].time, 0.0);
    EXPECT_DOUBLE_EQ(out[0].first, 0.25);
    EXPECT_DOUBLE_EQ(out[0].second, 0.5);
    EXPECT_DOUBLE_EQ(out[1].time, 1.0);
    EXPECT_DOUBLE_EQ(out[1].first, 0.25);
}
