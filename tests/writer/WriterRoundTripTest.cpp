// The main test of the writer: models built in memory, written in both forms, read back through
// our own reader and compared at its hooks; plus the layer's checks and independent readers.
#include "writer/WriterTestSupport.h"

#include "writer/WriterLayerChecks.h"

using namespace writertest;

namespace {

// Checks the writer by building one small project in memory, writing it and judging the file in
// two ways. SmallProject builds the model, WriteProject sends it through the exporter and closes
// the file, and both tests run once for each form of the file. The first test reads the file back
// and compares it with numbers repeated from SmallProject, so a change to the model needs the same
// change in the expectations. The second leaves our reader out and looks at the file through the
// layer and through other readers.
struct Project {
    std::vector<std::unique_ptr<TessAAF::Footage>> sources;
    std::vector<std::unique_ptr<TessAAF::Composition>> compositions;
};

// Two sources (picture with two channels on a tape; a mono audio file) and a sequence with a gap,
// a transition, clip effects, two audio tracks and markers.
Project SmallProject()
{
    Project p;
    auto av = MakeFootage("10", "Interview", true, 2, 1000);
    av->SetTapeName(u"TAPE 1");
    av->SetMediaPath(u"/media/interview.mov");
    // 90000 frames at 25 per second are 3600 seconds, a start at one hour; the sequence below
    // starts at the same count.
    av->SetTimecodeStart(90000);
    p.sources.push_back(std::move(av));
    auto music = MakeFootage("11", "Music", false, 1, 800);
    music->SetMediaPath(u"/media/music.aif");
    p.sources.push_back(std::move(music));

    auto seq = MakeComposition("20", "Cut", 400);
    seq->SetTimecodeStart(90000);
    auto* v1 = new TessAAF::Track();
    // MakeClip takes start, length and source start in frames: this clip fills 10 to 110 and plays
    // source frames 50 to 150. Nothing covers 0 to 10, so the track opens with a gap.
    v1->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 10, 100, 50)));
    v1->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 110, 90, 300)));
    // The transition spans 180 to 200. The clip before it ends at 110 + 90 = 200 and the one after
    // it starts at 180, so both have picture for the full 20 frames.
    v1->AddItem(std::unique_ptr<AAF::TrackItem>(MakeTransition(180, 20, kDissolve)));
    auto* withEffect = MakeClip("10", 180, 100, 500); // the transition overlaps both clips
    auto* blur = MakeEffect(kBlur, "Blur");
    blur->AddParam(MakeRational(kLevelParam, "Amount", 3, 4));
    withEffect->AddEffect(std::unique_ptr<AAF::Effect>(blur));
    v1->AddLayer(std::unique_ptr<TessAAF::Layer>(withEffect));
    v1->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 300, 80, 0)));
    seq->AddVideoTrack(std::unique_ptr<AAF::Track>(v1));
    auto* a1 = new TessAAF::Track();
    a1->SetChannelType(0);
    // {1}, 2 means channel 1 of a two-channel source; the second audio track takes channel 2 of
    // the same source range.
    a1->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 10, 100, 50, {1}, 2)));
    a1->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("11", 150, 200, 20, {1}, 1)));
    seq->AddAudioTrack(std::unique_ptr<AAF::Track>(a1));
    auto* a2 = new TessAAF::Track();
    a2->SetChannelType(0);
    a2->AddLayer(std::unique_ptr<TessAAF::Layer>(MakeClip("10", 10, 100, 50, {2}, 2)));
    seq->AddAudioTrack(std::unique_ptr<AAF::Track>(a2));
    seq->AddMarker(std::make_unique<AAF::Marker>(u"Start", Frames(12), u"first shot"));
    seq->AddMarker(std::make_unique<AAF::Marker>(u"End", Frames(390), u"last"));
    p.compositions.push_back(std::move(seq));
    return p;
}

void WriteProject(TestExporter& exporter, Project& p)
{
    // A failed ASSERT returns from this helper only, and the calling test carries on. Sources are
    // written ahead of the compositions, whose clips name them by ID text such as "10".
    ASSERT_TRUE(exporter.Create());
    for (auto& s : p.sources)
        ASSERT_EQ(exporter.WriteSource(*s), 0) << U8(s->GetName());
    for (auto& c : p.compositions)
        ASSERT_EQ(exporter.WriteComposition(*c), 0) << U8(c->GetName());
    ASSERT_EQ(exporter.CloseFile(), 0);
}

class RoundTrip : public ::testing::TestWithParam<bool> {};

TEST_P(RoundTrip, WhatReachesTheReaderEqualsTheModel)
{
    TempDir dir;
    fs::path out = dir / "out.aaf";
    Project p = SmallProject();
    TestExporter exporter(out, GetParam());
    WriteProject(exporter, p);
    ASSERT_TRUE(fs::exists(out));

    ReadBack reader(out);
    ASSERT_TRUE(reader.Run()) << reader.log;
    EXPECT_GE(reader.masterResult, 0);
    ASSERT_EQ(reader.sources.size(), 2u) << reader.log; // one per master mob

    // Sources: names, lengths, channels, timecode and media.
    const AAF::Source* interview = reader.SourceNamed("Interview");
    ASSERT_NE(interview, nullptr);
    EXPECT_EQ(interview->GetLength(), 1000);
    EXPECT_EQ(interview->GetTimecodeStart(), 90000);
    const AAF::Source* music = reader.SourceNamed("Music");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->HasAudio());
    EXPECT_FALSE(music->HasVideo());
    EXPECT_EQ(U8(music->GetMediaPath()), "/media/music.aif");

    const AAF::Composition* cut = reader.Composition("Cut");
    ASSERT_NE(cut, nullptr) << reader.log;
    EXPECT_EQ(cut->GetEditRate(), (Rational{25, 1}));
    EXPECT_EQ(cut->GetTimecodeStart(), 90000);
    ASSERT_EQ(cut->GetVideoTracks().size(), 1u);
    auto vclips = Clips(*cut->GetVideoTracks()[0]);
    ASSERT_EQ(vclips.size(), 4u);
    // The model's frame numbers in clip order. The third start comes out right only if the
    // transition is taken as an overlap: 10 + 100 + 90 - 20 = 180.
    const int64_t starts[] = {10, 110, 180, 300}, lengths[] = {100, 90, 100, 80}, sources[] = {50, 300, 500, 0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vclips[i]->GetStart(), Frames(starts[i])) << i;
        EXPECT_EQ(vclips[i]->GetLength(), Frames(lengths[i])) << i;
        EXPECT_EQ(vclips[i]->GetSourceStart(), Frames(sources[i])) << i;
        EXPECT_EQ(vclips[i]->GetSourceMobID(), exporter.GetMobIDs().at(u"10")) << i;
    }
    ASSERT_EQ(vclips[2]->GetEffectCount(), 1u);
    const AAF::Effect* effect = vclips[2]->GetEffects()[0];
    EXPECT_EQ(effect->GetID(), kBlur);
    ASSERT_EQ(effect->GetParams().size(), 1u);
    auto* amount = dynamic_cast<const AAF::ConstantParam*>(effect->GetParams()[0]);
    ASSERT_NE(amount, nullptr);
    // A rational is two 32-bit integers, numerator then denominator, so 3/4 must arrive as eight
    // bytes.
    ASSERT_EQ(amount->GetValueSize(), 8u);
    int32_t value[2];
    std::memcpy(value, amount->GetValue(), 8);
    EXPECT_EQ(value[0], 3);
    EXPECT_EQ(value[1], 4);

    // The transition between the second and the third clip.
    size_t transitions = 0;
    // GetItems yields clips and transitions alike; the cast gives null for a clip and so picks out
    // the transitions.
    for (const AAF::TrackItem* item : cut->GetVideoTracks()[0]->GetItems())
        if (auto* t = dynamic_cast<const AAF::Transition*>(item)) {
            ++transitions;
            EXPECT_EQ(t->GetID(), kDissolve);
            EXPECT_EQ(t->TrackItem::GetLength(), Frames(20));
        }
    EXPECT_EQ(transitions, 1u);

    // Audio: each clip finds the master mob slot of its own channel.
    ASSERT_EQ(cut->GetAudioTracks().size(), 2u);
    auto a1 = Clips(*cut->GetAudioTracks()[0]);
    auto a2 = Clips(*cut->GetAudioTracks()[1]);
    ASSERT_EQ(a1.size(), 2u);
    ASSERT_EQ(a2.size(), 1u);
    EXPECT_EQ(a1[0]->GetStart(), Frames(10));
    EXPECT_EQ(a1[1]->GetStart(), Frames(150));
    EXPECT_EQ(a1[1]->GetSourceStart(), Frames(20));
    EXPECT_EQ(a1[1]->GetSourceMobID(), exporter.GetMobIDs().at(u"11"));

    // Markers.
    ASSERT_EQ(cut->GetMarkers().size(), 2u);
    EXPECT_EQ(U8(cut->GetMarkers()[0]->GetName()), "Start");
    EXPECT_EQ(cut->GetMarkers()[0]->GetPosition(), Frames(12));
    EXPECT_EQ(U8(cut->GetMarkers()[1]->GetComment()), "last");
}

TEST_P(RoundTrip, FilesPassTheLayersChecksAndIndependentReaders)
{
    TempDir dir;
    fs::path out = dir / "out.aaf";
    Project p = SmallProject();
    TestExporter exporter(out, GetParam());
    WriteProject(exporter, p);

    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    auto problems = LayerCheckProblems(out.string());
    EXPECT_TRUE(problems.empty()) << problems.front();

    // Every sequence's length is the sum of its components less its transitions.
    OpenedFile f(out);
    for (const auto& mob : f.Mobs(kAAFCompMob))
        for (const auto& slot : Slots(mob.get()))
            if (auto seq = SegmentAs<IAAFSequence>(slot.get())) {
                aafUInt32 n = 0;
                seq->CountComponents(&n);
                int64_t sum = 0;
                for (aafUInt32 i = 0; i < n; ++i) {
                    Ptr<IAAFComponent> c;
                    seq->GetComponentAt(i, &c);
                    aafLength_t len = 0;
                    c->GetLength(&len);
                    Ptr<IAAFTransition> t;
                    // A transition overlaps its neighbours, so its length is taken off. With the
                    // gaps as fillers, the picture track up to the end of its last clip gives 10 +
                    // 100 + 90 - 20 + 100 + 20 + 80 = 380.
                    sum += (c->QueryInterface(IAAFTransition::kIID, t.outv()) >= 0 && t) ? -len : len;
                }
                aafLength_t total = 0;
                if (Ptr<IAAFComponent>(seq)->GetLength(&total) >= 0 && n > 0 && !SegmentAs<IAAFEvent>(slot.get())) {
                    EXPECT_EQ(total, sum) << SlotName(slot.get());
                }
            }

    auto independent = IndependentReaderProblems(out.string());
    EXPECT_TRUE(independent.empty()) << independent.front();
}

// The parameter is the legacy flag handed to TestExporter; the lambda turns it into the ending of
// the test's name.
INSTANTIATE_TEST_SUITE_P(Forms, RoundTrip, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Legacy" : "Current"; });

} // namespace
