// Clips whose media lies behind operation groups: a subclip whose slot holds an effect, source
// chains through effects.
#include <gtest/gtest.h>

#include "Model/TessAAFFootage.h"
#include "ReaderFileBuilder.h"
#include "ReaderRecorder.h"

using namespace readertest;

namespace {

// Both tests write t.aaf with FileBuilder into the temporary folder, then import that same file
// and look at what the model holds.
class ReaderClipChains : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also keeps the test body from running, so a layer that cannot read
        // yields skipped tests, not failed ones.
        if (!LayerReads())
            GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    }
    std::u16string Path() const { return U16((dir.path / "t.aaf").string()); }
    TempDir dir;
};

const aafUID_t kSound = kAAFDataDef_Sound;

} // namespace

TEST_F(ReaderClipChains, SubclipStartBehindAnEffect)
{
    // Each case changes how the subclip's slot wraps its source clip, or where and in which units
    // the two starts count. The expected result has one formula for all of them.
    struct Case {
        const char* label;
        bool group;      // the subclip's slot holds a gain group over its source clip
        bool sequence;   // ... inside a sequence of that one component
        aafPosition_t outerStart;
        aafRational_t subclipRate; // of the subclip's slot
        aafPosition_t innerStart;  // in that slot's units
    };
    // The expected start is (30 + outerStart) frames: played from 5, that is 35 * 10160640000 =
    // 355622400000 ticks, also for the subclip that counts in samples, since 57600 / 48000 s and
    // 30 / 25 s are both 1.2 s.
    const int64_t kFrame = 10160640000LL; // ticks at 25/1
    const Case cases[] = {
        {"group", true, false, 0, {25, 1}, 30},
        {"group in a sequence", true, true, 0, {25, 1}, 30},
        {"plain source clip, played from 5", false, false, 5, {25, 1}, 30},
        {"group, played from 5", true, false, 5, {25, 1}, 30},
        // An audio-only subclip counts in samples: 57600 of them are 30 frames.
        {"subclip at 48000 Hz, played from 5", true, false, 5, {48000, 1}, 57600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // All cases share one path, so the file of the case before goes first. On the first round
        // there is nothing to remove, which is no error.
        std::filesystem::remove(dir.path / "t.aaf");
        {
            // The scope ends the builder and its pointers before the importer opens the file.
            FileBuilder b(Path());
            aafMobID_t file = b.FileMob(110, kSound, u"/nonexistent/tone.wav");
            SlotSpec s;
            s.target = file;
            s.length = 200;
            aafMobID_t master = b.MasterMob(10, u"Tone", {s});
            auto sub = b.Composition(20, u"Tone.Sub.01");
            sub->SetUsageCode(kAAFUsage_SubClip);
            // Built from the inside out: each step wraps the segment so far and puts the result
            // back in inner, so with both flags set the slot holds sequence, group, source clip.
            Ptr<IAAFSegment> inner = FileBuilder::Seg(b.Clip(kSound, 30, master, 1, c.innerStart));
            if (c.group)
                inner = FileBuilder::Seg(b.Group(kSound, 30, {inner}));
            if (c.sequence)
                inner = FileBuilder::Seg(b.Sequence(kSound, {inner.As<IAAFComponent>()}));
            b.AddSlot(sub.get(), 1, inner, c.subclipRate);
            ASSERT_EQ(b.header->AddMob(sub.get()), AAFRESULT_SUCCESS);
            auto comp = b.Composition(1, u"Seq");
            // The composition's own clip sits in a group too, so the way to the media is Seq,
            // group, mob 20, its slot, master mob 10, file mob 110. The start given here counts in
            // the 25/1 units of the composition's slot.
            auto played = b.Group(kSound, 20, {FileBuilder::Seg(b.Clip(kSound, 20, FileBuilder::ID(20), 1, c.outerStart))});
            b.AddSlot(comp.get(), 1, FileBuilder::Seg(b.Sequence(kSound, {FileBuilder::Comp(played)})));
            b.AddSlot(comp.get(), 2, FileBuilder::Seg(b.Timecode(1000, 0, 25)));
            ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
            b.Save();
        }
        RecordingImporter r(dir.path / "t.aaf");
        ASSERT_TRUE(r.Run());
        const AAF::Composition* comp = r.Composition("Seq");
        ASSERT_NE(comp, nullptr);
        ASSERT_EQ(comp->GetAudioTracks().size(), 1u);
        const auto clips = Clips(*comp->GetAudioTracks()[0]);
        ASSERT_EQ(clips.size(), 1u);
        // The subclip starts at frame 30 of its media; the clip plays it from its own start.
        EXPECT_EQ(clips[0]->GetSourceStart(), (30 + c.outerStart) * kFrame);
        // A start alone could be right by chance of arithmetic; the clip must also name a media
        // mob.
        EXPECT_FALSE(clips[0]->GetMediaMobID() == MobID{});
    }
}

// The way to the tape is master mob 10, file mob 110, sequence, group, tape mob 120. The file mob
// is made by hand because FileBuilder::FileMob ends its chain at the file, with no tape behind it.
TEST_F(ReaderClipChains, TapeNameAndTimecodeBehindAnEffect)
{
    {
        FileBuilder b(Path());
        // The file's source mob plays its tape through an effect (a sequence of that one group).
        auto tape = b.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
        ASSERT_EQ(tape->SetMobID(FileBuilder::ID(120)), AAFRESULT_SUCCESS);
        tape->SetName(u"Tape 7");
        auto tapeDesc = b.Make<IAAFTapeDescriptor>(kAAFClassID_TapeDescriptor);
        ASSERT_EQ(tape->SetEssenceDescriptor(tapeDesc.As<IAAFEssenceDescriptor>().get()), AAFRESULT_SUCCESS);
        // A zero mob id with slot 0 refers to nothing further, so the chain of sources ends at the
        // tape.
        b.AddSlot(tape.get(), 1, FileBuilder::Seg(b.Clip(kSound, 10000, aafMobID_t{}, 0)));
        // 90000 frames at 25 a second are 3600 s, a start of 01:00:00:00. The timecode has slot 2
        // to itself, while the file's clip refers to slot 1: it must be looked up in the tape mob,
        // not in the slot the chain arrives at.
        b.AddSlot(tape.get(), 2, FileBuilder::Seg(b.Timecode(10000, 90000, 25)));
        ASSERT_EQ(b.header->AddMob(tape.get()), AAFRESULT_SUCCESS);

        auto file = b.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
        ASSERT_EQ(file->SetMobID(FileBuilder::ID(110)), AAFRESULT_SUCCESS);
        auto pcm = b.Make<IAAFPCMDescriptor>(kAAFClassID_PCMDescriptor);
        pcm->SetChannelCount(1);
        pcm.As<IAAFFileDescriptor>()->SetSampleRate(aafRational_t{25, 1});
        auto loc = b.Make<IAAFNetworkLocator>(kAAFClassID_NetworkLocator);
        ASSERT_EQ(loc->SetPath(u"/nonexistent/tone.wav"), AAFRESULT_SUCCESS);
        ASSERT_EQ(pcm.As<IAAFEssenceDescriptor>()->AppendLocator(loc.get()), AAFRESULT_SUCCESS);
        ASSERT_EQ(file->SetEssenceDescriptor(pcm.As<IAAFEssenceDescriptor>().get()), AAFRESULT_SUCCESS);
        auto group = b.Group(kSound, 100, {FileBuilder::Seg(b.Clip(kSound, 100, FileBuilder::ID(120), 1, 0))});
        b.AddSlot(file.get(), 1, FileBuilder::Seg(b.Sequence(kSound, {FileBuilder::Comp(group)})));
        ASSERT_EQ(b.header->AddMob(file.get()), AAFRESULT_SUCCESS);

        SlotSpec s;
        s.target = FileBuilder::ID(110);
        b.MasterMob(10, u"Tone", {s});
        b.Save();
    }
    RecordingImporter r(dir.path / "t.aaf");
    ASSERT_TRUE(r.Run());
    const auto sources = r.AllSources();
    // One master mob gives one source; the file and tape mobs must not turn up as sources of their
    // own.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(U8(sources[0]->GetTapeName()), "Tape 7");
    // The file's clip starts at 0 on the tape, so the tape's start frame comes through with
    // nothing added.
    EXPECT_EQ(sources[0]->GetTimecodeStart(), 90000);
}
