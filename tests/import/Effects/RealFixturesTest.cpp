// Real files from other editors read by the AAF reader, their clips' effects mapped: gain
// automation into the clips' level keyframes, a speed control into the clip's speed.
#include <filesystem>

#include "Import/Effects/AudioEffectMapping.h"
#include "Import/Effects/ClipPropertyMapping.h"
#include "Model/EffectDefinitions.h"
#include "Import/Sequence/VideoClip.h"
#include "Reader/AAFImporter.h"
#include "Model/AAFTrack.h"
#include "Model/TimeConversion.h"
#include "Model/TessAAFFootage.h"
#include "import/Effects/EffectsTestSupport.h"

using namespace Effects;
namespace fs = std::filesystem;

namespace {

fs::path Fixture(const std::string& name)
{
    return fs::path(TESS_SHARED_FIXTURES) / "aaf" / "real" / name;
}

constexpr int64_t kStart = -91445760000000000LL;
using Keyed = std::vector<std::pair<int64_t, std::string>>;

class RealFixturesTest : public EffectsTest {
protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        if (!fs::is_directory(Fixture("")))
            GTEST_SKIP() << "the shared fixtures are absent";
    }
    // The level lists of the audio layers with effects, in track and item order.
    std::vector<Keyed> AudioLevels(const std::string& name)
    {
        reader = std::make_unique<LayerReader>(Fixture(name).string());
        EXPECT_TRUE(reader->Run()) << name;
        std::vector<Keyed> out;
        for (const LayerOf& l : Layers(*reader)) {
            if (l.video || l.layer->GetEffects().empty())
                continue;
            TessAAFImport::ApplyAudioClipEffects(*importer, *l.layer, *l.composition, l.trackIndex);
            out.push_back(Keys(l.layer->GetLevelKeyframes()));
        }
        return out;
    }
    std::unique_ptr<LayerReader> reader;
};

} // namespace

TEST_F(RealFixturesTest, MediaComposerClipGainAndAutomation)
{
    const int64_t frame = UnitsToTicks(1, Rational{30000, 1001});
    const std::vector<Keyed> levels = AudioLevels("MC_Audio_Levels.aaf");
    // Automation only (a gain curve of three points) on a clip trimmed to source frame 30; then
    // clip gains of +3, +8 (a one-point curve), +2, +1.5 and +6 dB.
    const std::vector<Keyed> expected{
        {{kStart, "0.5"}, {30 * frame, "0.500000"}, {43 * frame, "0.002466"}, {59 * frame, "0.500000"}},
        // A gain curve of four points times an amplitude of +3 dB, on a clip trimmed to frame 40:
        // the point at -90.4 dB gives -87.4 dB.
        {{kStart, "0.5"},
         {kStart, "0.705435"},
         {40 * frame, "0.705435"},
         {51 * frame, "0.000022"},
         {60 * frame, "2.018210"},
         {69 * frame, "0.705435"}},
        {{kStart, "0.5"}, {43 * frame, "1.251991"}},
        {{kStart, "0.5"}, {kStart, "0.629463"}},
        {{kStart, "0.5"}, {kStart, "0.596550"}},
        {{kStart, "0.5"}, {kStart, "0.997631"}},
    };
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(Log(), "");
}

TEST_F(RealFixturesTest, ResolveNestedGains)
{
    const int64_t frame = UnitsToTicks(1, Rational{24, 1});
    const std::vector<Keyed> levels = AudioLevels("DR_Audio_Levels.aaf");
    ASSERT_EQ(levels.size(), 8u);
    // Flat automation around a clip gain of -98.98 dB: the clip stays silent at every point; the
    // inner group's constant at the start time, before the product's timed points.
    EXPECT_EQ(levels[0], (Keyed{{kStart, "0.5"}, {kStart, "0.000006"}, {0, "0.000006"}, {72 * frame, "0.000006"}}));
    EXPECT_EQ(levels[1], (Keyed{{kStart, "0.5"}, {kStart, "0.997631"}, {0, "0.997631"}, {72 * frame, "0.997631"}}));
    // Automation of 42 points, one per listed frame, in time order; +10 dB from frame 31 to 38.
    const Keyed& automation = levels[2];
    ASSERT_EQ(automation.size(), 43u);
    EXPECT_EQ(automation[1], (std::pair<int64_t, std::string>{0, "0.500000"}));
    EXPECT_EQ(automation[20], (std::pair<int64_t, std::string>{31 * frame, "1.581139"}));
    EXPECT_EQ(automation[21], (std::pair<int64_t, std::string>{38 * frame, "1.581139"}));
    EXPECT_EQ(automation[42], (std::pair<int64_t, std::string>{72 * frame, "0.500000"}));
    for (size_t i = 2; i < automation.size(); ++i)
        EXPECT_LT(automation[i - 1].first, automation[i].first) << i;
    // The same automation times a clip gain of +3 dB: +13 dB from frame 31 to 38.
    ASSERT_EQ(levels[3].size(), 44u);
    EXPECT_EQ(levels[3][1], (std::pair<int64_t, std::string>{kStart, "0.706269"}));
    EXPECT_EQ(levels[3][2], (std::pair<int64_t, std::string>{0, "0.706269"}));
    EXPECT_EQ(levels[3][21], (std::pair<int64_t, std::string>{31 * frame, "2.233418"}));
    // The second track's clips: the same gains around a channel combiner.
    EXPECT_EQ(levels[4], (Keyed{{kStart, "0.5"}, {kStart, "0.000006"}, {0, "0.000006"}, {46 * frame, "0.000006"}}));
    EXPECT_EQ(levels[6].size(), 31u);
    for (size_t l = 0; l < levels.size(); ++l)
        for (size_t i = 2; i < levels[l].size(); ++i)
            EXPECT_LE(levels[l][i - 1].first, levels[l][i].first) << "clip " << l << ", keyframe " << i;
    // The second track's combiners join the two channels of a stereo file into one clip.
    EXPECT_EQ(Log(), "");
    for (const LayerOf& l : Layers(*reader)) {
        if (l.video || l.trackIndex != 1)
            continue;
        ASSERT_EQ(l.layer->GetChannelSources().size(), 2u);
        EXPECT_EQ(l.layer->GetChannelIDs(), (std::vector<uint32_t>{0, 1}));
    }
}

TEST_F(RealFixturesTest, ProToolsGainAtTheClipEnds)
{
    struct Case {
        const char* file;
        int64_t firstTicks, lastTicks, lengthTicks; // the control points' times, the clip's length
    };
    const int64_t second = kTicksPerSecondT;
    // Both points at full gain on the clip's in and out points: its media from second 1 to 2 (the
    // slots run at 44100 Hz).
    const Case cases[] = {{"PT_AIFF_External.aaf", second, 2 * second, second},
                          {"PT_WAV_External.aaf", second, 2 * second, second},
                          // Media from 0 for two seconds of a 16000 Hz slot; the last point lies at
                          // 88200/32000 of the clip, beyond its end, as the file has it (88200 is
                          // the two seconds in 44100 Hz samples): 5.5125 s, not cut to a frame.
                          {"PT_PCM_Internal.aaf", 0, 2 * second * 88200 / 32000, 2 * second}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Reset();
        const std::vector<Keyed> levels = AudioLevels(c.file);
        ASSERT_EQ(levels.size(), 1u);
        ASSERT_EQ(levels[0].size(), 3u);
        const TessAAF::Layer* layer = nullptr;
        for (const LayerOf& l : Layers(*reader))
            if (!l.video && !l.layer->GetEffects().empty())
                layer = l.layer;
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->GetSourceStart(), c.firstTicks);
        EXPECT_EQ(layer->GetSourceLength(), c.lengthTicks);
        EXPECT_EQ(levels[0][1], (std::pair<int64_t, std::string>{c.firstTicks, "0.500000"}));
        EXPECT_EQ(levels[0][2], (std::pair<int64_t, std::string>{c.lastTicks, "0.500000"}));
        EXPECT_EQ(Log(), "");
    }
}

TEST_F(RealFixturesTest, MotionControlSpeed)
{
    reader = std::make_unique<LayerReader>(Fixture("MC_Audio_Warp.aaf").string());
    ASSERT_TRUE(reader->Run());
    int videoClips = 0;
    for (const LayerOf& l : Layers(*reader)) {
        if (!l.video)
            continue;
        ASSERT_EQ(l.layer->GetEffects().size(), 1u);
        EXPECT_EQ(l.layer->GetEffects()[0]->GetID(), EffectDefs::kVideoSpeedControl);
        AddMasterClip(l.layer->GetMediaMobID());
        TessAAFImport::VideoClip clip(*importer, *l.layer, *l.composition);
        XmlUtils::Element* e = importer->FindObjectElement(clip.GetObjectID());
        // SpeedRatio 5/6: the clip plays at 6/5 in single precision.
        EXPECT_EQ(TextAt(e, "Clip/PlaybackSpeed"), "1.200000");
        EXPECT_EQ(TextAt(e, "Clip/PlayBackwards"), "false");
        ++videoClips;
    }
    EXPECT_EQ(videoClips, 1);
    EXPECT_EQ(Log(), "");
}
