// The reader's rules on small files and on single shared fixtures: frame and hooks, descriptor
// values, lower-level and essence-group master mobs, OMF media, the Avid rule for missing
// media, nested sequences and multichannel clips.
#include <gtest/gtest.h>

#include <fstream>

#include "ReaderFileBuilder.h"
#include "ReaderRecorder.h"

using namespace readertest;

namespace {

// Gives each test its own temporary directory to build files in.
class ReaderBehaviour : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip issued in SetUp also keeps the test body from running, so the tests need no check
        // of their own.
        if (!LayerReads())
            GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    }
    // Only joins the path; the test has to create the file.
    fs::path File(const char* name) const { return dir.path / name; }
    std::u16string U(const fs::path& p) const { return U16(p.string()); }
    TempDir dir;
};

// Returns the first match, or null. The name alone is not enough, as one clip can give a video and
// an audio source with the same name, like "Clip A (NTSC)" below.
const AAF::Source* SourceNamed(const RecordingImporter& r, const std::string& name, bool video)
{
    for (const AAF::Source* s : r.AllSources())
        if (U8(s->GetName()) == name && s->HasVideo() == video)
            return s;
    return nullptr;
}

} // namespace

// After a failed open the importer must remain usable: both read steps report a negative result,
// and closing twice is allowed.
TEST_F(ReaderBehaviour, FrameOpensClosesAndNumbers)
{
    std::ofstream(File("text.aaf")) << "not an AAF file";
    RecordingImporter r(File("text.aaf"));
    EXPECT_FALSE(r.OpenFile());
    EXPECT_LT(r.ReadMasterMobs(), 0);
    EXPECT_LT(r.ReadCompositions(), 0);
    r.CloseFile();
    r.CloseFile(); // releases nothing the second time
    // The count begins at 1, so the failed open and reads used up no serial number.
    EXPECT_EQ(U8(r.NextSerialText()), "1");
    EXPECT_EQ(U8(r.NextSerialText()), "2");
    EXPECT_TRUE(r.sourceCalls.empty());
}

// Three master mobs share one file mob. "Plain" has no usage code set and is read, "Lower" is
// lower-level with a simple clip and is passed over, and "Grouped" is lower-level but its slot
// holds an essence group, so it is read.
TEST_F(ReaderBehaviour, LowerLevelMasterMobsAreSkippedUnlessAnEssenceGroupLeads)
{
    {
        // The builder has a block of its own so that it is gone before the importer opens the same
        // path.
        FileBuilder b(U(File("t.aaf")));
        // The media need not be there: the test still expects sources from mobs that lead to this
        // path.
        aafMobID_t file = b.FileMob(20, kAAFDataDef_Sound, u"/nonexistent/a.wav");
        SlotSpec s;
        s.target = file;
        b.MasterMob(10, u"Plain", {s});
        auto lower = b.Make<IAAFMasterMob>(kAAFClassID_MasterMob);
        lower->SetMobID(FileBuilder::ID(11));
        lower->SetName(u"Lower");
        lower->SetUsageCode(kAAFUsage_LowerLevel);
        b.AddSlot(lower.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 100, file)));
        ASSERT_EQ(b.header->AddMob(lower.get()), AAFRESULT_SUCCESS);
        auto grouped = b.Make<IAAFMasterMob>(kAAFClassID_MasterMob);
        grouped->SetMobID(FileBuilder::ID(12));
        grouped->SetName(u"Grouped");
        grouped->SetUsageCode(kAAFUsage_LowerLevel);
        auto group = b.Make<IAAFEssenceGroup>(kAAFClassID_EssenceGroup);
        group->SetDataDef(b.DataDef(kAAFDataDef_Sound).get());
        group->SetLength(100);
        // Both choices are the same clip, so only the log can tell which one was taken; it must
        // name choice 0, the first.
        group->AppendChoice(FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 100, file)).get());
        group->AppendChoice(FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 100, file)).get());
        b.AddSlot(grouped.get(), 1, FileBuilder::Seg(group));
        ASSERT_EQ(b.header->AddMob(grouped.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    // Video is false in these lookups because the slots are all sound.
    EXPECT_NE(SourceNamed(r, "Plain", false), nullptr);
    EXPECT_EQ(SourceNamed(r, "Lower", false), nullptr);
    EXPECT_NE(SourceNamed(r, "Grouped", false), nullptr);
    // Matches fragments of the log, and prints the whole log on failure, so the rest of the
    // wording is free to change.
    EXPECT_NE(r.log.find("EssenceGroup was found in MasterMob (MobName: \"Grouped\""), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Choice 0 was selected"), std::string::npos);
}

TEST_F(ReaderBehaviour, DescriptorFieldsAndTapeOfTheNTSCFixture)
{
    fs::path aaf = FixturesDir() / "synthetic" / "a_master_tape_file_ntsc.aaf";
    // A checkout without the fixture skips the test and does not fail it.
    if (!fs::exists(aaf))
        GTEST_SKIP() << "no fixture " << aaf;
    RecordingImporter r(aaf);
    ASSERT_TRUE(r.Run());
    const AAF::Source* video = SourceNamed(r, "Clip A (NTSC)", true);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->GetWidth(), 720u);
    EXPECT_EQ(video->GetHeight(), 486u); // 243 lines of separate fields
    EXPECT_EQ(U8(video->GetTapeName()), "NTSC_TAPE_001");
    // The rate is kept as an exact fraction, 30000/1001 or about 29.97, with no rounding to 30.
    EXPECT_EQ(video->GetFrameRate(), (Rational{30000, 1001}));
    EXPECT_EQ(U8(video->GetMediaPath()), "/media/ntsc/clip_a.mxf");
    // The importer's own frame size has to agree with that of the video source.
    EXPECT_EQ(r.GetFrameWidth(), 720u);
    EXPECT_EQ(r.GetFrameHeight(), 486u);
    // Same name as the video source above, told apart only by the flag.
    const AAF::Source* audio = SourceNamed(r, "Clip A (NTSC)", false);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetChannelCount(), 1u);
    EXPECT_EQ(audio->GetSampleRate(), (Rational{48000, 1}));
}

// Builds the same file for two companies and expects different media paths. The chain is master
// mob 10, file mob 20 with the OMF locator, then mob 30 with a wav locator.
TEST_F(ReaderBehaviour, OMFMediaIsRefusedAndAvidFilesKeepTheirPath)
{
    // The file really exists, so a refusal in the other company's case cannot come from missing
    // media.
    std::ofstream(File("clip.omf")) << "omf";
    for (const char16_t* company : {u"Test Company", u"AVID Technology"}) {
        // The first letter tells the two runs apart, here and in the expectation below, so a
        // further company starting with A would be treated as Avid.
        fs::path aaf = File(company[0] == u'A' ? "avid.aaf" : "other.aaf");
        {
            FileBuilder b(U(aaf), company);
            // The file mob's own locator names the OMF file; the mob behind it names another.
            auto deep = b.FileMob(30, kAAFDataDef_Sound, u"file:///elsewhere/deep.wav");
            auto mob = b.Make<IAAFSourceMob>(kAAFClassID_SourceMob);
            mob->SetMobID(FileBuilder::ID(20));
            auto pcm = b.Make<IAAFPCMDescriptor>(kAAFClassID_PCMDescriptor);
            pcm->SetSampleRate(aafRational_t{48000, 1});
            auto loc = b.Make<IAAFNetworkLocator>(kAAFClassID_NetworkLocator);
            loc->SetPath(U(File("clip.omf")).c_str());
            pcm->AppendLocator(loc.get());
            mob->SetEssenceDescriptor(pcm.As<IAAFEssenceDescriptor>().get());
            // This clip links mob 20 to the deeper mob; without it the reader would have no second
            // locator to move on to.
            b.AddSlot(mob.get(), 1, FileBuilder::Seg(b.Clip(kAAFDataDef_Sound, 100, deep)));
            ASSERT_EQ(b.header->AddMob(mob.get()), AAFRESULT_SUCCESS);
            SlotSpec s;
            s.target = FileBuilder::ID(20);
            b.MasterMob(10, u"Clip", {s});
            b.Save();
        }
        RecordingImporter r(aaf);
        ASSERT_TRUE(r.Run());
        const AAF::Source* s = SourceNamed(r, "Clip", false);
        ASSERT_NE(s, nullptr);
        if (company[0] == u'A')
            EXPECT_EQ(U8(s->GetMediaPath()), File("clip.omf").string());
        else
            EXPECT_EQ(U8(s->GetMediaPath()), "/elsewhere/deep.wav");
    }
}

// Covers two rules on one timeline: a multichannel clip takes up the track after it, and a clip
// that points at another composition becomes a nested sequence.
TEST_F(ReaderBehaviour, NestedSequenceClipsAndMultichannelSlots)
{
    {
        FileBuilder b(U(File("t.aaf")));
        aafMobID_t f1 = b.FileMob(20, kAAFDataDef_Sound, u"/nonexistent/stereo.wav");
        // Both slots point at the same file mob; the right one differs by its slot ID and physical
        // channel, each 2.
        SlotSpec l, rgt;
        l.target = f1;
        rgt.slotID = 2;
        rgt.target = f1;
        rgt.physical = 2;
        aafMobID_t stereo = b.MasterMob(10, u"Stereo", {l, rgt});
        // An inner sequence used by the outer one.
        auto inner = b.Composition(2, u"Inner");
        // Inner is a full composition with mob ID 2, which is the ID the last slot of Outer refers
        // to.
        b.AddSlot(inner.get(), 1, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 40, stereo))})));
        ASSERT_EQ(b.header->AddMob(inner.get()), AAFRESULT_SUCCESS);
        auto outer = b.Composition(1, u"Outer");
        b.AddSlot(outer.get(), 1, FileBuilder::Seg(b.Timecode(40, 0, 25)));
        // A1 holds a two-channel clip: it stands for A2, which is passed over; A3 is read.
        b.AddSlot(outer.get(), 2, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 40, stereo))})));
        b.AddSlot(outer.get(), 3, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 40, stereo, 2))})));
        // Targets a composition and not a master mob, which is what makes this clip a nested
        // sequence.
        b.AddSlot(outer.get(), 4, FileBuilder::Seg(b.Sequence(kAAFDataDef_Sound, {FileBuilder::Comp(b.Clip(kAAFDataDef_Sound, 40, FileBuilder::ID(2)))})));
        ASSERT_EQ(b.header->AddMob(outer.get()), AAFRESULT_SUCCESS);
        b.Save();
    }
    RecordingImporter r(File("t.aaf"));
    ASSERT_TRUE(r.Run());
    const AAF::Composition* outer = r.Composition("Outer");
    ASSERT_NE(outer, nullptr);
    // Three sound slots give two tracks, since the second one is covered by the two-channel clip
    // on the first.
    ASSERT_EQ(outer->GetAudioTracks().size(), 2u);
    auto first = Clips(*outer->GetAudioTracks()[0]);
    ASSERT_EQ(first.size(), 1u);
    // Channel ids count from 0, so physical channel 2 appears as id 1.
    EXPECT_EQ(first[0]->GetChannelIDs(), (std::vector<uint32_t>{0, 1}));
    auto nested = Clips(*outer->GetAudioTracks()[1]);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_TRUE(nested[0]->IsNestedSequence());
    EXPECT_EQ(nested[0]->GetChannelIDs(), (std::vector<uint32_t>{0}));
    // Being nested does not hide Inner: it is still available as a composition of its own.
    ASSERT_NE(r.Composition("Inner"), nullptr);
    // Composition ids come from the one serial sequence, after the sources' ids.
    EXPECT_FALSE(outer->GetID().empty());
}
