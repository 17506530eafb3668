// Clips whose channels come from several media files: their track is one sound slot, such a clip
// a channel combiner with an input per channel into that channel's own master mob, in both forms;
// our reader takes it back as one clip with a channel per file. Other tracks keep a slot per channel.
#include "writer/WriterTestSupport.h"

#include "Model/EffectDefinitions.h"
#include "writer/WriterLayerChecks.h"

using namespace writertest;

namespace {

class Combiner : public ::testing::TestWithParam<bool> {};

AAF::ChannelSource ChannelOf(const std::string& source, uint32_t channel)
{
    AAF::ChannelSource c;
    c.sourceID = U16(source);
    c.sourceSlotID = channel;
    c.channelID = channel - 1;
    return c;
}

TEST_P(Combiner, ChannelsOfSeveralFilesStayOneClip)
{
    const char* names[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
    std::vector<std::unique_ptr<TessAAF::Footage>> sources;
    for (int i = 0; i < 6; ++i) {
        // Mono files, one master clip each (as Pro Tools writes a 5.1 clip); the first with picture.
        auto f = MakeFootage(std::to_string(10 + i), std::string("Mix.") + names[i], i == 0, 1, 1000);
        f->SetMediaPath(U16(std::string("/media/mix.") + names[i] + ".wav"));
        sources.push_back(std::move(f));
    }
    auto stereo = MakeFootage("20", "Room", false, 2, 1000);
    stereo->SetMediaPath(u"/media/room.wav");
    sources.push_back(std::move(stereo));

    auto seq = MakeComposition("30", "Mix", 300);
    auto surround = std::make_unique<TessAAF::Track>();
    surround->SetChannelType(2);
    auto* mix = MakeClip("10", 10, 100, 25, {1, 1, 1, 1, 1, 1}, 1);
    std::vector<AAF::ChannelSource> channels;
    for (int i = 0; i < 6; ++i)
        channels.push_back(ChannelOf(std::to_string(10 + i), 1));
    mix->SetChannelSources(channels);
    auto* gain = MakeEffect(EffectDefs::kMonoAudioGain, "Gain");
    gain->AddParam(MakeRational(EffectDefs::kAmplitude, "Amplitude", 1, 2));
    mix->AddEffect(std::unique_ptr<AAF::Effect>(gain));
    surround->AddLayer(std::unique_ptr<TessAAF::Layer>(mix));
    // One file's two channels, combined too, and a mono clip.
    surround->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("20", 150, 50, 0, {1, 2}, 2)));
    surround->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("13", 220, 30, 5, {1}, 1)));
    seq->AddAudioTrack(std::move(surround));
    auto room = std::make_unique<TessAAF::Track>();
    room->SetChannelType(1);
    room->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("20", 0, 200, 0, {1, 2}, 2)));
    seq->AddAudioTrack(std::move(room));

    TempDir dir;
    const fs::path out = dir / "out.aaf";
    TestExporter exporter(out, GetParam());
    ASSERT_TRUE(exporter.Create());
    for (auto& s : sources)
        ASSERT_EQ(exporter.WriteSource(*s), 0);
    ASSERT_EQ(exporter.WriteComposition(*seq), 0);
    const auto ids = exporter.GetMobIDs();
    ASSERT_EQ(exporter.CloseFile(), 0);
    EXPECT_EQ(LayerCheckProblems(out.string()), std::vector<std::string>{});
    EXPECT_EQ(IndependentReaderProblems(out.string()), std::vector<std::string>{});

    {
        // The surround track is one slot; the stereo track has a slot per channel.
        OpenedFile file(out);
        auto mobs = file.Mobs(kAAFCompMob);
        ASSERT_EQ(mobs.size(), 1u);
        EXPECT_EQ(Slots(mobs[0].get()).size(), 5u); // picture, surround, room L and R, timecode
    }

    ReadBack reader(out);
    ASSERT_TRUE(reader.Run()) << reader.log;
    const AAF::Composition* read = reader.Composition("Mix");
    ASSERT_NE(read, nullptr) << reader.log;
    ASSERT_EQ(read->GetAudioTracks().size(), 2u) << reader.log;
    auto clips = Clips(*read->GetAudioTracks()[0]);
    ASSERT_EQ(clips.size(), 3u);

    const AAF::Clip& five = *clips[0];
    EXPECT_EQ(five.GetStart(), Frames(10));
    EXPECT_EQ(five.GetLength(), Frames(100));
    EXPECT_EQ(five.GetSourceStart(), Frames(25));
    ASSERT_EQ(five.GetChannelSources().size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(names[i]);
        const AAF::ChannelSource& c = five.GetChannelSources()[i];
        EXPECT_TRUE(c.sourceMobID == ids.at(U16(std::to_string(10 + i))));
        EXPECT_EQ(c.sourceSlotID, i == 0 ? 2u : 1u); // after the first file's picture slot
        EXPECT_EQ(c.channelID, 0u);
    }
    ASSERT_EQ(five.GetEffects().size(), 1u);
    EXPECT_EQ(five.GetEffects()[0]->GetID(), EffectDefs::kMonoAudioGain);

    const AAF::Clip& two = *clips[1];
    EXPECT_EQ(two.GetStart(), Frames(150));
    ASSERT_EQ(two.GetChannelSources().size(), 2u);
    EXPECT_EQ(two.GetChannelSources()[0].channelID, 0u);
    EXPECT_EQ(two.GetChannelSources()[1].channelID, 1u);
    EXPECT_TRUE(two.GetChannelSources()[1].sourceMobID == ids.at(u"20"));

    EXPECT_EQ(clips[2]->GetStart(), Frames(220));
    EXPECT_TRUE(clips[2]->GetSourceMobID() == ids.at(u"13"));
    EXPECT_TRUE(clips[2]->GetChannelSources().empty());

    auto plain = Clips(*read->GetAudioTracks()[1]);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->GetChannelIDs(), (std::vector<uint32_t>{0, 1}));
    EXPECT_TRUE(plain[0]->GetChannelSources().empty());
}

INSTANTIATE_TEST_SUITE_P(Forms, Combiner, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Legacy" : "Current"; });

} // namespace
