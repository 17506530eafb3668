// The legacy form's clip and track effects, converted from hand-made projects: the Avid blobs
// byte for byte, the Avid effects and their values, and what the form leaves out.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "Core/ConversionLog.h"
#include "export/ExportTestSupport.h"
#include "export/LegacyTestSupport.h"

using namespace ExportTest;

namespace {

// Times in the hand-made projects and source positions on the converted layers are in ticks, so
// frame counts are multiplied by F. Keyframe times in the Avid parameters are fractions of the
// clip instead.
constexpr int64_t F = kFrame2997;

// Little-endian numerator and denominator of each rational, as the blobs hold them.
std::vector<uint8_t> Blob(const std::vector<Rational>& rationals)
{
    std::vector<uint8_t> out;
    // Casting to uint32_t before the shift writes a negative value as its two's complement bits:
    // -400 * 65536 is 0xFE700000 and goes out as 00 00 70 FE. A rational takes eight bytes,
    // numerator first.
    for (const Rational& r : rationals)
        for (int32_t v : {r.numerator, r.denominator})
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return out;
}

std::vector<std::u16string> ParamNames(const AAF::Effect& effect)
{
    // The names keep the order stored in the effect, so comparing the whole list also catches an
    // extra, missing or reordered parameter.
    std::vector<std::u16string> out;
    for (const AAF::Param* p : effect.GetParams())
        out.push_back(p->GetName());
    return out;
}

std::vector<std::u16string> EffectNames(const AAF::Clip& clip)
{
    // An empty list means that the clip carries no effects, which is how the neutral cases are
    // checked.
    std::vector<std::u16string> out;
    for (const AAF::Effect* e : clip.GetEffects())
        out.push_back(e->GetName());
    return out;
}

// One video clip of 100 frames from source frame 10 to 110, with the item's chain and flags.
struct OneClip {
    // Parameters, filters and chains are objects inside this builder and the item refers to them
    // by id, so a test must build them with the b of the same OneClip.
    ProjectBuilder b;
    std::string master;
    ProjectBuilder::Item item;
    OneClip()
    {
        ProjectBuilder::MasterClip m;
        m.name = "Shot";
        m.media.audioChannelType = 0;
        master = b.AddMasterClip(m);
        // The fields are the clip id, start and end on the timeline, then source in and out.
        // Because the source starts at 10 and not at 0, source frame 35 lies 25 frames into the
        // clip, and a mix-up of the two time scales shows.
        item = ProjectBuilder::Item{master, 0, 100 * F, 10 * F, 110 * F};
    }
    // The converted layer of the item on a video (or audio) track; null when missing.
    const TessAAF::Layer* Convert(bool audio = false, const std::string& audioTrackExtra = {})
    {
        ProjectBuilder::Sequence s;
        s.name = "S";
        // The track takes a copy of the item, so speed, in and out points and components must be
        // set before Convert is called.
        ProjectBuilder::Track track{{item}};
        track.audioTrackExtra = audioTrackExtra;
        (audio ? s.audio : s.video).push_back(track);
        // This adds to the builder for good: a second Convert on the same OneClip would leave two
        // sequences named "S", and the look-up by name stops at the first match.
        b.AddSequence(s);
        // The log is shared between conversions; clearing it here makes LogText show what this
        // conversion reported and nothing older.
        TessAAF::ClearConversionLog();
        // The returned layer points into the model that the exporter holds, so it is valid while
        // this OneClip lives and is not converted again. The qualified name is needed because the
        // member Convert hides the free function.
        exporter = ExportTest::Convert(b.Xml(), true);
        const TessAAF::Composition* c = Named(*exporter, u"S");
        if (!c)
            return nullptr;
        const auto& tracks = audio ? c->GetAudioTracks() : c->GetVideoTracks();
        if (tracks.empty() || Layers(tracks[0]).empty())
            return nullptr;
        return Layers(tracks[0])[0];
    }
    std::unique_ptr<TessAAFExport::Exporter> exporter;
};

} // namespace

// Position, scale and crop go into one picture-in-picture effect, its blobs exactly as Avid
// systems read them; a picture effect without a scale gets the default scale.
TEST(LegacyEffects, PictureInPictureBlobs)
{
    // The blobs count in units of 1/65536, so 65536 over 65536 is a factor of 1.
    const Rational one{65536, 65536}, zero{0, 65536};
    struct Case {
        const char* what;
        // Positions run from 0 to 1 with 0.5 as the centre, and the blob holds the distance from
        // it times 1000: 0.75 gives 250, written 16384000/65536, and 0.0 gives -500. Scale is in
        // percent, so 50.0 becomes 32768/65536.
        std::string position, scale, crop; // crop: "left top right bottom"
        std::vector<std::u16string> params;
        // An empty vector stands for a parameter that must be absent, as Bytes returns no bytes
        // for a null parameter. The crop blob has its own order, top, left, bottom, right, with
        // edges times ten and the last two negated: "20 10 30 40" gives 100, 200, -400, -300.
        std::vector<uint8_t> x, y, avidScale, avidCrop;
    } cases[] = {
        {"position 0.75:0.5", "0.75:0.5", "100.0", "",
         {u"AvidParameterByteOrder", u"Position OffsetX", u"Position OffsetY", u"AvidScale"},
         Blob({{16384000, 65536}, zero, {1000, 65536}}), Blob({zero, zero, {1000, 65536}}), Blob({one, one}), {}},
        {"crop top 10", "0.5:0.5", "100.0", "0 10 0 0", {u"AvidParameterByteOrder", u"AvidCrop", u"AvidScale"}, {}, {},
         Blob({one, one}), Blob({{6553600, 65536}, zero, zero, zero})},
        {"every crop edge", "0.5:0.5", "100.0", "20 10 30 40", {u"AvidParameterByteOrder", u"AvidCrop", u"AvidScale"},
         {}, {}, Blob({one, one}), Blob({{100 * 65536, 65536}, {200 * 65536, 65536}, {-400 * 65536, 65536},
                                          {-300 * 65536, 65536}})},
        {"scale 50", "0.5:0.5", "50.0", "", {u"AvidParameterByteOrder", u"AvidScale"}, {}, {},
         Blob({{32768, 65536}, {32768, 65536}}), {}},
        {"position and scale", "0.0:1.0", "200.0", "",
         {u"AvidParameterByteOrder", u"Position OffsetX", u"Position OffsetY", u"AvidScale"},
         Blob({{-500 * 65536, 65536}, zero, {1000, 65536}}), Blob({{500 * 65536, 65536}, zero, {1000, 65536}}),
         Blob({{2 * 65536, 65536}, {2 * 65536, 65536}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneClip one;
        std::vector<std::string> components{Motion(one.b, Param(one.b, c.position), Param(one.b, c.scale))};
        if (!c.crop.empty()) {
            // Splitting at white space gives one parameter per edge, in the order of the text; the
            // filter numbers its parameters by that order.
            std::istringstream edges(c.crop);
            std::vector<std::string> params;
            for (std::string e; edges >> e;)
                params.push_back(Param(one.b, e));
            // The zoom switch follows the four edges as the fifth parameter.
            params.push_back(Param(one.b, "false"));
            components.push_back(VideoFilter(one.b, "ZJ.QRVX ZJCrop", params));
        }
        one.item.components = VideoChain(one.b, components);
        const TessAAF::Layer* layer = one.Convert();
        ASSERT_NE(layer, nullptr);
        // Motion and crop are two components of the chain, yet one effect must come out; comparing
        // the whole list rules out a second one.
        ASSERT_EQ(EffectNames(*layer), std::vector<std::u16string>{u"Picture-In-Picture"});
        const AAF::Effect& pip = *layer->GetEffects()[0];
        EXPECT_EQ(pip.GetNumberInputs(), 2u);
        EXPECT_EQ(ParamNames(pip), c.params);
        EXPECT_EQ(Bytes(ParamNamed(pip, u"AvidParameterByteOrder")), (std::vector<uint8_t>{0x49, 0x49}));
        EXPECT_EQ(Bytes(ParamNamed(pip, u"Position OffsetX")), c.x);
        EXPECT_EQ(Bytes(ParamNamed(pip, u"Position OffsetY")), c.y);
        EXPECT_EQ(Bytes(ParamNamed(pip, u"AvidScale")), c.avidScale);
        EXPECT_EQ(Bytes(ParamNamed(pip, u"AvidCrop")), c.avidCrop);
    }
}

// A neutral motion gives no effect; the crop that the import writes for an Avid picture-in-picture
// has four edges and no zoom switch, and it still converts.
TEST(LegacyEffects, NeutralMotionAndAFourEdgeCrop)
{
    OneClip neutral;
    // With an empty position id, Motion fills in each of its parameters with the default, so the
    // chain has a motion component that changes nothing.
    neutral.item.components = VideoChain(neutral.b, {Motion(neutral.b, {})});
    const TessAAF::Layer* layer = neutral.Convert();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->GetEffects().empty());

    OneClip four;
    four.item.components = VideoChain(four.b, {VideoFilter(four.b, "ZJ.QRVX ZJCrop",
                                                           {Param(four.b, "0"), Param(four.b, "25"),
                                                            Param(four.b, "0"), Param(four.b, "0")})});
    layer = four.Convert();
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(EffectNames(*layer), std::vector<std::u16string>{u"Picture-In-Picture"});
    // RationalOf reads the first rational of the blob, which is the top edge: 25 becomes 250, by
    // the same factor of ten as above.
    EXPECT_EQ(RationalOf(ParamNamed(*layer->GetEffects()[0], u"AvidCrop")), (Rational{250 * 65536, 65536}));
    // Convert cleared the log, so this covers the four-edge clip alone: the missing switch must
    // not cause a warning.
    EXPECT_EQ(LogText(), "");
}

// Keyed scale: one varying AvidScale whose times are fractions of the clip's source length,
// whatever the clip's speed, with a first point at 0; a clip of no length gives 0/1.
TEST(LegacyEffects, KeyedScaleTimesAreFractionsOfTheSource)
{
    struct Case {
        const char* what;
        float speed;
        int64_t out;
        std::vector<Rational> times;
    } cases[] = {
        {"speed 1", 1.0f, 110 * F, {{0, 100}, {25, 100}, {75, 100}}},
        {"speed 2", 2.0f, 110 * F, {{0, 100}, {25, 100}, {75, 100}}},
        {"no source length", 1.0f, 10 * F, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneClip one;
        one.item.speed = c.speed;
        // The third case puts the out point on the in point, frame 10, so the source length is
        // zero and a key's time cannot be a fraction of it.
        one.item.out = c.out;
        // At speed 2 the 100 source frames fill 50 on the timeline, while the expected times stay
        // the same. The speed is cut to an integer here, so a case needs a speed of at least 1; a
        // fraction below that would divide by zero.
        one.item.end = 100 * F / int64_t(c.speed);
        // Keys are in source time: with the in point at 10 and a length of 100, frame 35 becomes
        // 25/100 and frame 85 becomes 75/100.
        const std::string scale = Param(one.b, "100.0", {{35 * F, "50.0"}, {85 * F, "150.0"}});
        one.item.components = VideoChain(one.b, {Motion(one.b, {}, scale)});
        const TessAAF::Layer* layer = one.Convert();
        ASSERT_NE(layer, nullptr);
        // The effect is looked up by name and not by index, since a speed of 2 also puts a Motion
        // Control on the layer.
        const AAF::Effect* pip = EffectNamed(*layer, u"Picture-In-Picture");
        ASSERT_NE(pip, nullptr);
        // The cast gives null for a constant parameter as well as for a missing one, so the next
        // check demands real keyframes.
        const auto* avidScale = dynamic_cast<const AAF::VaryingParam*>(ParamNamed(*pip, u"AvidScale"));
        ASSERT_NE(avidScale, nullptr);
        if (c.times.empty()) {
            // The number of points is left open for a clip without length, but there must be one
            // at least, or the loop below would check nothing.
            ASSERT_GT(avidScale->GetControlPointCount(), 0u);
            for (const AAF::ControlPoint* p : avidScale->GetControlPoints())
                EXPECT_EQ(p->GetTime(), (Rational{0, 1}));
            continue;
        }
        ASSERT_EQ(avidScale->GetControlPointCount(), c.times.size());
        // The first point repeats the value of the first key, 50 percent, and not the static 100.0
        // of the parameter.
        const double values[] = {0.5, 0.5, 1.5};
        for (size_t i = 0; i < c.times.size(); ++i) {
            EXPECT_EQ(avidScale->GetControlPoints()[i]->GetTime(), c.times[i]) << i;
            const std::vector<Rational> r = Rationals(Bytes(avidScale, i));
            ASSERT_EQ(r.size(), 2u);
            EXPECT_EQ(r[0], r[1]) << "uniform scale: x equals y";
            EXPECT_DOUBLE_EQ(double(r[0].numerator) / r[0].denominator, values[i]);
        }
        // The scale was set: no second, default AvidScale.
        EXPECT_EQ(ParamNames(*pip), (std::vector<std::u16string>{u"AvidParameterByteOrder", u"AvidScale"}));
    }
}

// Opacity as an Avid superimpose: its constants in order, the opacity in whole percent, and a
// varying opacity whose first keyframe lies after the start gets a copy of it at 0.
TEST(LegacyEffects, OpacityAsSuperimpose)
{
    OneClip constant;
    constant.item.components =
        VideoChain(constant.b, {VideoFilter(constant.b, "ZJ.QRVX Opacity", {Param(constant.b, "40.7")})});
    const TessAAF::Layer* layer = constant.Convert();
    ASSERT_NE(layer, nullptr);
    const AAF::Effect* super = EffectNamed(*layer, u"Superimpose_2");
    ASSERT_NE(super, nullptr);
    EXPECT_EQ(super->GetNumberInputs(), 2u);
    EXPECT_EQ(ParamNames(*super),
              (std::vector<std::u16string>{u"AFX_FIXED_ASPECT_U", u"AFX_FG_KEY2_ENABLED_U", u"AFX_FG_KEY_SS_ENABLED_U",
                                           u"AvidEffectID", u"AvidParameterByteOrder", u"AFX_FG_KEY_OPACITY_U"}));
    // Booleans of one byte, as the type is: the file refuses four.
    EXPECT_EQ(Bytes(ParamNamed(*super, u"AFX_FIXED_ASPECT_U")), (std::vector<uint8_t>{1}));
    EXPECT_EQ(Bytes(ParamNamed(*super, u"AFX_FG_KEY2_ENABLED_U")), (std::vector<uint8_t>{0}));
    const std::vector<uint8_t> id = Bytes(ParamNamed(*super, u"AvidEffectID"));
    // The text has 16 characters; the length 17 takes in the terminating zero, which belongs to
    // the expected bytes.
    EXPECT_EQ(std::string(id.begin(), id.end()), std::string("EFF2_BLEND_SUPER", 17));
    // The fraction is cut off, not rounded: 40.7 gives 40, where rounding would give 41.
    EXPECT_EQ(RationalOf(ParamNamed(*super, u"AFX_FG_KEY_OPACITY_U")), (Rational{40, 1}));

    OneClip keyed;
    // Keys at source frames 60 and 110 lie 50 and 100 frames after the in point, hence 50/100 and
    // 100/100 below. The static 100.0 must not show up, as the point added at 0 copies the first
    // key's 20.
    const std::string opacity = Param(keyed.b, "100.0", {{60 * F, "20.0"}, {110 * F, "80.0"}});
    keyed.item.components = VideoChain(keyed.b, {VideoFilter(keyed.b, "ZJ.QRVX Opacity", {opacity})});
    layer = keyed.Convert();
    ASSERT_NE(layer, nullptr);
    super = EffectNamed(*layer, u"Superimpose_2");
    ASSERT_NE(super, nullptr);
    const auto* varying = dynamic_cast<const AAF::VaryingParam*>(ParamNamed(*super, u"AFX_FG_KEY_OPACITY_U"));
    ASSERT_NE(varying, nullptr);
    ASSERT_EQ(varying->GetControlPointCount(), 3u);
    const Rational times[] = {{0, 1}, {50, 100}, {100, 100}};
    const Rational values[] = {{20, 1}, {20, 1}, {80, 1}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(varying->GetControlPoints()[i]->GetTime(), times[i]) << i;
        EXPECT_EQ(RationalOf(varying, i), values[i]) << i;
    }

    OneClip opaque;
    // Full opacity is the neutral value, so no superimpose is expected.
    opaque.item.components = VideoChain(opaque.b, {VideoFilter(opaque.b, "ZJ.QRVX Opacity", {Param(opaque.b, "100.0")})});
    layer = opaque.Convert();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->GetEffects().empty());
}

// Speed as Avid motion control and frame hold as repeat control: the ratio, the phase, the speed
// kept on the layer, and the held frame counted from the clip's own in point.
TEST(LegacyEffects, MotionAndRepeatControl)
{
    struct Case {
        const char* what;
        float speed;
        bool backwards;
        // As the cases show, 0 holds nothing, 1 holds the in point and 2 the last frame, which is
        // the out point less one: 110 - 1 = 109.
        int frameHold;
        std::vector<std::u16string> effects;
        // The ratio is the inverse of the speed in millionths: speed 2 gives 500000/1000000, and
        // reverse play makes it negative. In the cases without Motion Control it stays empty and
        // is not compared.
        Rational ratio;
        double layerSpeed;
        // Reversed, the source start is counted from the other end: 3000 - 110 = 2890 frames. A
        // held frame has a source length of one frame; the other cases keep 100 frames whatever
        // the speed.
        int64_t sourceStart, sourceLength;
    } cases[] = {
        {"speed 2", 2.0f, false, 0, {u"Motion Control"}, {500000, 1000000}, 2.0, 10 * F, 100 * F},
        {"reversed", 1.0f, true, 0, {u"Motion Control"}, {-1000000, 1000000}, -1.0, 3000 * F - 110 * F, 100 * F},
        {"speed 0 counts as 1", 0.0f, false, 0, {}, {}, 1.0, 10 * F, 100 * F},
        {"normal", 1.0f, false, 0, {}, {}, 1.0, 10 * F, 100 * F},
        {"hold the in point", 1.0f, false, 1, {u"Repeat Control"}, {}, 1.0, 10 * F, F},
        {"hold the last frame", 1.0f, false, 2, {u"Repeat Control"}, {}, 1.0, 109 * F, F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneClip one;
        one.item.speed = c.speed;
        one.item.backwards = c.backwards;
        one.item.frameHold = c.frameHold;
        const TessAAF::Layer* layer = one.Convert();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(EffectNames(*layer), c.effects);
        EXPECT_EQ(layer->GetSpeed(), c.layerSpeed);
        EXPECT_EQ(layer->GetSourceStart(), c.sourceStart);
        EXPECT_EQ(layer->GetSourceLength(), c.sourceLength);
        if (c.effects.empty())
            continue;
        const AAF::Effect& effect = *layer->GetEffects()[0];
        EXPECT_EQ(effect.GetIsTimeWarp(), 1u);
        EXPECT_EQ(Bytes(ParamNamed(effect, u"AvidPhase")), (std::vector<uint8_t>{0, 0, 0, 0}));
        // A ratio belongs to Motion Control alone; the frame hold cases give Repeat Control and
        // skip this.
        if (c.frameHold == 0) {
            EXPECT_EQ(RationalOf(ParamNamed(effect, u"AvidRatio")), c.ratio);
            EXPECT_EQ(layer->GetSpeedRatio(), c.ratio);
        }
    }
    // The speed 0 case is converted again because each Convert clears the log, so the warning from
    // the loop is gone by now.
    OneClip zero;
    zero.item.speed = 0.0f;
    zero.Convert();
    EXPECT_NE(LogText().find("Cannot export the speed 0"), std::string::npos) << LogText();
}

// Clip volume as Avid audio gain: always a varying clip ratio through decibels, 20 log10 of the
// gain written by the six-decibels-per-doubling rule.
TEST(LegacyEffects, ClipGainAsAudioGain)
{
    struct Case {
        const char* what;
        // Level 0.5 is unity and level 1.0 a gain of two. That is 6.0206 dB, and 2 to the power
        // 6.0206 / 6 is about 2.00477, which over 536870912 gives 1076300152. This is why the
        // expected value is not exactly twice the denominator.
        std::string level;
        Keys keys;
        // Empty values mean that no effect is expected. A constant level gives one point at 0;
        // keys at source frames 60 and 110 give 50/100 and 100/100, after a copy of the first at
        // 0.
        std::vector<Rational> values, times;
    } cases[] = {
        {"unity", "0.5", {}, {}, {}},
        {"level 1", "1.0", {}, {{1076300152, 536870912}}, {{0, 100}}},
        {"level 0", "0.0", {}, {{0, 536870912}}, {{0, 100}}},
        {"keyed from the middle", "0.5", {{60 * F, "0.5"}, {110 * F, "1.0"}},
         {{536870912, 536870912}, {536870912, 536870912}, {1076300152, 536870912}}, {{0, 1}, {50, 100}, {100, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneClip one;
        // The level is the filter's second parameter, so a "false" has to come first to give it
        // index 1.
        one.item.components =
            AudioChain(one.b, {AudioFilter(one.b, "Internal Volume Mono", {Param(one.b, "false"),
                                                                            Param(one.b, c.level, c.keys)})});
        const TessAAF::Layer* layer = one.Convert(true);
        ASSERT_NE(layer, nullptr);
        if (c.values.empty()) {
            EXPECT_TRUE(layer->GetEffects().empty());
            continue;
        }
        ASSERT_EQ(EffectNames(*layer), std::vector<std::u16string>{u"Audio Gain"});
        const AAF::Effect& gain = *layer->GetEffects()[0];
        EXPECT_EQ(ParamNames(gain), (std::vector<std::u16string>{u"AvidControlClipRatio", u"PanVol_IsTrimGainEffect"}));
        // Even the constant levels must arrive as a varying parameter, so the cast is part of the
        // check.
        const auto* ratio = dynamic_cast<const AAF::VaryingParam*>(ParamNamed(gain, u"AvidControlClipRatio"));
        ASSERT_NE(ratio, nullptr);
        ASSERT_EQ(ratio->GetControlPointCount(), c.values.size());
        for (size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(RationalOf(ratio, i), c.values[i]) << i;
            EXPECT_EQ(ratio->GetControlPoints()[i]->GetTime(), c.times[i]) << i;
        }
    }
}

// What the legacy form leaves out is named in the conversion log; neutral values say nothing.
TEST(LegacyEffects, LeftOutEffectsAreLogged)
{
    struct Case {
        const char* what;
        bool audio;
        // A case changes the clip itself or fills the string with extra XML for the audio track.
        // Both refer to objects of the OneClip passed in, so the same one must then be converted.
        std::function<void(OneClip&, std::string&)> build;
        const char* warning; // null: an empty log
    } cases[] = {
        {"rotation", false,
         [](OneClip& o, std::string&) {
             o.item.components = VideoChain(o.b, {Motion(o.b, {}, {}, {}, {}, Param(o.b, "90.0"))});
         },
         "Cannot export \"Rotation\" property of video effect \"ZJ.QRVX Motion\""},
        {"no rotation", false,
         [](OneClip& o, std::string&) { o.item.components = VideoChain(o.b, {Motion(o.b, Param(o.b, "0.2:0.5"))}); },
         nullptr},
        {"corner pin", false,
         [](OneClip& o, std::string&) {
             o.item.components = VideoChain(o.b, {VideoFilter(o.b, "ZJ.QRVX Corner Pin", {Param(o.b, "0.1:0.1")})});
         },
         "Cannot export video effect \"ZJ.QRVX Corner Pin\""},
        {"chroma key", false,
         [](OneClip& o, std::string&) {
             o.item.components = VideoChain(o.b, {VideoFilter(o.b, "ZJ.QRVX Legacy Key Chroma", {})});
         },
         "Cannot export video effect \"ZJ.QRVX Legacy Key Chroma\""},
        {"track volume", true,
         [](OneClip& o, std::string& extra) {
             // The track's volume is a plain parameter component without a match name, unlike the
             // clip's volume filter, and hangs in a chain owned by the track.
             const std::string params = o.b.AddObject(
                 "AudioComponentParams", "<AudioComponent><Component><Params><Param Index=\"0\" ObjectRef=\"" +
                                             Param(o.b, "0.8") + "\"/></Params></Component></AudioComponent>");
             extra = "<ComponentOwner><Components ObjectRef=\"" + AudioChain(o.b, {params}) +
                     "\"/></ComponentOwner>";
         },
         "Cannot export the volume of audio track"},
        {"track pan", true,
         [](OneClip& o, std::string& extra) {
             // A pan of 0.2 is off centre and must be reported; the centred case below differs
             // only in its value of 0.5 and must leave the log empty.
             const std::string pan = o.b.AddObject(
                 "MonoToStereoPanProcessor", "<PanProcessor><AudioComponent><Component><Params><Param Index=\"0\" "
                                             "ObjectRef=\"" +
                                                 Param(o.b, "0.2") + "\"/></Params></Component></AudioComponent>"
                                                                     "</PanProcessor>");
             extra = "<Panner ObjectRef=\"" + pan + "\"/>";
         },
         "Cannot export the pan of audio track"},
        {"centred pan", true,
         [](OneClip& o, std::string& extra) {
             const std::string pan = o.b.AddObject(
                 "MonoToStereoPanProcessor", "<PanProcessor><AudioComponent><Component><Params><Param Index=\"0\" "
                                             "ObjectRef=\"" +
                                                 Param(o.b, "0.5") + "\"/></Params></Component></AudioComponent>"
                                                                     "</PanProcessor>");
             extra = "<Panner ObjectRef=\"" + pan + "\"/>";
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OneClip one;
        std::string extra;
        // This must run before Convert, which reads both the item and the extra XML.
        c.build(one, extra);
        const TessAAF::Layer* layer = one.Convert(c.audio, extra);
        ASSERT_NE(layer, nullptr);
        if (!c.warning) {
            EXPECT_EQ(LogText(), "");
            continue;
        }
        EXPECT_NE(LogText().find(c.warning), std::string::npos) << LogText();
        // Besides the warning, none of these effects may appear on the layer under these names.
        EXPECT_EQ(EffectNamed(*layer, u"Video Rotate"), nullptr);
        EXPECT_EQ(EffectNamed(*layer, u"Video Corner Pinning"), nullptr);
        EXPECT_EQ(EffectNamed(*layer, u"Video Chroma Key"), nullptr);
        // This cannot be null here, as Convert returned a layer from the same composition. In the
        // video cases there are no audio tracks and the loop has nothing to check.
        const TessAAF::Composition* s = Named(*one.exporter, u"S");
        for (const AAF::Track* t : s->GetAudioTracks())
            EXPECT_EQ(t->GetEffectCount(), 0u);
    }
}
