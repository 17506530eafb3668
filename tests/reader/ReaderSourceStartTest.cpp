// A clip's source start on a sound slot whose rate is not the project's: it becomes ticks at the
// slot's own rate, exactly, as the clip's start and lengths do.
#include <gtest/gtest.h>

#include "ReaderFileBuilder.h"
#include "ReaderRecorder.h"

using namespace readertest;

namespace {

class ReaderSourceStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LayerReads())
            GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    }
    fs::path File(const char* name) const { return dir.path / name; }
    TempDir dir;
};

} // namespace

TEST_F(ReaderSourceStart, SampleUnitsBecomeExactTicks)
{
    struct Case {
        const char* label;
        aafRational_t slotRate;
        aafUInt16 fps;
        aafRational_t timecodeRate;
        aafLength_t filler, length;
        aafPosition_t sourceStart;
    };
    const Case cases[] = {
        // One second at 44100 Hz in a 30 fps project: from source second 1, one second long.
        {"44100 Hz at 30/1", {44100, 1}, 30, {30, 1}, 44100, 44100, 44100},
        {"16000 Hz at 30/1", {16000, 1}, 30, {30, 1}, 16000, 32000, 8000},
        {"48000 Hz at 30000/1001", {48000, 1}, 30, {30000, 1001}, 0, 48048, 48048},
        // Between frames: 1919 samples are 39.98 ms, 48047 samples one short of 25.025 frames.
        {"48000 Hz at 25/1", {48000, 1}, 25, {25, 1}, 1919, 48047, 1},
        {"equal rates", {25, 1}, 25, {25, 1}, 10, 40, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path path = File("t.aaf");
        fs::remove(path);
        {
            FileBuilder b(U16(path.string()));
            aafMobID_t file = b.FileMob(110, kAAFDataDef_Sound, u"/nonexistent/Sound.wav");
            SlotSpec s;
            s.dataDef = kAAFDataDef_Sound;
            s.target = file;
            s.rate = c.slotRate;
            s.length = 10 * c.length;
            aafMobID_t master = b.MasterMob(10, u"Sound", {s});
            auto comp = b.Composition(1, u"Seq");
            // A clip on its own, then one inside an operation group, as gain automation comes.
            auto group = b.Group(kAAFDataDef_Sound, c.length,
                                 {FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, c.length, master, 1, c.sourceStart))});
            auto seq = b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Filler(kAAFDataDef_Sound, c.filler)),
                                                      FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, c.length, master, 1, c.sourceStart)),
                                                      FileBuilder::Comp(group)});
            b.AddSlot(comp.get(), 1, FileBuilder::Seg(seq), c.slotRate);
            b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Timecode(1000, 0, c.fps)), c.timecodeRate);
            ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
            b.Save();
        }
        RecordingImporter r(path);
        ASSERT_TRUE(r.Run());
        const AAF::Composition* comp = r.Composition("Seq");
        ASSERT_NE(comp, nullptr);
        ASSERT_EQ(comp->GetAudioTracks().size(), 1u);
        auto clips = Clips(*comp->GetAudioTracks()[0]);
        ASSERT_EQ(clips.size(), 2u);
        auto ticks = [&](int64_t units) { return units * (254016000000LL / c.slotRate.numerator); };
        for (size_t i = 0; i < clips.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(clips[i]->GetStart(), ticks(c.filler + int64_t(i) * c.length));
            EXPECT_EQ(clips[i]->GetLength(), ticks(c.length));
            EXPECT_EQ(clips[i]->GetSourceLength(), ticks(c.length));
            EXPECT_EQ(clips[i]->GetSourceStart(), ticks(c.sourceStart));
        }
    }
}

// A subclip whose slot counts samples, played by a clip of a 25 fps slot from its frame 4: the
// clip's source start is the subclip's start in samples plus four frames, each at its own rate.
TEST_F(ReaderSourceStart, SubclipStartCountsAtTheSubclipsRate)
{
    const fs::path path = File("t.aaf");
    {
        FileBuilder b(U16(path.string()));
        aafMobID_t file = b.FileMob(110, kAAFDataDef_Sound, u"/nonexistent/tone.wav");
        SlotSpec s;
        s.target = file;
        s.rate = {48000, 1};
        s.length = 480000;
        aafMobID_t master = b.MasterMob(10, u"Tone", {s});
        auto sub = b.Composition(20, u"Tone.Sub.01");
        sub->SetUsageCode(kAAFUsage_SubClip);
        b.AddSlot(sub.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 96000, master, 1, 1919)), {48000, 1});
        ASSERT_EQ(b.header->AddMob(sub.get()), AAFRESULT_SUCCESS);
        auto comp = b.Composition(1, u"Seq");
        b.AddSlot(comp.get(), 1,
                  FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound,
                                              {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 25, FileBuilder::ID(20), 1, 4))})));
        b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Timecode(100, 0, 25)));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(path);
    ASSERT_TRUE(r.Run());
    const AAF::Composition* comp = r.Composition("Seq");
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->GetAudioTracks().size(), 1u);
    auto clips = Clips(*comp->GetAudioTracks()[0]);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->GetSourceStart(), 1919 * 5292000LL + 4 * 10160640000LL);
    EXPECT_EQ(clips[0]->GetLength(), 25 * 10160640000LL);
}
