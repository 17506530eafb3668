// Positions through the writer and back through the reader at frame rates where units and ticks
// are far apart: the writer's ticks-to-units step is the exact inverse of the reader's, so every
// clip comes back on the very tick it left from, and high frame rates stay frame rates.
#include "writer/WriterTestSupport.h"

using namespace writertest;

namespace {

TEST(WriterPositions, HighAndNTSCRatesComeBackOnTheirTicks)
{
    const Rational rates[] = {{60000, 1001}, {100, 1}, {120000, 1001}, {120, 1}, {24000, 1001}};
    for (const Rational rate : rates) {
        SCOPED_TRACE(std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator));
        auto frames = [&](int64_t n) { return UnitsToTicks(n, rate); };
        auto source = MakeFootage("10", "Take", true, 1, 100000, rate);
        source->SetMediaPath(u"/media/take.mov");
        auto seq = MakeComposition("20", "Cut", 0, rate);
        auto* v1 = new TessAAF::Track();
        // Odd lengths from odd source frames, with a gap.
        const int64_t starts[] = {0, 37, 1038, 1100}, lengths[] = {37, 1001, 62, 599}, sources[] = {3, 5000, 17, 99};
        for (size_t i = 0; i < 4; ++i) {
            auto* clip = MakeClip("10", 0, 0, 0);
            clip->SetStart(frames(starts[i]));
            clip->SetLength(frames(lengths[i]));
            clip->SetSourceStart(frames(sources[i]));
            clip->SetSourceLength(frames(lengths[i]));
            v1->AddLayer(std::unique_ptr<TessAAF::Layer>(clip));
        }
        seq->AddVideoTrack(std::unique_ptr<AAF::Track>(v1));
        seq->SetLength(frames(1699));
        seq->AddMarker(std::make_unique<AAF::Marker>(u"Here", frames(1001), u"a note"));

        TempDir dir;
        TestExporter exporter(dir / "out.aaf", false);
        exporter.SetFrameRate(25.0); // a project rate of its own: the composition keeps its rate
        ASSERT_TRUE(exporter.Create());
        ASSERT_EQ(exporter.WriteSource(*source), 0);
        ASSERT_EQ(exporter.WriteComposition(*seq), 0);
        ASSERT_EQ(exporter.CloseFile(), 0);

        ReadBack reader(dir / "out.aaf");
        ASSERT_TRUE(reader.Run()) << reader.log;
        const AAF::Composition* cut = reader.Composition("Cut");
        ASSERT_NE(cut, nullptr) << reader.log;
        EXPECT_EQ(cut->GetEditRate(), rate);
        EXPECT_EQ(reader.GetFrameRateRational(), rate); // the timecode slot runs at the composition's rate
        EXPECT_EQ(cut->GetLength(), frames(1699));
        ASSERT_EQ(cut->GetVideoTracks().size(), 1u);
        auto clips = Clips(*cut->GetVideoTracks()[0]);
        ASSERT_EQ(clips.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(clips[i]->GetStart(), frames(starts[i]));
            EXPECT_EQ(clips[i]->GetLength(), frames(lengths[i]));
            EXPECT_EQ(clips[i]->GetSourceStart(), frames(sources[i]));
        }
        ASSERT_EQ(cut->GetMarkers().size(), 1u);
        EXPECT_EQ(cut->GetMarkers()[0]->GetPosition(), frames(1001));
    }
}

// A sound slot counts in the composition's units while the track's places are all whole frames;
// otherwise in the first of its media's sample rates that holds them all, so a track of 44.1 kHz
// and 48 kHz clips with a cut between 48 kHz samples counts at 48 kHz. Places come back on their
// ticks: clip ends, the source start, a transition's cut point.
TEST(WriterPositions, SoundSlotsCountSamplesWhenPlacesFallBetweenFrames)
{
    auto samples = [](int64_t n, int32_t rate) { return UnitsToTicks(n, Rational{rate, 1}); };
    auto cd = MakeFootage("11", "CD", false, 1, 441000, Rational{44100, 1});
    cd->SetSampleRate(Rational{44100, 1});
    cd->SetMediaPath(u"/media/cd.wav");
    auto dat = MakeFootage("12", "DAT", false, 1, 480000, Rational{48000, 1});
    dat->SetMediaPath(u"/media/dat.wav");
    auto seq = MakeComposition("20", "Mix", 250);

    auto* between = new TessAAF::Track();
    between->SetChannelType(0);
    between->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("11", 0, 10, 2, {1}, 1))); // on frames, and on 44.1 kHz samples
    auto* cut = MakeClip("12", 10, 0, 0, {1}, 1);
    cut->SetLength(samples(24007, 48000)); // ends 7 samples after frame 22
    cut->SetSourceLength(cut->GetLength());
    cut->SetSourceStart(samples(1001, 48000));
    between->AddLayer(std::unique_ptr<TessAAF::Layer>(cut));
    auto* dissolve = MakeTransition(0, 0, kDissolve);
    dissolve->SetStart(cut->GetStart() + cut->GetLength() - samples(1920, 48000));
    dissolve->TrackItem::SetLength(samples(1920, 48000));
    dissolve->SetCutPoint(samples(961, 48000));
    between->AddItem(std::unique_ptr<AAF::TrackItem>(dissolve));
    auto* after = MakeClip("12", 0, 30, 0, {1}, 1);
    after->SetStart(dissolve->GetStart());
    between->AddLayer(std::unique_ptr<TessAAF::Layer>(after));
    seq->AddAudioTrack(std::unique_ptr<AAF::Track>(between));

    auto* onFrames = new TessAAF::Track();
    onFrames->SetChannelType(0);
    onFrames->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("12", 5, 20, 3, {1}, 1)));
    seq->AddAudioTrack(std::unique_ptr<AAF::Track>(onFrames));

    TempDir dir;
    TestExporter exporter(dir / "out.aaf", false);
    ASSERT_TRUE(exporter.Create());
    ASSERT_EQ(exporter.WriteSource(*cd), 0);
    ASSERT_EQ(exporter.WriteSource(*dat), 0);
    ASSERT_EQ(exporter.WriteComposition(*seq), 0);
    ASSERT_EQ(exporter.CloseFile(), 0);

    {
        OpenedFile file(dir / "out.aaf");
        auto mobs = file.Mobs(kAAFCompMob);
        ASSERT_EQ(mobs.size(), 1u);
        std::vector<std::string> rates;
        for (const auto& slot : Slots(mobs[0].get()))
            if (Ptr<IAAFTimelineMobSlot> timeline;
                slot->QueryInterface(IAAFTimelineMobSlot::kIID, timeline.outv()) >= 0 && timeline) {
                aafRational_t r{};
                timeline->GetEditRate(&r);
                rates.push_back(std::to_string(r.numerator) + "/" + std::to_string(r.denominator));
            }
        EXPECT_EQ(rates, (std::vector<std::string>{"25/1", "48000/1", "25/1", "25/1"}));
    }

    ReadBack reader(dir / "out.aaf");
    ASSERT_TRUE(reader.Run()) << reader.log;
    const AAF::Composition* mix = reader.Composition("Mix");
    ASSERT_NE(mix, nullptr) << reader.log;
    EXPECT_EQ(mix->GetEditRate(), (Rational{25, 1}));
    ASSERT_EQ(mix->GetAudioTracks().size(), 2u);
    const auto& items = mix->GetAudioTracks()[0]->GetItems();
    ASSERT_EQ(items.size(), 4u);
    auto clips = Clips(*mix->GetAudioTracks()[0]);
    ASSERT_EQ(clips.size(), 3u);
    EXPECT_EQ(clips[0]->GetSourceStart(), Frames(2));
    EXPECT_EQ(clips[1]->GetStart(), Frames(10));
    EXPECT_EQ(clips[1]->GetLength(), samples(24007, 48000));
    EXPECT_EQ(clips[1]->GetSourceStart(), samples(1001, 48000));
    EXPECT_EQ(clips[2]->GetStart(), Frames(10) + samples(24007 - 1920, 48000));
    EXPECT_EQ(clips[2]->GetLength(), Frames(30));
    const auto* transition = dynamic_cast<const AAF::Transition*>(items[2]);
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->GetStart(), dissolve->GetStart());
    EXPECT_EQ(transition->GetCutPoint(), samples(961, 48000));
    auto plain = Clips(*mix->GetAudioTracks()[1]);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0]->GetStart(), Frames(5));
}

} // namespace
