// tessaron-host import over the shared fixtures: every sequence of every project holds the audio
// and video structure of the object writers, read back by position.
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "Import/Run/ProjectDocument.h"
#include "import/Objects/ReadBack.h"
#include "import/Objects/SequenceChecker.h"
#include "support/FixtureFiles.h"

namespace fs = std::filesystem;
using namespace ReadBack;

namespace {

const fs::path kFixtures = fs::path(TESS_SHARED_FIXTURES) / "aaf";

// Host channel type of a channel count: 2 stereo, 6 5.1, any other count mono (as the sequence
// import counts them).
int ChannelTypeOf(size_t channels)
{
    return channels == 2 ? 1 : channels == 6 ? 2 : 0;
}

// Checks one imported project: its structure faults, its sequences' structure faults and that
// every audio track carries the channel type of its clips (the type of the channel count of the
// first clip that plays media); adds its sequence counts and track types to the totals.
void CheckStructure(const fs::path& aaf, SequenceCounts& total, std::map<int, int>& trackTypes)
{
    SCOPED_TRACE(aaf.filename().string());
    ImportedProject project(aaf);
    ASSERT_EQ(project.Status(), 0);
    ASSERT_NE(project.Doc(), nullptr);
    TessAAFImport::ProjectDocument& doc = *project.Doc();
    EXPECT_EQ(StructureFaults(doc), std::vector<std::string>{});
    SequenceCounts counts;
    EXPECT_EQ(SequenceStructureFaults(doc, &counts), std::vector<std::string>{});
    total.sequences += counts.sequences;
    total.audioItems += counts.audioItems;
    total.videoItems += counts.videoItems;
    total.transitions += counts.transitions;

    for (XmlUtils::Element* track : Objects(doc, "AudioClipTrack")) {
        const int type = std::stoi(TextAt(track, "AudioTrack/ChannelType"));
        ++trackTypes[type];
        for (XmlUtils::Element* item : FollowList(doc, track, "ClipTrack/ClipItems/TrackItems")) {
            XmlUtils::Element* clip = Follow(doc, Follow(doc, item, "ClipTrackItem/SubClip"), "Clip");
            XmlUtils::Element* source = clip ? Follow(doc, clip, "Clip/Source") : nullptr;
            if (!source || U8(XmlUtils::ToText(source->getNodeName())) != "AudioMediaSource")
                continue;
            const size_t channels = FollowList(doc, clip, "SecondaryContents").size();
            EXPECT_EQ(type, ChannelTypeOf(channels)) << "track " << Attr(track, u"ObjectID") << " clip with "
                                                     << channels << " channels";
            break;
        }
    }
}

} // namespace

// One case per fixture file, so a failure names the file and ctest runs them side by side.
class FixtureStructureOf : public ::testing::TestWithParam<fs::path> {};

TEST_P(FixtureStructureOf, EverySequenceHoldsTheWritersStructure)
{
    SequenceCounts total;
    std::map<int, int> trackTypes;
    CheckStructure(GetParam(), total, trackTypes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureStructureOf,
                         ::testing::ValuesIn(testsupport::FixtureFiles({"real", "synthetic"})),
                         testsupport::FixtureCaseName);
// Without the shared fixtures there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FixtureStructureOf);

// The checks above see every kind: sequences with audio and video items and transitions, and
// mono, stereo and 5.1 tracks.
TEST(FixtureStructure, FixturesHoldEveryKind)
{
    const fs::path multichannel = kFixtures / "real/PT_Multichannel_5.1_multi_source.aaf";
    const fs::path stereo = kFixtures / "real/DR_Stereo_Clip_Positioning.aaf";
    const fs::path transitions = kFixtures / "synthetic/c_transitions.aaf";
    if (!fs::exists(multichannel) || !fs::exists(stereo) || !fs::exists(transitions))
        GTEST_SKIP() << "no fixtures in " << kFixtures;
    SequenceCounts total;
    std::map<int, int> trackTypes;
    CheckStructure(multichannel, total, trackTypes);
    CheckStructure(stereo, total, trackTypes);
    CheckStructure(transitions, total, trackTypes);
    EXPECT_GT(total.sequences, 0);
    EXPECT_GT(total.audioItems, 0);
    EXPECT_GT(total.videoItems, 0);
    EXPECT_GT(total.transitions, 0);
    EXPECT_GT(trackTypes[0], 0);
    EXPECT_GT(trackTypes[1], 0);
    EXPECT_GT(trackTypes[2], 0);
}

// The dissolve of "Transitions C" (25/1): cut point 10 at position 80, length 20, level 0 to 1.
TEST(FixtureStructure, TransitionComesThroughWithAlignmentAndLevel)
{
    const fs::path aaf = kFixtures / "synthetic" / "c_transitions.aaf";
    if (!fs::exists(aaf))
        GTEST_SKIP() << "no " << aaf;
    ImportedProject project(aaf);
    ASSERT_EQ(project.Status(), 0);
    ASSERT_NE(project.Doc(), nullptr);
    TessAAFImport::ProjectDocument& doc = *project.Doc();
    const std::vector<XmlUtils::Element*> transitions = Objects(doc, "VideoTransitionTrackItem");
    ASSERT_EQ(transitions.size(), 1u);
    XmlUtils::Element* t = transitions[0];
    const int64_t frame = 10160640000LL;
    EXPECT_EQ(TextAt(t, "TransitionTrackItem/Alignment"), std::to_string(10 * frame));
    EXPECT_EQ(TextAt(t, "TransitionTrackItem/TrackItem/Start"), std::to_string(80 * frame));
    EXPECT_EQ(TextAt(t, "TransitionTrackItem/TrackItem/End"), std::to_string(100 * frame));
    EXPECT_EQ(TextAt(t, "TransitionTrackItem/MatchName"), "QRVX Cross Dissolve");
    EXPECT_EQ(TextAt(t, "TransitionTrackItem/HasIncomingClip"), "true");
    EXPECT_EQ(TextAt(t, "TransitionTrackItem/HasOutgoingClip"), "true");
    EXPECT_EQ(TextAt(t, "StartPercent"), "0.000000");
    EXPECT_EQ(TextAt(t, "EndPercent"), "1.000000");
    // Found from the clips on both sides, as the export finds it.
    int heads = 0, tails = 0;
    for (XmlUtils::Element* item : Objects(doc, "VideoClipTrackItem")) {
        heads += Follow(doc, item, "ClipTrackItem/HeadTransition") == t;
        tails += Follow(doc, item, "ClipTrackItem/TailTransition") == t;
    }
    EXPECT_EQ(heads, 1);
    EXPECT_EQ(tails, 1);
}

// Clip gain of "Effects D" (25/1) A1: a varying amplitude 1, 1/2, 1 at 0, 1/2 and 1 of a 60-frame
// clip, then a constant 1/2; the clip's volume filter carries them as its Level keyframes (0.5 is
// unity gain).
TEST(FixtureStructure, ClipGainComesThroughAsLevelKeyframes)
{
    const fs::path aaf = kFixtures / "synthetic" / "d_effects_parameters.aaf";
    if (!fs::exists(aaf))
        GTEST_SKIP() << "no " << aaf;
    ImportedProject project(aaf);
    ASSERT_EQ(project.Status(), 0);
    ASSERT_NE(project.Doc(), nullptr);
    TessAAFImport::ProjectDocument& doc = *project.Doc();
    const std::vector<XmlUtils::Element*> tracks = Objects(doc, "AudioClipTrack");
    ASSERT_FALSE(tracks.empty());
    std::vector<XmlUtils::Element*> items = FollowList(doc, tracks[0], "ClipTrack/ClipItems/TrackItems");
    ASSERT_EQ(items.size(), 2u);
    std::vector<std::string> levelTexts;
    std::vector<std::string> varying;
    for (XmlUtils::Element* item : items) {
        XmlUtils::Element* chain = Follow(doc, item, "ClipTrackItem/ComponentOwner/Components");
        std::vector<XmlUtils::Element*> components = FollowList(doc, chain, "ComponentChain/Components");
        ASSERT_EQ(components.size(), 1u);
        std::vector<XmlUtils::Element*> params = FollowList(doc, components[0], "AudioComponent/Component/Params");
        ASSERT_EQ(params.size(), 2u);
        levelTexts.push_back(TextAt(params[1], "Keyframes"));
        varying.push_back(TextAt(params[1], "IsTimeVarying"));
    }
    EXPECT_EQ(Keyframes(levelTexts[0]), (std::vector<std::pair<std::string, std::string>>{
                                            {"0", "0.500000"}, {"304819200000", "0.250000"}, {"609638400000", "0.500000"}}));
    EXPECT_EQ(Keyframes(levelTexts[1]),
              (std::vector<std::pair<std::string, std::string>>{{"-91445760000000000", "0.250000"}}));
    EXPECT_EQ(varying, (std::vector<std::string>{"true", "true"}));
}
