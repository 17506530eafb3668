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
            v1->AddLayer(clip);
        }
        seq->AddVideoTrack(v1);
        seq->SetLength(frames(1699));
        seq->AddMarker(new AAF::Marker(u"Here", frames(1001), u"a note"));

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

} // namespace
