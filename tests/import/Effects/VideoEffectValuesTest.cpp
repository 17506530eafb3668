// Values and keyframes of the crop, Avid crop, corner pin and chroma key filters.
#include "Model/EffectDefinitions.h"
#include "Import/Effects/VideoEffectMapping.h"
#include "import/Effects/EffectsTestSupport.h"

using namespace Effects;
using namespace EffectDefs;

namespace {

// The time under which a value without timed keyframes is written. StartOnly puts it on such a
// value, whereas a parameter with timed keyframes starts at the first of those times.
constexpr int64_t kStart = -91445760000000000LL;
constexpr int64_t kFrame = 8475667200LL; // ticks of one frame at 30000/1001

using Keyed = std::vector<std::pair<int64_t, std::string>>;

// A written parameter: its name, its start keyframe and its timed keyframes.
struct Written {
    std::string name;
    Keyed start;
    Keyed timed;
    // Values are compared as text, so "0.0", the default of an absent parameter, differs from
    // "0.000000", a value that was read and converted. The crop tests rely on this to tell the two
    // apart.
    bool operator==(const Written&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Written.
// Without it a failed comparison would print the bytes of the object.
void PrintTo(const Written& w, std::ostream* os)
{
    *os << w.name << " start{";
    for (const auto& [t, v] : w.start)
        *os << t << "=" << v << " ";
    *os << "} timed{";
    for (const auto& [t, v] : w.timed)
        *os << t << "=" << v << " ";
    *os << "}";
}

Written StartOnly(const std::string& name, const std::string& value)
{
    return {name, {{kStart, value}}, {}};
}

// A parameter with timed keyframes writes the first of them as its start keyframe.
Written Timed(const std::string& name, const Keyed& timed)
{
    // front() needs at least one keyframe, so a parameter without timed ones goes through
    // StartOnly.
    return {name, {timed.front()}, timed};
}

using Converter = void (*)(TessAAFImport::ProjectDocument&, TessAAF::Composition&, TessAAF::Layer&,
                           const AAF::Effect*, std::vector<kvocore::UTF16String>&);

class VideoValuesTest : public EffectsTest {
protected:
    // Runs one converter and reads back what it wrote, in the order of the ids it returned. A
    // keyframe at fraction t lies at sourceStart + t * sourceLength frames, so with the defaults t
    // = 1 falls at frame 30.
    std::vector<Written> Convert(Converter convert, AAF::Effect* effect, int64_t sourceStart = 0, int64_t sourceLength = 30)
    {
        auto layer = Layer(composition, 0, sourceLength, sourceStart, sourceLength);
        // Takes the effect over and deletes it on return. Callers therefore add all parameters
        // before the call and must not use the pointer or pass it again afterwards.
        std::unique_ptr<AAF::Effect> owned(effect);
        std::vector<kvocore::UTF16String> ids;
        convert(*importer, composition, *layer, effect, ids);
        std::vector<Written> out;
        for (const auto& id : ids) {
            XmlUtils::Element* e = importer->FindObjectElement(id);
            out.push_back({TextAt(e, "Name"), ParseKeys(TextAt(e, "StartKeyframe")), ParseKeys(TextAt(e, "Keyframes"))});
        }
        return out;
    }
};

// The name of this parameter has no text, which TextAt reports as "<no text>".
Written Zoom()
{
    return StartOnly("<no text>", "false");
}

} // namespace

TEST_F(VideoValuesTest, ConstantCrops)
{
    struct Case {
        const char* label;
        std::vector<std::pair<AUID, Rational>> params;
        std::vector<std::string> sides; // left, top, right, bottom
    };
    // Left and top are 100 * (1 + v) / 2, right and bottom 100 * (1 - v) / 2, so v = -1 gives 0
    // and 100. For top, v = 1/2 gives 75.
    const Case cases[] = {
        {"no parameters", {}, {"0.0", "0.0", "0.0", "0.0"}},
        {"all at -1", {{kCropLeft, {-1, 1}}, {kCropTop, {-1, 1}}, {kCropRight, {-1, 1}}, {kCropBottom, {-1, 1}}},
         {"0.000000", "0.000000", "100.000000", "100.000000"}},
        {"all at +1", {{kCropLeft, {1, 1}}, {kCropTop, {1, 1}}, {kCropRight, {1, 1}}, {kCropBottom, {1, 1}}},
         {"100.000000", "100.000000", "0.000000", "0.000000"}},
        {"only top, 1/2", {{kCropTop, {1, 2}}}, {"0.0", "75.000000", "0.0", "0.0"}},
        {"the last of one id counts", {{kCropLeft, {1, 1}}, {kCropLeft, {0, 1}}}, {"50.000000", "0.0", "0.0", "0.0"}},
        // Values that cannot be read leave the default.
        {"zero denominator", {{kCropLeft, {1, 0}}}, {"0.0", "0.0", "0.0", "0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        AAF::Effect* effect = Effect(kVideoCrop);
        for (const auto& [id, r] : c.params)
            Constant(*effect, id, r.numerator, r.denominator);
        EXPECT_EQ(Convert(TessAAFImport::ConvertCrop, effect),
                  (std::vector<Written>{StartOnly("Left", c.sides[0]), StartOnly("Top", c.sides[1]),
                                        StartOnly("Right", c.sides[2]), StartOnly("Bottom", c.sides[3]), Zoom()}));
    }
}

TEST_F(VideoValuesTest, ShortValuesCountAsAbsent)
{
    AAF::Effect* effect = Effect(kVideoCrop);
    ConstantBytes(*effect, kCropLeft, {1, 0, 0, 0}); // four bytes: no rational
    ConstantBytes(*effect, kCropTop, {});
    // The first point has five bytes and is dropped; the second, 1/1 at t = 1, gives 100 * (1 - 1)
    // / 2 = 0 at frame 30. One unreadable point thus leaves the other in force, and the parameter
    // still counts as varying.
    VaryingBytes(*effect, kCropRight, {{{0, 1}, {1, 0, 0, 0, 1}}, {{1, 1}, Blob({{1, 1}})}});
    EXPECT_EQ(Convert(TessAAFImport::ConvertCrop, effect),
              (std::vector<Written>{StartOnly("Left", "0.0"), StartOnly("Top", "0.0"),
                                    Timed("Right", {{30 * kFrame, "0.000000"}}),
                                    StartOnly("Bottom", "0.0"), Zoom()}));
}

TEST_F(VideoValuesTest, VaryingCropOnTrimmedClip)
{
    AAF::Effect* effect = Effect(kVideoCrop);
    // Source start 100 and length 51: t = 1/2 lies at 125.5 frames, not cut to a frame.
    Varying(*effect, kCropLeft, {{0, 1, -1, 1}, {1, 2, 0, 1}, {1, 1, 1, 1}});
    // Index 0 is Left. The fractions 0, 1/2 and 1 give frames 100, 125.5 and 151, and the values
    // -1, 0 and 1 give 0, 50 and 100.
    EXPECT_EQ(Convert(TessAAFImport::ConvertCrop, effect, 100, 51)[0],
              Timed("Left", {{100 * kFrame, "0.000000"}, {125 * kFrame + kFrame / 2, "50.000000"},
                             {151 * kFrame, "100.000000"}}));
}

TEST_F(VideoValuesTest, AvidCropBlobs)
{
    struct Case {
        const char* label;
        std::vector<uint8_t> byteOrder; // empty: no byte order parameter
        // Four rationals of eight bytes in the order top, left, bottom, right, unlike the order of
        // the sides below.
        std::vector<uint8_t> blob;
        std::vector<std::string> sides; // left, top, right, bottom
    };
    const std::vector<uint8_t> little{0x49, 0x49}, big{0x4D, 0x4D};
    // A side is the size of its value times 100 / 999, cut to a whole percent: 499 gives about
    // 49.95 and so 49, 499/10 gives about 4.99 and so 4. A blob of 24 bytes lacks the fourth
    // rational and is dropped whole, but a zero denominator costs only its own side, here left.
    const Case cases[] = {
        {"top 999/1, others 0", {}, Blob({{999, 1}, {0, 1}, {0, 1}, {0, 1}}), {"0.000000", "100.000000", "0.000000", "0.000000"}},
        {"negative values give their size", little, Blob({{-499, 1}, {-999, 1}, {-100, 1}, {-9990, 100}}),
         {"100.000000", "49.000000", "10.000000", "10.000000"}},
        {"positive, big-endian", big, Blob({{499, 1}, {499, 10}, {100, 1}, {9990, 100}}, true),
         {"4.000000", "49.000000", "10.000000", "10.000000"}},
        {"24 bytes: absent", {}, Blob({{999, 1}, {999, 1}, {999, 1}}), {"0.0", "0.0", "0.0", "0.0"}},
        {"one zero denominator", {}, Blob({{999, 1}, {999, 0}, {999, 1}, {999, 1}}), {"0.0", "100.000000", "100.000000", "100.000000"}},
        {"one-byte order code: native", {0x4D}, Blob({{999, 1}, {0, 1}, {0, 1}, {0, 1}}), {"0.000000", "100.000000", "0.000000", "0.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        AAF::Effect* effect = Effect(kPictureInPicture);
        if (!c.byteOrder.empty())
            ConstantBytes(*effect, kAvidParameterByteOrder, c.byteOrder);
        ConstantBytes(*effect, kAvidCrop, c.blob);
        // Every crop filter has the same five parameters, the zoom switch last.
        EXPECT_EQ(Convert(TessAAFImport::ConvertAvidCrop, effect),
                  (std::vector<Written>{StartOnly("Left", c.sides[0]), StartOnly("Top", c.sides[1]),
                                        StartOnly("Right", c.sides[2]), StartOnly("Bottom", c.sides[3]), Zoom()}));
    }
}

TEST_F(VideoValuesTest, VaryingAvidCropKeysEverySide)
{
    AAF::Effect* effect = Effect(kPictureInPicture);
    // One blob holds all four sides, so a readable point keys all of them at the same time. The
    // middle point would lie at frame 15.5, and no side may have a keyframe there.
    VaryingBytes(*effect, kAvidCrop,
                 {{{0, 1}, Blob({{0, 1}, {0, 1}, {0, 1}, {0, 1}})},
                  {{1, 2}, Blob({{999, 10}})}, // too short: passed over
                  {{1, 1}, Blob({{999, 1}, {-999, 2}, {99, 1}, {-999, 1}})}});
    const std::vector<Written> written = Convert(TessAAFImport::ConvertAvidCrop, effect, 0, 31);
    // Stops here on a wrong count, since the lines below index the vector.
    ASSERT_EQ(written.size(), 5u);
    EXPECT_EQ(written[0], Timed("Left", {{0, "0.000000"}, {31 * kFrame, "50.000000"}}));
    EXPECT_EQ(written[1], Timed("Top", {{0, "0.000000"}, {31 * kFrame, "100.000000"}}));
    EXPECT_EQ(written[2], Timed("Right", {{0, "0.000000"}, {31 * kFrame, "100.000000"}}));
    // Bottom is third in the blob, and 99 * 100 / 999 = 9.9 is cut to 9.
    EXPECT_EQ(written[3], Timed("Bottom", {{0, "0.000000"}, {31 * kFrame, "9.000000"}}));
}

TEST_F(VideoValuesTest, CornerPinConstants)
{
    // Without parameters every corner still gets its default written as numbers.
    EXPECT_EQ(Convert(TessAAFImport::ConvertCornerPin, Effect(kVideoCornerPinning)),
              (std::vector<Written>{StartOnly("Upper Left", "0.000000:0.000000"), StartOnly("Upper Right", "1.000000:0.000000"),
                                    StartOnly("Lower Left", "0.000000:1.000000"), StartOnly("Lower Right", "1.000000:1.000000")}));
    Reset();
    AAF::Effect* effect = Effect(kVideoCornerPinning);
    // An AAF coordinate v becomes (1 + v) / 2, so x = 0 gives 0.5 and y = -1/2 gives 0.25.
    Constant(*effect, kPinTopLeftX, 0, 1);
    Constant(*effect, kPinTopLeftY, -1, 2);
    Constant(*effect, kPinTopRightX, 1, 2);
    // Only y is given here, so x keeps the corner's default of 1 and the pair is 1:0.5.
    Constant(*effect, kPinBottomRightY, 0, 1);
    Constant(*effect, kPinBottomLeftX, 1, 0); // unreadable: the default
    EXPECT_EQ(Convert(TessAAFImport::ConvertCornerPin, effect),
              (std::vector<Written>{StartOnly("Upper Left", "0.500000:0.250000"), StartOnly("Upper Right", "0.750000:0.000000"),
                                    StartOnly("Lower Left", "0.000000:1.000000"), StartOnly("Lower Right", "1.000000:0.500000")}));
}

TEST_F(VideoValuesTest, CornerPinWithOneSideVarying)
{
    AAF::Effect* effect = Effect(kVideoCornerPinning);
    // Upper right: x varies, y is absent and stays at the corner's top (-1 in AAF units, 0 here).
    Varying(*effect, kPinTopRightX, {{0, 1, 1, 1}, {1, 1, -1, 1}});
    // Lower left: x constant, y varies with its points out of time order.
    Constant(*effect, kPinBottomLeftX, 1, 1);
    // The points come in the order 1, 0, 1/2 and must be sorted by time, with the constant x
    // repeated at each.
    Varying(*effect, kPinBottomLeftY, {{1, 1, -1, 1}, {0, 1, 1, 1}, {1, 2, 0, 1}});
    // Lower right: both vary at different times; the keyframes come in time order.
    Varying(*effect, kPinBottomRightX, {{0, 1, 1, 1}, {1, 1, -1, 1}});
    // Only y has a point at t = 1/2. The keyframes take the times of both coordinates, and x is
    // interpolated there: halfway from 1 to 0 it is 0.5.
    Varying(*effect, kPinBottomRightY, {{0, 1, 1, 1}, {1, 2, 0, 1}, {1, 1, -1, 1}});
    const std::vector<Written> written = Convert(TessAAFImport::ConvertCornerPin, effect, 0, 31);
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0], StartOnly("Upper Left", "0.000000:0.000000"));
    EXPECT_EQ(written[1], Timed("Upper Right", {{0, "1.000000:0.000000"}, {31 * kFrame, "0.000000:0.000000"}}));
    // kFrame is even, so half a frame is a whole number of ticks and the sum is exact.
    const int64_t half = 15 * kFrame + kFrame / 2; // t = 1/2 of 31 frames
    EXPECT_EQ(written[2], Timed("Lower Left", {{0, "1.000000:1.000000"}, {half, "1.000000:0.500000"}, {31 * kFrame, "1.000000:0.000000"}}));
    EXPECT_EQ(written[3], Timed("Lower Right", {{0, "1.000000:1.000000"}, {half, "0.500000:0.500000"}, {31 * kFrame, "0.000000:0.000000"}}));
}

TEST_F(VideoValuesTest, ChromaKeyDefaults)
{
    auto layer = Layer(composition, 0, 30, 0, 30);
    std::vector<kvocore::UTF16String> ids;
    TessAAFImport::ChromaKeyParams(*importer, ids);
    struct Expect {
        const char* name;
        const char* controlType;
        const char* start;
        const char* keyframes;
    };
    // The colour is above the signed 64-bit range, so it must stay text. Its keyframe text is
    // empty while the others have "<no text>", so Keyframes is compared as raw text and not
    // through ParseKeys.
    const Expect expected[] = {
        {"Color", "5", "18374966859414961920", ""},
        {"Similarity", "2", "0.0", "<no text>"},
        {"Blend", "2", "0.0", "<no text>"},
        {"Threshold", "2", "0.0", "<no text>"},
        {"Cutoff", "2", "0.0", "<no text>"},
        {"Smoothing", "7", "0", "<no text>"},
        {"Mask Only", "4", "false", "<no text>"},
    };
    ASSERT_EQ(ids.size(), std::size(expected));
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        XmlUtils::Element* e = importer->FindObjectElement(ids[i]);
        EXPECT_EQ(TextAt(e, "Name"), expected[i].name);
        EXPECT_EQ(TextAt(e, "ParameterControlType"), expected[i].controlType);
        EXPECT_EQ(ParseKeys(TextAt(e, "StartKeyframe")), (Keyed{{kStart, expected[i].start}}));
        EXPECT_EQ(TextAt(e, "Keyframes"), expected[i].keyframes);
    }
}
