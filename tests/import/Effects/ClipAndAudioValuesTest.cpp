// Clip properties (speed, frame hold, position, scale, rotation, picture-in-picture) and audio
// gain as written into the clip and the layer's keyframe lists.
#include <cmath>
#include <functional>
#include <tuple>

#include "Import/Effects/AudioEffectMapping.h"
#include "Import/Effects/ClipPropertyMapping.h"
#include "Model/EffectDefinitions.h"
#include "Import/Sequence/VideoClip.h"
#include "import/Effects/EffectsTestSupport.h"

using namespace Effects;
using namespace EffectDefs;

namespace {

// Time of the keyframe that holds a static value. It lies before time 0, so the points of a
// varying parameter sort after it.
constexpr int64_t kStart = -91445760000000000LL;
// Length of one frame in keyframe time units. It is even, so the half frames expected below, such
// as 30 * kFrame + kFrame / 2, are exact integers.
constexpr int64_t kFrame = 8475667200LL;

using Keyed = std::vector<std::pair<int64_t, std::string>>;

// The layer's lists after one effect on a written clip.
struct Lists {
    // Apply fills these by position in a braced return, so the order here must match the order
    // there.
    Keyed position, scaleX, scaleY, rotation, opacity;
};

// Keeps the layer and the clip as members, so that a test can still look up the written clip
// element after Apply has returned.
class ClipValuesTest : public EffectsTest {
protected:
    // Takes ownership of the effect, which must already have its parameters: the clip is built at
    // once and the lists are read right after it. No component chain is created, so the values
    // checked here do not depend on one. With the defaults the clip covers source frames 0 to 31,
    // which puts a point at t = 1 at 31 * kFrame.
    Lists Apply(AAF::Effect* effect, int64_t sourceStart = 0, int64_t sourceLength = 31)
    {
        layer = Layer(composition, 0, sourceLength, sourceStart, sourceLength);
        layer->AddEffect(std::unique_ptr<AAF::Effect>(effect));
        AddMasterClip(layer->GetMediaMobID());
        clip = std::make_unique<TessAAFImport::VideoClip>(*importer, *layer, composition);
        return {Keys(layer->GetPositionKeyframes()), Keys(layer->GetScaleXKeyframes()), Keys(layer->GetScaleYKeyframes()),
                Keys(layer->GetRotationKeyframes()), Keys(layer->GetOpacityKeyframes())};
    }
    // Needs an earlier Apply, since clip is null until then.
    XmlUtils::Element* Written() { return importer->FindObjectElement(clip->GetObjectID()); }

    // Declared before clip and so destroyed after it; the clip is constructed from a reference to
    // this layer.
    std::unique_ptr<TessAAF::Layer> layer;
    std::unique_ptr<TessAAFImport::VideoClip> clip;
};

// The untouched defaults have short texts, while values computed from an effect have six decimals.
// That lets a comparison tell "0.5:0.5", where no effect wrote anything, from "0.500000:0.500000",
// where an effect wrote the same number.
const Keyed kPositionDefault{{kStart, "0.5:0.5"}};
const Keyed kScaleDefault{{kStart, "100.0"}};
const Keyed kRotationDefault{{kStart, "0.0"}};
const Keyed kOpacityDefault{{kStart, "100.0"}};

} // namespace

// A constant parameter replaces the default keyframe at kStart, so each expected list has one
// entry. The varying tests further down differ: there the default stays first and the points
// follow it.
TEST_F(ClipValuesTest, ConstantProperties)
{
    // The expected lists default to the untouched values, so a row names just the leading ones it
    // changes, and the rest are still checked. To change a later list, a row must spell out those
    // before it, as the rotation row does.
    struct Case {
        const char* label;
        AUID operation;
        std::function<void(AAF::Effect&)> params;
        Keyed position = kPositionDefault, scaleX = kScaleDefault, scaleY = kScaleDefault, rotation = kRotationDefault,
              opacity = kOpacityDefault;
    };
    // Value of the byte order parameter in the big-endian case, whose blobs are built with Blob's
    // last argument set to true.
    const std::vector<uint8_t> big{0x4D, 0x4D};
    // Position maps v to 0.5 + v / 2: 0 gives 0.5, 1 gives 1.0 and -1 gives 0.0. A missing or
    // four-byte value counts as 0, yet the keyframe is still rewritten. Scale is v x 100, and a
    // zero denominator leaves the default in place. Rotation is v x 360, so 1/4 gives 90; of two
    // rotation parameters the first is used, and the later 1/2 would have given 180.
    const Case cases[] = {
        {"position x 0, y 1", kVideoPosition,
         [](AAF::Effect& e) { Constant(e, kPositionOffsetX, 0, 1); Constant(e, kPositionOffsetY, 1, 1); },
         {{kStart, "0.500000:1.000000"}}},
        {"position without parameters", kVideoPosition, [](AAF::Effect&) {}, {{kStart, "0.500000:0.500000"}}},
        {"position with a short value", kVideoPosition,
         [](AAF::Effect& e) { ConstantBytes(e, kPositionOffsetX, {1, 0, 0, 0}); Constant(e, kPositionOffsetY, -1, 1); },
         {{kStart, "0.500000:0.000000"}}},
        {"scale 1/1 and 1/2", kVideoScale,
         [](AAF::Effect& e) { Constant(e, kScaleX, 1, 1); Constant(e, kScaleY, 1, 2); },
         kPositionDefault, {{kStart, "100.000000"}}, {{kStart, "50.000000"}}},
        {"scale with a zero denominator", kVideoScale, [](AAF::Effect& e) { Constant(e, kScaleX, 1, 0); }},
        {"rotation 1/4, the first counts", kVideoRotate,
         [](AAF::Effect& e) { Constant(e, kRotation, 1, 4); Constant(e, kRotation, 1, 2); },
         kPositionDefault, kScaleDefault, kScaleDefault, {{kStart, "90.000000"}}},
        {"picture-in-picture", kPictureInPicture,
         [](AAF::Effect& e) {
             // The first rational of the blob sets the position as 0.5 + v / 1000: 250 gives 0.75
             // and, on the next line, -250 gives 0.25.
             ConstantBytes(e, kAvidPositionX, Blob({{250, 1}, {0, 1}, {1000, 65536}}));
             ConstantBytes(e, kAvidPositionY, Blob({{-250, 1}, {0, 1}, {1000, 65536}}));
             // One blob carries both axes: the first rational is x (1/2 gives 50), the second is y
             // (3/4 gives 75).
             ConstantBytes(e, kAvidScale, Blob({{1, 2}, {3, 4}}));
             // The level becomes the opacity in percent, 1/2 giving 50.
             Constant(e, kLevel, 1, 2);
         },
         {{kStart, "0.750000:0.250000"}}, {{kStart, "50.000000"}}, {{kStart, "75.000000"}}, kRotationDefault,
         {{kStart, "50.000000"}}},
        {"picture-in-picture, big-endian", kPictureInPicture,
         [big](AAF::Effect& e) {
             ConstantBytes(e, kAvidParameterByteOrder, big);
             // -500 gives 0.5 - 0.5 = 0. There is no y blob, so y is expected at the centre, 0.5.
             ConstantBytes(e, kAvidPositionX, Blob({{-500, 1}, {0, 1}, {1000, 65536}}, true));
             ConstantBytes(e, kAvidScale, Blob({{2, 1}, {1, 4}}, true));
         },
         {{kStart, "0.000000:0.500000"}}, {{kStart, "200.000000"}}, {{kStart, "25.000000"}}},
        {"picture-in-picture with short blobs", kPictureInPicture,
         [](AAF::Effect& e) {
             // Two rationals where the full blob has three: the 250 is not used, and x is expected
             // at 0.5 instead of 0.75.
             ConstantBytes(e, kAvidPositionX, Blob({{250, 1}, {0, 1}}));
             // One rational where two are needed: neither axis is taken, not even the x value that
             // is present, and both keep the default text "100.0".
             ConstantBytes(e, kAvidScale, Blob({{1, 2}}));
         },
         {{kStart, "0.500000:0.500000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Must come before the effect and the layer are made, so that each case starts from a
        // fresh importer state.
        Reset();
        AAF::Effect* effect = Effect(c.operation);
        c.params(*effect);
        // The effect belongs to the layer from here on.
        const Lists lists = Apply(effect);
        EXPECT_EQ(lists.position, c.position);
        EXPECT_EQ(lists.scaleX, c.scaleX);
        EXPECT_EQ(lists.scaleY, c.scaleY);
        EXPECT_EQ(lists.rotation, c.rotation);
        EXPECT_EQ(lists.opacity, c.opacity);
    }
}

// The playback speed is the reciprocal of the ratio's size, and the sign goes to a separate flag:
// 5/6 gives 1.2 forwards, -2/1 gives 0.5 backwards.
TEST_F(ClipValuesTest, SpeedRatios)
{
    struct Case {
        const char* label;
        std::function<void(AAF::Effect&)> params;
        const char* speed;
        const char* backwards;
    };
    // Two parameter ids can carry the ratio, and the first one in the effect is used: -2/1 under
    // kSpeedRatio2 beats the later 4/1, which would have given 0.25 forwards. Zero, a zero
    // denominator, a short value and a varying ratio all fall back to normal forward speed, so no
    // row divides by zero.
    const Case cases[] = {
        {"2/1", [](AAF::Effect& e) { Constant(e, kSpeedRatio, 2, 1); }, "0.500000", "false"},
        {"-1/1", [](AAF::Effect& e) { Constant(e, kSpeedRatio, -1, 1); }, "1.000000", "true"},
        {"5/6", [](AAF::Effect& e) { Constant(e, kSpeedRatio, 5, 6); }, "1.200000", "false"},
        {"the first of both ids", [](AAF::Effect& e) { Constant(e, kSpeedRatio2, -2, 1); Constant(e, kSpeedRatio, 4, 1); },
         "0.500000", "true"},
        {"0/1", [](AAF::Effect& e) { Constant(e, kSpeedRatio, 0, 1); }, "1.000000", "false"},
        {"1/0", [](AAF::Effect& e) { Constant(e, kSpeedRatio, 1, 0); }, "1.000000", "false"},
        {"short", [](AAF::Effect& e) { ConstantBytes(e, kSpeedRatio, {2, 0, 0, 0}); }, "1.000000", "false"},
        {"varying", [](AAF::Effect& e) { Varying(e, kSpeedRatio, {{0, 1, 2, 1}}); }, "1.000000", "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        AAF::Effect* effect = Effect(kVideoSpeedControl);
        c.params(*effect);
        // The returned lists are not needed; the speed is checked in the written clip element.
        Apply(effect);
        EXPECT_EQ(TextAt(Written(), "Clip/PlaybackSpeed"), c.speed);
        EXPECT_EQ(TextAt(Written(), "Clip/PlayBackwards"), c.backwards);
    }
}

// A repeat effect holds the frame at the layer's source start. The hold mode depends on where that
// frame lies in the 41 frames of the clip.
TEST_F(ClipValuesTest, FrameHolds)
{
    struct Case {
        int64_t sourceStart;
        const char* frameHold;
        std::vector<std::string> markerTimes;
    };
    // Frame 0 is the first frame and gives mode 1; frame 40 is the last of 0 to 40 and gives mode
    // 2. Frame 10 is neither, so mode 3 needs a marker at 10 * kFrame to say which frame is held.
    const Case cases[] = {{0, "1", {}}, {40, "2", {}}, {10, "3", {std::to_string(10 * kFrame)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sourceStart);
        Reset();
        Apply(Effect(kVideoRepeat), c.sourceStart, 41);
        XmlUtils::Element* e = Written();
        EXPECT_EQ(TextAt(e, "FrameHold"), c.frameHold);
        // The in point is 0 and the out point 41 frames for every source start: the held frame is
        // expressed by the mode and marker, not by trimming the clip.
        EXPECT_EQ(TextAt(e, "Clip/InPoint"), "0");
        EXPECT_EQ(TextAt(e, "Clip/OutPoint"), std::to_string(41 * kFrame));
        // The clip refers to its markers by object id, so the list has to be looked up in the
        // importer before its children can be read.
        XmlUtils::Element* markers = importer->FindObjectElement(U16(Attr(Child(e, "Clip/MarkerOwner/Markers"), u"ObjectRef")));
        std::vector<std::string> times;
        for (XmlUtils::Element* m : ListTargets(*importer, Child(markers, "Node/Children"))) {
            times.push_back(TextAt(m, "Time"));
            EXPECT_EQ(TextAt(m, "Name"), "0");
        }
        // Compares the whole list, so modes 1 and 2 also fail if a marker is written for them.
        EXPECT_EQ(times, c.markerTimes);
    }
}

// x and y share one keyframe list, so their points are merged: one entry for each distinct time,
// with the side that has no point there filled in.
TEST_F(ClipValuesTest, VaryingPositionInTimeOrder)
{
    AAF::Effect* effect = Effect(kVideoPosition);
    // x varies at 0 and 1, y at 1/2 only; the y side before its point keeps its value there.
    Varying(*effect, kPositionOffsetX, {{0, 1, -1, 1}, {1, 1, 1, 1}});
    // At t = 1/2 x is halfway between -1 and 1, which is 0 and maps to 0.5, beside 1.0 from this
    // point. At t = 1 y has no point of its own and keeps the same value.
    Varying(*effect, kPositionOffsetY, {{1, 2, 1, 1}});
    const Lists lists = Apply(effect, 10, 41);
    // Times on the trimmed clip: source start 10 + 41 x t, exact (30.5 frames at t = 1/2).
    EXPECT_EQ(lists.position, (Keyed{{kStart, "0.5:0.5"},
                                     {10 * kFrame, "0.000000:1.000000"},
                                     {30 * kFrame + kFrame / 2, "0.500000:1.000000"},
                                     {51 * kFrame, "1.000000:1.000000"}}));
}

// The points are given with t = 1 first, and the list must still come out in time order. x has no
// parameter at all and stays at 0.5 in both computed entries.
TEST_F(ClipValuesTest, VaryingPositionWithOneSideAbsent)
{
    AAF::Effect* effect = Effect(kVideoPosition);
    Varying(*effect, kPositionOffsetY, {{1, 1, 1, 1}, {0, 1, -1, 1}});
    const Lists lists = Apply(effect);
    EXPECT_EQ(lists.position, (Keyed{{kStart, "0.5:0.5"}, {0, "0.500000:0.000000"}, {31 * kFrame, "0.500000:1.000000"}}));
}

// Covers the properties whose varying values go to separate lists, then the combined position,
// scale and level parameters of picture-in-picture.
TEST_F(ClipValuesTest, VaryingScaleRotationAndAvidMotion)
{
    AAF::Effect* scale = Effect(kVideoScale);
    Varying(*scale, kScaleY, {{0, 1, 1, 1}, {1, 1, 1, 2}});
    Lists lists = Apply(scale);
    // Only y varies, so x keeps its single default entry; the axes do not copy each other's
    // keyframes.
    EXPECT_EQ(lists.scaleX, kScaleDefault);
    EXPECT_EQ(lists.scaleY, (Keyed{{kStart, "100.0"}, {0, "100.000000"}, {31 * kFrame, "50.000000"}}));

    // The second effect needs a fresh state, as the first one now belongs to the old layer.
    Reset();
    AAF::Effect* pip = Effect(kPictureInPicture);
    // The constant rule holds for each point: 0 gives 0.5, and 500 gives 0.5 + 500 / 1000 = 1.0.
    // With no y parameter, y stays at 0.5.
    VaryingBytes(*pip, kAvidPositionX, {{{0, 1}, Blob({{0, 1}, {0, 1}, {0, 1}})}, {{1, 1}, Blob({{500, 1}, {0, 1}, {0, 1}})}});
    // A single blob point yields one entry in each of the two scale lists, both at the same time.
    VaryingBytes(*pip, kAvidScale, {{{1, 2}, Blob({{1, 1}, {1, 2}})}});
    Varying(*pip, kLevel, {{0, 1, 0, 1}, {1, 1, 1, 1}});
    lists = Apply(pip);
    EXPECT_EQ(lists.position, (Keyed{{kStart, "0.5:0.5"}, {0, "0.500000:0.500000"}, {31 * kFrame, "1.000000:0.500000"}}));
    // Half of 31 frames: between two frames.
    EXPECT_EQ(lists.scaleX, (Keyed{{kStart, "100.0"}, {15 * kFrame + kFrame / 2, "100.000000"}}));
    EXPECT_EQ(lists.scaleY, (Keyed{{kStart, "100.0"}, {15 * kFrame + kFrame / 2, "50.000000"}}));
    // The level is scaled to percent at each point, from 0 to 100.
    EXPECT_EQ(lists.opacity, (Keyed{{kStart, "100.0"}, {0, "0.000000"}, {31 * kFrame, "100.000000"}}));
}

namespace {

class AudioValuesTest : public EffectsTest {
protected:
    // Applies the gain effects directly, without a written audio clip or a master clip. The layer
    // is local, so its level keys are collected before it goes away. The effect becomes the
    // layer's property.
    Keyed Apply(AAF::Effect* effect, int64_t sourceStart = 0, int64_t sourceLength = 31)
    {
        auto layer = Layer(composition, 0, sourceLength, sourceStart, sourceLength);
        layer->AddEffect(std::unique_ptr<AAF::Effect>(effect));
        TessAAFImport::ApplyAudioClipEffects(*importer, *layer, composition, 0);
        return Keys(layer->GetLevelKeyframes());
    }
};

} // namespace

// Two scales are in play. An amplitude on its own is linear, with level 0.5 x gain, so 2 gives
// 1.0. As soon as a base gain or gain curve takes part, the product goes through the 6 dB rule,
// where 2 gives 0.5 x 10^(6/20) = 0.997631.
TEST_F(AudioValuesTest, Gains)
{
    struct Case {
        const char* label;
        std::function<void(AAF::Effect&)> params;
        Keyed level;
    };
    // The default "0.5" stays first in each list. A constant gain adds a second entry at the same
    // start time instead of replacing it, and curve points follow. A missing amplitude or a zero
    // denominator adds nothing. With amplitude 1/4 and base gain 2 the product is 1/2, one halving
    // or -6 dB, so the level is 0.250594.
    const Case cases[] = {
        {"amplitude 1/1", [](AAF::Effect& e) { Constant(e, kAmplitude, 1, 1); }, {{kStart, "0.5"}, {kStart, "0.500000"}}},
        {"amplitude 2/1", [](AAF::Effect& e) { Constant(e, kAmplitude, 2, 1); }, {{kStart, "0.5"}, {kStart, "1.000000"}}},
        {"no amplitude", [](AAF::Effect&) {}, {{kStart, "0.5"}}},
        {"amplitude 1/0", [](AAF::Effect& e) { Constant(e, kAmplitude, 1, 0); }, {{kStart, "0.5"}}},
        {"base gain 2/1", [](AAF::Effect& e) { Constant(e, kBaseGain, 2, 1); }, {{kStart, "0.5"}, {kStart, "0.997631"}}},
        {"base gain 0", [](AAF::Effect& e) { Constant(e, kBaseGain, 0, 1); }, {{kStart, "0.5"}, {kStart, "0.000000"}}},
        // The parameters are a set: their order in the file means nothing. Every gain multiplies:
        // amplitude x base gain x each point of the gain curve, by the 6 dB rule.
        {"amplitude, base gain", [](AAF::Effect& e) { Constant(e, kAmplitude, 1, 2); Constant(e, kBaseGain, 2, 1); },
         {{kStart, "0.5"}, {kStart, "0.500000"}}},
        {"base gain, amplitude", [](AAF::Effect& e) { Constant(e, kBaseGain, 2, 1); Constant(e, kAmplitude, 1, 4); },
         {{kStart, "0.5"}, {kStart, "0.250594"}}},
        {"amplitude, gain curve",
         [](AAF::Effect& e) { Constant(e, kAmplitude, 2, 1); Varying(e, kGainCurve, {{0, 1, 1, 1}, {1, 1, 1, 2}}); },
         {{kStart, "0.5"}, {kStart, "0.997631"}, {0, "0.997631"}, {31 * kFrame, "0.500000"}}},
        {"gain curve, amplitude",
         [](AAF::Effect& e) { Varying(e, kGainCurve, {{0, 1, 1, 1}, {1, 1, 1, 2}}); Constant(e, kAmplitude, 2, 1); },
         {{kStart, "0.5"}, {kStart, "0.997631"}, {0, "0.997631"}, {31 * kFrame, "0.500000"}}},
        {"base gain, amplitude, gain curve",
         [](AAF::Effect& e) {
             // The constants give 2 x 1/2 = 1, which is level 0.5 at kStart. The curve point
             // multiplies that by 1/4, two halvings or -12 dB, giving 0.125594. The curve stands
             // between the two constants on purpose, as order must not matter.
             Constant(e, kAmplitude, 2, 1);
             Varying(e, kGainCurve, {{0, 1, 1, 4}});
             Constant(e, kBaseGain, 1, 2);
         },
         {{kStart, "0.5"}, {kStart, "0.500000"}, {0, "0.125594"}}},
        // A silent curve point stays silent beside a gain far above unity.
        {"amplitude, silent curve point",
         [](AAF::Effect& e) { Constant(e, kAmplitude, 4, 1); Varying(e, kGainCurve, {{0, 1, 0, 1}}); },
         {{kStart, "0.5"}, {kStart, "1.990536"}, {0, "0.000000"}}},
        {"varying amplitude", [](AAF::Effect& e) { Varying(e, kAmplitude, {{0, 1, 1, 1}, {1, 1, 0, 1}}); },
         {{kStart, "0.5"}, {0, "0.500000"}, {31 * kFrame, "0.000000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Also drops the keyframes of the case before, which would otherwise appear in the
        // compared list.
        Reset();
        AAF::Effect* effect = Effect(kMonoAudioGain);
        c.params(*effect);
        EXPECT_EQ(Apply(effect), c.level);
    }
}

// Two gain effects on one layer multiply. Both sides use amplitude alone, so the linear rule
// applies: curve point 1 x constant 1/2 gives 0.5 x 0.5 = 0.25.
TEST_F(AudioValuesTest, NestedGainsMultiply)
{
    struct Case {
        const char* label;
        std::vector<Point> outerCurve, innerCurve; // amplitude curves; none: a constant
        // Read for a side whose curve is empty; the 0 beside a filled curve is a filler.
        int32_t outerNum, innerNum;                // amplitude num/2 of a constant side
        Keyed level;
    };
    // A curve times a constant at every point, in time order after the constant's start-time keyframe.
    const Case cases[] = {
        {"constant inside curve", {{0, 1, 1, 1}, {1, 1, 1, 2}}, {}, 0, 1,
         {{kStart, "0.5"}, {kStart, "0.250000"}, {0, "0.250000"}, {31 * kFrame, "0.125000"}}},
        {"curve inside constant", {}, {{0, 1, 1, 1}, {1, 1, 1, 2}}, 1, 0,
         {{kStart, "0.5"}, {kStart, "0.250000"}, {0, "0.250000"}, {31 * kFrame, "0.125000"}}},
        // Two curves at the union of their times, each linear between its points and held beyond them.
        {"curve inside curve", {{0, 1, 1, 1}, {1, 1, 1, 2}}, {{1, 2, 2, 1}}, 0, 0,
         {{kStart, "0.5"}, {0, "1.000000"}, {15 * kFrame + kFrame / 2, "0.750000"}, {31 * kFrame, "0.500000"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Reset();
        auto layer = Layer(composition, 0, 31, 0, 31);
        AAF::Effect* outer = Effect(kMonoAudioGain);
        AAF::Effect* inner = Effect(kMonoAudioGain);
        // Sets up both sides by the same rule: an empty curve means a constant. The curves are
        // passed by pointer so that they are not copied.
        for (auto [effect, curve, num] : {std::tuple{outer, &c.outerCurve, c.outerNum}, {inner, &c.innerCurve, c.innerNum}}) {
            if (curve->empty())
                Constant(*effect, kAmplitude, num, 2);
            else
                Varying(*effect, kAmplitude, *curve);
        }
        // The outer effect goes in first. The first two cases swap the constant and the curve and
        // expect equal lists, so the product does not depend on this order.
        layer->AddEffect(std::unique_ptr<AAF::Effect>(outer));
        layer->AddEffect(std::unique_ptr<AAF::Effect>(inner));
        TessAAFImport::ApplyAudioClipEffects(*importer, *layer, composition, 0);
        EXPECT_EQ(Keys(layer->GetLevelKeyframes()), c.level);
    }
}

// The stereo gain follows the same rule as the mono one, here with a middle point above unity.
TEST_F(AudioValuesTest, GainCurveWithThreePoints)
{
    AAF::Effect* effect = Effect(kStereoAudioGain);
    Constant(*effect, kBaseGain, 1, 2);
    // Times the base of 1/2 the points become 1/2, 3/4 and 1/4. The middle one is 0.5 x
    // 10^(log2(0.75) x 6/20) = 0.375369. The base alone gives the entry at kStart, equal to the
    // first point because that point is 1.
    Varying(*effect, kGainCurve, {{0, 1, 1, 1}, {1, 2, 3, 2}, {1, 1, 1, 2}});
    // Each point v is the gain v x base; on the trimmed clip from source start 10, length 41.
    EXPECT_EQ(Apply(effect, 10, 41), (Keyed{{kStart, "0.5"},
                                            {kStart, "0.250594"},
                                            {10 * kFrame, "0.250594"},
                                            {30 * kFrame + kFrame / 2, "0.375369"},
                                            {51 * kFrame, "0.125594"}}));
    // Compares doubles exactly: one doubling must be 6 dB, not the 6.0206 dB of a true factor of
    // two.
    EXPECT_EQ(TessAAFImport::GainToLevel(2.0), 0.5 * std::pow(10.0, 6.0 / 20.0));
}
