// The effect conversions of the export on hand-made projects: each component, speed and frame
// hold, transitions with their Level, wipes and cut points, clip and track gain and pan.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "Core/ConversionLog.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFVaryingParam.h"
#include "Model/TessAAFTransition.h"
#include "export/ExportTestSupport.h"
#include "export/ProjectBuilder.h"
#include "support/TestFiles.h"

using namespace ExportTest;
using PB = ProjectBuilder;

namespace {

constexpr int64_t F = kFrame25; // ticks per frame of these projects

using testsupport::U8;

// How often the fixed end of a message's text stands in the log.
int Logged(const char* key)
{
    // Reduces the message to what follows its last placeholder, because the filled-in parts
    // differ: a text like "Clip @1 was cut\r\n" would give " was cut". The + 2 skips '@' and the
    // one character after it; without any '@', npos + 2 wraps to 1 and just the first character is
    // dropped.
    std::string text = U8(TessAAF::LocalizedText(key));
    text = text.substr(text.find_last_of('@') + 2);
    text = text.substr(0, text.find('\r'));
    const std::string log = U8(TessAAF::ConversionLog());
    int n = 0;
    // The search goes on one character after each hit. A text with nothing after its placeholder
    // would be found at each position, so such a key cannot be counted here.
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// Eight bytes or more are read as a 32-bit numerator and denominator in the machine's byte order,
// shorter values as one plain number. v starts at zero so that bytes a short value lacks count as
// zero.
std::string ValueText(const std::vector<uint8_t>& bytes)
{
    if (bytes.size() >= 8) {
        int32_t n = 0, d = 0;
        std::memcpy(&n, bytes.data(), 4);
        std::memcpy(&d, bytes.data() + 4, 4);
        return std::to_string(n) + "/" + std::to_string(d);
    }
    int32_t v = 0;
    std::memcpy(&v, bytes.data(), std::min<size_t>(bytes.size(), 4));
    return std::to_string(v);
}

// "name=n/d" for a constant, "name=[n/d@t/T ...]" for a varying parameter.
std::string ParamsText(const AAF::Effect& effect)
{
    // Parameters and keyframes are printed in the order they are stored, so the expected texts pin
    // that order too.
    std::string out;
    for (const AAF::Param* p : effect.GetParams()) {
        out += (out.empty() ? "" : " ") + U8(p->GetName()) + "=";
        if (const auto* c = dynamic_cast<const AAF::ConstantParam*>(p)) {
            out += ValueText(c->GetValueBytes());
        } else if (const auto* v = dynamic_cast<const AAF::VaryingParam*>(p)) {
            out += "[";
            for (size_t i = 0; i < v->GetControlPoints().size(); ++i) {
                const AAF::ControlPoint* point = v->GetControlPoints()[i];
                out += (i ? " " : "") + ValueText(point->GetValueBytes()) + "@" +
                       std::to_string(point->GetTime().numerator) + "/" + std::to_string(point->GetTime().denominator);
            }
            out += "]";
        }
    }
    return out;
}

std::string EffectsText(const std::vector<AAF::Effect*>& effects)
{
    // No effects give an empty text, an effect without parameters gives its name and "{}", so the
    // two cases stay distinct.
    std::string out;
    for (const AAF::Effect* e : effects)
        out += (out.empty() ? "" : "; ") + U8(e->GetName()) + "{" + ParamsText(*e) + "}";
    return out;
}

std::vector<const TessAAF::Layer*> Layers(const AAF::Track& track)
{
    std::vector<const TessAAF::Layer*> out;
    for (const AAF::TrackItem* item : track.GetItems())
        if (const auto* l = dynamic_cast<const TessAAF::Layer*>(item))
            out.push_back(l);
    return out;
}

const TessAAF::Transition* FirstTransition(const AAF::Track& track)
{
    for (const AAF::TrackItem* item : track.GetItems())
        if (const auto* t = dynamic_cast<const TessAAF::Transition*>(item))
            return t;
    return nullptr;
}

// Division drops part frames, so a value half a frame too late still reads as the frame below.
// Where a start must be exactly zero, a test compares ticks instead.
int64_t Frames(int64_t ticks) { return ticks / F; }

// Keyframes are pairs of ticks and value. The static value is passed along with them, but the
// expected effects then show the keyframes alone.
PB::Param P(const std::string& value, std::vector<std::pair<int64_t, std::string>> keyframes = {})
{
    return PB::Param{value, std::move(keyframes)};
}

PB::Component Motion(const std::string& position, const std::string& scale, const std::string& width,
                     const std::string& uniform, const std::string& rotation)
{
    // The order counts, as the parameters have no names here. Positions are "x:y" in fractions of
    // the frame, scales are percent, rotation is in degrees.
    return {"ZJ.QRVX Motion", {P(position), P(scale), P(width), P(uniform), P(rotation)}};
}

PB::Component Crop(const std::string& l, const std::string& t, const std::string& r, const std::string& b,
                   const std::string& zoom)
{
    // The edges are percent cut from each side, and zoom comes fifth. Results run from -1 to 1
    // across the frame: left 10 gives 2 * 0.10 - 1 = -0.8, right 75 gives 1 - 2 * 0.75 = -0.5,
    // bottom 50 gives 0.
    return {"ZJ.QRVX ZJCrop", {P(l), P(t), P(r), P(b), P(zoom)}};
}

PB::Track On(std::vector<PB::Item> items)
{
    PB::Track t;
    t.items = std::move(items);
    return t;
}

// A project with one clip of media, on which a test builds its sequence. Convert adds that
// sequence to the builder, so a Hand serves one conversion: a second would find the first sequence
// still there, while VideoTrack and AudioTrack read composition 0. The clip has no marks and gives
// no composition of its own.
struct Hand {
    PB builder{kFrame25};
    std::string shot;
    Hand()
    {
        PB::MasterClip m;
        m.name = "Shot";
        m.media.frameTicks = F;
        // Long enough that no test runs out of media at the end; the shortened transitions come
        // from too few frames before the in point.
        m.media.duration = 1000 * F;
        m.media.audioChannelType = 0;
        shot = builder.AddMasterClip(m);
    }
    // The out point assumes normal speed: Clip(100, 200, 50) plays media frames 50 to 150. A test
    // that needs the media range of another speed sets out itself.
    PB::Item Clip(int64_t start, int64_t end, int64_t in) const
    {
        PB::Item item;
        item.masterClip = shot;
        item.start = start * F;
        item.end = end * F;
        item.in = in * F;
        item.out = (in + end - start) * F;
        return item;
    }
    // Converts a sequence of these video and audio tracks; the log holds what it said.
    std::unique_ptr<TessAAFExport::Exporter> Convert(std::vector<PB::Track> video, std::vector<PB::Track> audio = {},
                                                     bool legacy = false)
    {
        PB::Sequence s;
        s.frameTicks = F;
        s.video = std::move(video);
        s.audio = std::move(audio);
        builder.AddSequence(s);
        // Cleared after building and just before converting, so Logged counts the messages of this
        // conversion alone.
        TessAAF::ClearConversionLog();
        // Qualified because the member of the same name hides the free function.
        return ExportTest::Convert(builder.Xml(), legacy);
    }
};

// at() throws on a missing composition or track, which fails the test instead of reading past the
// list. The reference points into the exporter, which the caller has to keep alive.
const AAF::Track& VideoTrack(const TessAAFExport::Exporter& e, size_t i = 0)
{
    return *e.GetCompositions().at(0)->GetVideoTracks().at(i);
}
const AAF::Track& AudioTrack(const TessAAFExport::Exporter& e, size_t i = 0)
{
    return *e.GetCompositions().at(0)->GetAudioTracks().at(i);
}

} // namespace

// Each component of a clip's chain, and the values its parameters become.
TEST(ExportEffects, ComponentsAndTheirValues)
{
    const char* kIgnored = TessAAF::Msg::AllVideoEffecParamsIgnored;
    // Positions and pins map 0..1 to -1..1: 0.25 gives 2 * 0.25 - 1 = -0.5 and the centre gives 0.
    // Pins come as top left, top right, bottom left, bottom right. Neutral opacity and motion
    // write nothing, while an uncropped crop is still written.
    struct Row {
        const char* what;
        std::vector<PB::Component> chain;
        // Scale is percent over 100; when not uniform, X comes from the width and Y from the
        // scale, so scale 100 and width 50 give 0.5 and 1. Rotation is a fraction of a turn: 90
        // gives 0.25 and 360 stays 1, while 450 wraps to 90 and -90 to 270, or 0.75, both with a
        // warning. Opacity drops its decimals: 99.9 gives 99/100.
        const char* effects;
        // Null when none of the four messages checked below may appear; otherwise that one has to
        // appear exactly once.
        const char* warning;
    } rows[] = {
        {"neutral opacity and motion",
         {{"ZJ.QRVX Opacity", {P("100")}}, Motion("0.5:0.5", "100", "100", "true", "0")},
         "",
         nullptr},
        {"flips", {{"VQ.QRVX Vertical Flip", {}}, {"VQ.QRVX Horizontal Flip", {}}}, "Video Flip{}; Video Flop{}", nullptr},
        {"position",
         {Motion("0.25:0.75", "100", "100", "true", "0")},
         "Video Position{Position OffsetX=-50000000/100000000 Position OffsetY=50000000/100000000}",
         nullptr},
        {"scale, not uniform",
         {Motion("0.5:0.5", "100", "50", "false", "0")},
         "Video Scale{ScaleX=50000000/100000000 ScaleY=100000000/100000000}",
         nullptr},
        {"scale, uniform: the width is not read",
         {Motion("0.5:0.5", "250", "50", "true", "0")},
         "Video Scale{ScaleX=250000000/100000000 ScaleY=250000000/100000000}",
         nullptr},
        {"rotation 90", {Motion("0.5:0.5", "100", "100", "true", "90")}, "Video Rotate{Rotation=25000000/100000000}", nullptr},
        {"rotation 360", {Motion("0.5:0.5", "100", "100", "true", "360")}, "Video Rotate{Rotation=100000000/100000000}", nullptr},
        {"rotation 450",
         {Motion("0.5:0.5", "100", "100", "true", "450")},
         "Video Rotate{Rotation=25000000/100000000}",
         TessAAF::Msg::ConvertedRotation},
        {"rotation -90",
         {Motion("0.5:0.5", "100", "100", "true", "-90")},
         "Video Rotate{Rotation=75000000/100000000}",
         TessAAF::Msg::ConvertedRotation},
        {"motion of only a position: the others count as absent",
         {{"ZJ.QRVX Motion", {P("0.25:0.75")}}},
         "Video Position{Position OffsetX=-50000000/100000000 Position OffsetY=50000000/100000000}",
         nullptr},
        {"uncropped crop",
         {Crop("0", "0", "0", "0", "false")},
         "Video Crop{CropLeft=-100000000/100000000 CropTop=-100000000/100000000 CropRight=100000000/100000000 "
         "CropBottom=100000000/100000000}",
         nullptr},
        {"crop",
         {Crop("10", "25", "75", "50", "false")},
         "Video Crop{CropLeft=-80000000/100000000 CropTop=-50000000/100000000 CropRight=-50000000/100000000 "
         "CropBottom=0/100000000}",
         nullptr},
        {"crop with zoom",
         {Crop("0", "0", "0", "0", "true")},
         "Video Crop{CropLeft=-100000000/100000000 CropTop=-100000000/100000000 CropRight=100000000/100000000 "
         "CropBottom=100000000/100000000}",
         TessAAF::Msg::CantExportZoom},
        {"crop of four parameters, as the import writes for a picture-in-picture",
         {{"ZJ.QRVX ZJCrop", {P("10"), P("25"), P("75"), P("50")}}},
         "Video Crop{CropLeft=-80000000/100000000 CropTop=-50000000/100000000 CropRight=-50000000/100000000 "
         "CropBottom=0/100000000}",
         nullptr},
        {"corner pin at the frame's corners",
         {{"ZJ.QRVX Corner Pin", {P("0:0"), P("1:0"), P("0:1"), P("1:1")}}},
         "Video Corner Pinning{Pin Top Left X=-100000000/100000000 Pin Top Left Y=-100000000/100000000 "
         "Pin Top Right X=100000000/100000000 Pin Top Right Y=-100000000/100000000 "
         "Pin Bottom Left X=-100000000/100000000 Pin Bottom Left Y=100000000/100000000 "
         "Pin Bottom Right X=100000000/100000000 Pin Bottom Right Y=100000000/100000000}",
         nullptr},
        {"corner pin moved in",
         {{"ZJ.QRVX Corner Pin", {P("0.25:0.5"), P("0.75:0.25"), P("0.5:0.75"), P("0.75:1")}}},
         "Video Corner Pinning{Pin Top Left X=-50000000/100000000 Pin Top Left Y=0/100000000 "
         "Pin Top Right X=50000000/100000000 Pin Top Right Y=-50000000/100000000 "
         "Pin Bottom Left X=0/100000000 Pin Bottom Left Y=50000000/100000000 "
         "Pin Bottom Right X=50000000/100000000 Pin Bottom Right Y=100000000/100000000}",
         nullptr},
        {"opacity 50", {{"ZJ.QRVX Opacity", {P("50")}}}, "Opacity{Opacity=50/100}", nullptr},
        {"opacity 99.9", {{"ZJ.QRVX Opacity", {P("99.9")}}}, "Opacity{Opacity=99/100}", nullptr},
        {"chroma key", {{"ZJ.QRVX Legacy Key Chroma", {P("1"), P("2")}}}, "Video Chroma Key{}", kIgnored},
        {"other filter", {{"ZJ.QRVX Gaussian Blur", {P("5")}}}, "", TessAAF::Msg::CantExportVideoEffect},
        {"keyed opacity: times are fractions of the clip's source, clamped",
         {{"ZJ.QRVX Opacity", {P("100", {{10 * F, "0"}, {20 * F, "25"}, {70 * F, "50"}, {300 * F, "100"}})}}},
         "Opacity{Opacity=[0/100@0/100 25/100@0/100 50/100@50/100 100/100@100/100]}",
         nullptr},
        {"keyed width, static height",
         {{"ZJ.QRVX Motion",
           {P("0.5:0.5"), P("100"), P("100", {{20 * F, "50"}, {120 * F, "100"}}), P("false"), P("0")}}},
         "Video Scale{ScaleX=[50000000/100000000@0/100 100000000/100000000@100/100] ScaleY=100000000/100000000}",
         nullptr},
        {"keyed position",
         {{"ZJ.QRVX Motion",
           {P("0.5:0.5", {{20 * F, "0.25:0.75"}, {45 * F, "0.75:0.25"}}), P("100"), P("100"), P("true"), P("0")}}},
         "Video Position{Position OffsetX=[-50000000/100000000@0/100 50000000/100000000@25/100] "
         "Position OffsetY=[50000000/100000000@0/100 -50000000/100000000@25/100]}",
         nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Hand p;
        // The clip plays media frames 20 to 120 and keyframes count in the media, so their time is
        // (t - 20) / 100. A key at 70 lands on 50/100 and one at 45 on 25/100; 10 lies before the
        // in point and is clamped to 0, 300 lies past the end and is clamped to 100/100.
        PB::Item clip = p.Clip(0, 100, 20);
        clip.chain = row.chain;
        auto e = p.Convert({On({clip})});
        const auto layers = Layers(VideoTrack(*e));
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(EffectsText(layers[0]->GetEffects()), row.effects);
        // The pointers are compared, not the texts, so a row has to name the same Msg constant as
        // this list.
        for (const char* key : {TessAAF::Msg::ConvertedRotation, TessAAF::Msg::CantExportZoom, kIgnored,
                                TessAAF::Msg::CantExportVideoEffect})
            EXPECT_EQ(Logged(key), key == row.warning ? 1 : 0) << key;
    }
}

TEST(ExportEffects, SpeedRatios)
{
    // The ratio is the inverse of the speed in millionths: 2.0 gives 1/2, 0.5 gives 2/1, and
    // normal speed backwards gives -1. Normal speed forwards writes no effect. Zero has no
    // inverse, so that clip is exported at speed 1 with a warning.
    struct Row {
        float speed;
        bool backwards;
        const char* effects;
        double layerSpeed;
        bool zeroWarning;
    } rows[] = {
        {1.0f, false, "", 1.0, false},
        {2.0f, false, "Video Speed Control{Speed Ratio=500000/1000000}", 2.0, false},
        {0.5f, false, "Video Speed Control{Speed Ratio=2000000/1000000}", 0.5, false},
        {1.0f, true, "Video Speed Control{Speed Ratio=-1000000/1000000}", -1.0, false},
        {0.0f, false, "", 1.0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.speed) + (row.backwards ? " backwards" : ""));
        Hand p;
        PB::Item clip = p.Clip(0, 100, 20);
        clip.speed = row.speed;
        clip.backwards = row.backwards;
        auto e = p.Convert({On({clip})});
        const auto layers = Layers(VideoTrack(*e));
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(EffectsText(layers[0]->GetEffects()), row.effects);
        EXPECT_EQ(layers[0]->GetSpeed(), row.layerSpeed);
        EXPECT_EQ(Logged(TessAAF::Msg::ExportZeroSpeedAsNormal), row.zeroWarning ? 1 : 0);
    }
}

// A frame hold freezes a frame of the clip's own media: modes 1 and 2 from its in point.
TEST(ExportEffects, FrameHoldsCountFromTheClipsInPoint)
{
    // The clip shows media frames 40 to 89. Mode 0 holds nothing and keeps all 50, mode 1 holds
    // frame 40, mode 2 the last one, 40 + 50 - 1 = 89. Mode 3 takes the marker with the key "0",
    // here at frame 47, and passes over "a"; without such a marker the source start is 0.
    struct Row {
        int mode;
        std::vector<std::pair<std::string, int64_t>> markers;
        int64_t sourceStart, sourceLength; // frames
    } rows[] = {
        {0, {}, 40, 50},
        {1, {}, 40, 1},
        {2, {}, 89, 1},
        {3, {{"a", 5 * F}, {"0", 47 * F}}, 47, 1},
        {3, {{"a", 5 * F}}, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        Hand p;
        PB::Item clip = p.Clip(0, 50, 40);
        clip.frameHold = row.mode;
        clip.clipMarkers = row.markers;
        auto e = p.Convert({On({clip})});
        const auto layers = Layers(VideoTrack(*e));
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(EffectsText(layers[0]->GetEffects()), row.mode ? "Video Repeat{}" : "");
        EXPECT_EQ(Frames(layers[0]->GetSourceStart()), row.sourceStart);
        EXPECT_EQ(Frames(layers[0]->GetSourceLength()), row.sourceLength);
    }
}

// Two clips joined by a 24-frame dissolve centred on their cut, in both forms.
TEST(ExportEffects, CrossDissolveLevelLengthAndCutPoint)
{
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        Hand p;
        PB::Transition t;
        t.start = 88 * F;
        t.end = 112 * F;
        const std::string id = p.builder.AddTransition(t);
        PB::Item a = p.Clip(0, 100, 0), b = p.Clip(100, 200, 50);
        a.tail = b.head = id;
        auto e = p.Convert({On({a, b})}, {}, legacy);
        const AAF::Track& track = VideoTrack(*e);
        const TessAAF::Transition* dissolve = FirstTransition(track);
        ASSERT_NE(dissolve, nullptr);
        // The forms differ in the denominator of the level; in both it runs from 0 to 1 between
        // the transition's start and end.
        const std::string d = legacy ? "1073741824" : "1000000000";
        EXPECT_EQ(U8(dissolve->GetName()), "Video Dissolve");
        EXPECT_EQ(ParamsText(*dissolve), "Level=[0/" + d + "@0/100000 " + d + "/" + d + "@100000/100000]");
        EXPECT_EQ(Frames(dissolve->GetStart()), 88);
        EXPECT_EQ(Frames(dissolve->GetLength()), 24);
        EXPECT_EQ(Frames(dissolve->GetCutPoint()), 12);
        const auto layers = Layers(track);
        ASSERT_EQ(layers.size(), 2u);
        // The first clip covers the transition to its end, the second is pulled back over it.
        EXPECT_EQ(Frames(layers[0]->GetStart()), 0);
        EXPECT_EQ(Frames(layers[0]->GetLength()), 112);
        EXPECT_EQ(Frames(layers[0]->GetSourceLength()), 112);
        EXPECT_EQ(Frames(layers[1]->GetStart()), 88);
        EXPECT_EQ(Frames(layers[1]->GetLength()), 112);
        // The in point moves back with the start: 50 - 12 = 38. The end in the media stays where
        // it was, at 38 + 112 = 150.
        EXPECT_EQ(Frames(layers[1]->GetSourceStart()), 38);
        EXPECT_EQ(Frames(layers[1]->GetSourceLength()), 112);
        EXPECT_TRUE(TessAAF::ConversionLogIsEmpty()) << U8(TessAAF::ConversionLog());
    }
}

// A sped-up clip plays its media at its speed under the transitions too: the media range of the
// time warp's input is the clip's extended length times the speed, pulled back by the cut point
// times the speed. A clip 5 frames into its media at speed 2 has 2 frames before its in point.
TEST(ExportEffects, SpedUpClipsArePulledBackInTheirMediaAtTheirSpeed)
{
    for (bool legacy : {false, true}) {
        SCOPED_TRACE(legacy ? "legacy" : "current");
        for (int64_t in : {50, 5}) {
            SCOPED_TRACE(in);
            Hand p;
            PB::Transition t;
            t.start = 88 * F;
            t.end = 112 * F;
            const std::string id = p.builder.AddTransition(t);
            PB::Item a = p.Clip(0, 100, 0), b = p.Clip(100, 200, in);
            // Clip assumes normal speed, so the out points are set here: 100 frames on the track
            // use 200 frames of media at speed 2.
            a.out = 200 * F;
            b.out = (in + 200) * F;
            a.speed = b.speed = 2.0f;
            a.tail = b.head = id;
            auto e = p.Convert({On({a, b})}, {}, legacy);
            const TessAAF::Transition* dissolve = FirstTransition(VideoTrack(*e));
            ASSERT_NE(dissolve, nullptr);
            // A frame pulled back costs two of media. With 50 before the in point the full 12 fit,
            // needing 24; with 5 just two whole frames fit, needing 4, and one media frame stays
            // unused.
            const int64_t cut = in == 50 ? 12 : 2;
            EXPECT_EQ(Frames(dissolve->GetCutPoint()), cut);
            EXPECT_EQ(Frames(dissolve->GetStart()), 100 - cut);
            const auto layers = Layers(VideoTrack(*e));
            ASSERT_EQ(layers.size(), 2u);
            EXPECT_EQ(Frames(layers[0]->GetLength()), 112);
            EXPECT_EQ(Frames(layers[0]->GetSourceStart()), 0);
            // 112 frames on the track at speed 2. The side after the cut keeps its 12 frames even
            // when the side before it is shortened.
            EXPECT_EQ(Frames(layers[0]->GetSourceLength()), 224);
            EXPECT_EQ(Frames(layers[1]->GetStart()), 100 - cut);
            EXPECT_EQ(Frames(layers[1]->GetLength()), 100 + cut);
            // 50 - 24 = 26 in the first case, 5 - 4 = 1 in the second. The source lengths are 2 *
            // 112 = 224 and 2 * 102 = 204.
            EXPECT_EQ(Frames(layers[1]->GetSourceStart()), in - 2 * cut);
            EXPECT_EQ(Frames(layers[1]->GetSourceLength()), 2 * (100 + cut));
            EXPECT_EQ(Logged(TessAAF::Msg::ShortenedVideoTransition), in == 50 ? 0 : 1);
        }
    }
}

// The pull-back never starts before the clip's media: a clip 5 frames into its media gets a
// transition of the frames there are.
TEST(ExportEffects, TransitionShortenedToTheFramesBeforeTheInPoint)
{
    Hand p;
    PB::Transition t;
    t.start = 88 * F;
    t.end = 112 * F;
    const std::string id = p.builder.AddTransition(t);
    // Five frames of media lie before the in point where the dissolve wants 12. Its start moves
    // from 88 to 95 and the 12 frames after the cut stay, so its length is 5 + 12 = 17.
    PB::Item a = p.Clip(0, 100, 0), b = p.Clip(100, 200, 5);
    a.tail = b.head = id;
    auto e = p.Convert({On({a, b})});
    const TessAAF::Transition* dissolve = FirstTransition(VideoTrack(*e));
    ASSERT_NE(dissolve, nullptr);
    EXPECT_EQ(Frames(dissolve->GetStart()), 95);
    EXPECT_EQ(Frames(dissolve->GetLength()), 17);
    EXPECT_EQ(Frames(dissolve->GetCutPoint()), 5);
    const auto layers = Layers(VideoTrack(*e));
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(Frames(layers[1]->GetStart()), 95);
    EXPECT_EQ(layers[1]->GetSourceStart(), 0);
    EXPECT_EQ(Frames(layers[1]->GetLength()), 105);
    EXPECT_EQ(Logged(TessAAF::Msg::ShortenedVideoTransition), 1);
}

// Wipe directions: the four that have no SMPTE wipe of their own take the opposite one with the
// reverse flag inverted; barn doors keep theirs; an unknown direction gets wipe 1.
TEST(ExportEffects, WipeTable)
{
    // Opposite directions share a wipe: 1 and 4 use wipe 2, 2 and 8 wipe 1, 16 and 64 wipe 42, 32
    // and 128 wipe 41. The inversion works on the flag as given: direction 4 with reverse set
    // comes out as 0, direction 2 without it as 1.
    struct Row {
        const char* match;
        int direction;
        bool reverse;
        const char* name;
        // Zero marks the row whose transition becomes a plain dissolve and so has no wipe
        // parameters.
        int wipe;
        // The fallback to wipe 1 keeps the flag as given: direction 3 with reverse gives 1, barn
        // doors 7 without it gives 0.
        int reversed;
        const char* warning;
    } rows[] = {
        {"QRVX Wipe", 1, false, "SMPTE Video Wipe", 2, 0, nullptr},
        {"QRVX Wipe", 2, false, "SMPTE Video Wipe", 1, 1, TessAAF::Msg::ConvertedRightOfWipe},
        {"QRVX Wipe", 4, true, "SMPTE Video Wipe", 2, 0, TessAAF::Msg::ConvertedBottomOfWipe},
        {"QRVX Wipe", 8, true, "SMPTE Video Wipe", 1, 1, nullptr},
        {"QRVX Wipe", 16, false, "SMPTE Video Wipe", 42, 0, nullptr},
        {"QRVX Wipe", 32, false, "SMPTE Video Wipe", 41, 1, TessAAF::Msg::ConvertedBottomRightOfWipe},
        {"QRVX Wipe", 64, false, "SMPTE Video Wipe", 42, 1, TessAAF::Msg::ConvertedBottomLeftOfWipe},
        {"QRVX Wipe", 128, false, "SMPTE Video Wipe", 41, 0, nullptr},
        {"QRVX Barn Doors", 5, true, "SMPTE Video Wipe", 21, 1, nullptr},
        {"QRVX Barn Doors", 10, false, "SMPTE Video Wipe", 22, 0, nullptr},
        {"QRVX Wipe", 3, true, "SMPTE Video Wipe", 1, 1, TessAAF::Msg::UnsupportedVideoTransition},
        {"QRVX Barn Doors", 7, false, "SMPTE Video Wipe", 1, 0, TessAAF::Msg::UnsupportedVideoTransition},
        {"QRVX Iris Round", 0, false, "Video Dissolve", 0, 0, TessAAF::Msg::UnsupportedVideoTransition},
    };
    const char* keys[] = {TessAAF::Msg::ConvertedRightOfWipe, TessAAF::Msg::ConvertedBottomOfWipe,
                          TessAAF::Msg::ConvertedBottomRightOfWipe, TessAAF::Msg::ConvertedBottomLeftOfWipe,
                          TessAAF::Msg::UnsupportedVideoTransition};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.match) + " " + std::to_string(row.direction));
        Hand p;
        PB::Transition t;
        t.matchName = row.match;
        t.direction = row.direction;
        t.reverse = row.reverse;
        t.start = 90 * F;
        t.end = 110 * F;
        const std::string id = p.builder.AddTransition(t);
        PB::Item a = p.Clip(0, 100, 0), b = p.Clip(100, 200, 50);
        a.tail = b.head = id;
        auto e = p.Convert({On({a, b})});
        const TessAAF::Transition* wipe = FirstTransition(VideoTrack(*e));
        ASSERT_NE(wipe, nullptr);
        EXPECT_EQ(U8(wipe->GetName()), row.name);
        const std::string level = "Level=[0/1000000000@0/100000 1000000000/1000000000@100000/100000]";
        // The wipe number and the flag are stored in fewer than eight bytes, so ValueText prints
        // them as plain numbers after the level.
        EXPECT_EQ(ParamsText(*wipe), row.wipe ? level + " SMPTE Wipe Number=" + std::to_string(row.wipe) +
                                                    " SMPTE Reverse=" + std::to_string(row.reversed)
                                              : level);
        for (const char* key : keys)
            EXPECT_EQ(Logged(key), key == row.warning ? 1 : 0) << key;
    }
}

TEST(ExportEffects, TransitionWarnings)
{
    // A border or anti-aliasing setting is not kept.
    {
        Hand p;
        PB::Transition t;
        t.start = 90 * F;
        t.end = 110 * F;
        t.antiAliasQuality = 2;
        const std::string id = p.builder.AddTransition(t);
        PB::Item a = p.Clip(0, 100, 0), b = p.Clip(100, 200, 50);
        a.tail = b.head = id;
        auto e = p.Convert({On({a, b})});
        EXPECT_NE(FirstTransition(VideoTrack(*e)), nullptr);
        EXPECT_EQ(Logged(TessAAF::Msg::CannotExportBorderProperties), 1);
    }
    // A one-sided transition at a clip's head is reported there and the clip keeps its length.
    {
        Hand p;
        PB::Transition t;
        t.start = 100 * F;
        t.end = 110 * F;
        // No clip ends where this one starts, so the transition has a single input. As it is not
        // written, the clip must not be pulled back over it and stays at 100 to 200.
        t.incoming = false;
        PB::Item b = p.Clip(100, 200, 50);
        b.head = p.builder.AddTransition(t);
        auto e = p.Convert({On({b})});
        EXPECT_EQ(FirstTransition(VideoTrack(*e)), nullptr);
        const auto layers = Layers(VideoTrack(*e));
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(Frames(layers[0]->GetStart()), 100);
        EXPECT_EQ(Frames(layers[0]->GetLength()), 100);
        EXPECT_EQ(Logged(TessAAF::Msg::CantExportSingleInputVideoTransition), 1);
    }
}

// Clip volume, its keyframes, and the other audio filters and transitions.
TEST(ExportEffects, ClipGain)
{
    // The level is the second parameter, and 0.5 is unity, so the multiplier is twice the value:
    // 0.25 gives 0.5, 1.0 gives 2. Unity writes no effect, and the mono, stereo and 5.1 filters
    // become the same gain effect. Keyframes at 20 and 70 fall on (20 - 20) / 100 and (70 - 20) /
    // 100 of the clip.
    struct Row {
        const char* what;
        std::vector<PB::Component> chain;
        const char* effects;
        // The delay is counted here while the gain beside it is still written.
        int unsupported;
    } rows[] = {
        {"unity", {{"Internal Volume Mono", {P("false"), P("0.5")}}}, "", 0},
        {"mono", {{"Internal Volume Mono", {P("false"), P("0.25")}}},
         "Mono Audio Gain{Amplitude multiplier=50000000/100000000}", 0},
        {"stereo", {{"Internal Volume Stereo", {P("false"), P("1.0")}}},
         "Mono Audio Gain{Amplitude multiplier=200000000/100000000}", 0},
        {"5.1", {{"Internal Volume 5.1", {P("false"), P("1.0")}}},
         "Mono Audio Gain{Amplitude multiplier=200000000/100000000}", 0},
        {"keyed", {{"Internal Volume Mono", {P("false"), P("0.5", {{20 * F, "0.5"}, {70 * F, "1.0"}})}}},
         "Mono Audio Gain{Amplitude multiplier=[100000000/100000000@0/100 200000000/100000000@50/100]}", 0},
        {"with another filter",
         {{"Internal Volume Mono", {P("false"), P("0.25")}}, {"Internal Delay", {P("1")}}},
         "Mono Audio Gain{Amplitude multiplier=50000000/100000000}", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Hand p;
        PB::Item clip = p.Clip(0, 100, 20);
        clip.chain = row.chain;
        auto e = p.Convert({}, {On({clip})});
        const auto layers = Layers(AudioTrack(*e));
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(EffectsText(layers[0]->GetEffects()), row.effects);
        EXPECT_EQ(Logged(TessAAF::Msg::CantExportUnsupportedAudioEffect), row.unsupported);
    }
}

TEST(ExportEffects, TrackVolumeAndPan)
{
    struct Row {
        const char* what;
        // Track volume is the multiplier as it stands, with unity at 1.0, where clip volume has it
        // at 0.5. Pan is passed on unchanged as well, and its centre, 0.5, writes nothing.
        std::vector<PB::Param> volume, pan;
        // An empty track ends at 0, so there is no length to take fractions of; no effect is
        // expected from its keyframes.
        bool empty;
        const char* effects;
    } rows[] = {
        {"unity and centre", {P("1.0")}, {P("0.5")}, false, ""},
        {"volume 0.5, not doubled", {P("0.5")}, {}, false, "Mono Audio Gain{Amplitude multiplier=50000000/100000000}"},
        {"pan left", {}, {P("0")}, false, "Mono Audio Pan{Pan value=0/100000000}"},
        {"keyed volume: times are fractions of the track's end",
         {P("1.0", {{0, "1.0"}, {50 * F, "0.5"}, {100 * F, "0.25"}})},
         {},
         false,
         "Mono Audio Gain{Amplitude multiplier=[100000000/100000000@0/100 50000000/100000000@50/100 "
         "25000000/100000000@100/100]}"},
        {"keyed volume of an empty track", {P("1.0", {{0, "1.0"}, {50 * F, "0.5"}})}, {}, true, ""},
        {"keyed pan of an empty track", {}, {P("0.5", {{0, "0"}, {50 * F, "1"}})}, true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Hand p;
        PB::Track track;
        // The clip's in point 20 plays no part: a track's keyframes lie on the timeline, so frame
        // 50 of 100 gives 50/100.
        if (!row.empty)
            track.items = {p.Clip(0, 100, 20)};
        track.volume = row.volume;
        track.pan = row.pan;
        auto e = p.Convert({}, {track});
        EXPECT_EQ(EffectsText(AudioTrack(*e).GetEffects()), row.effects);
    }
}

// An audio transition is never written: reported once, by the clip before it.
TEST(ExportEffects, AudioTransitionsAreReportedOnce)
{
    Hand p;
    PB::Transition t;
    t.audio = true;
    t.matchName = "QRVX Constant Power";
    t.start = 90 * F;
    t.end = 110 * F;
    const std::string id = p.builder.AddTransition(t);
    PB::Item a = p.Clip(0, 100, 0), b = p.Clip(100, 200, 50);
    // The transition hangs on both clips, as tail and as head, so the count of 1 shows that the
    // second clip does not report it again.
    a.tail = b.head = id;
    auto e = p.Convert({}, {On({a, b})});
    EXPECT_EQ(Layers(AudioTrack(*e)).size(), 2u);
    EXPECT_EQ(Logged(TessAAF::Msg::CantExportUnsupportedAudioTransition), 1);
}
