// Multichannel clips on multi-mono media, in files written through the AAF layer: a channel
// combiner of one source clip per channel becomes one clip with all the channels, each played
// from its own file, on a stereo or 5.1 track; a combiner with another input stays an effect.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "Model/AAFClip.h"
#include "import/Objects/ReadBack.h"
#include "reader/ReaderFileBuilder.h"
#include "reader/ReaderRecorder.h"

namespace fs = std::filesystem;
using namespace readertest;
using ReadBack::Follow;
using ReadBack::FollowList;
using ReadBack::ImportedProject;
using ReadBack::Objects;

namespace {

const aafUID_t kCombinerID = {0x6B46DD7A, 0x132D, 0x4856, {0xAB, 0x21, 0x8B, 0x75, 0x1D, 0x84, 0x62, 0xEC}};
const aafUID_t kSound = kAAFDataDef_Sound;

// How the channel files are laid out.
enum class Layout {
    WaveMasters, // one master mob per channel, each on its own WAVE file ("Tone.L.wav", ...)
    MxfSlots,    // one master mob with a slot per channel, each slot on its own MXF file
};

struct Built {
    std::vector<aafMobID_t> masters; // of each channel
    std::vector<aafSlotID_t> slots;
    std::vector<aafMobID_t> files;
    std::vector<std::string> paths;
};

// A mono 16-bit WAVE file of 480 samples at 48000 Hz.
void WriteMonoWave(const fs::path& path)
{
    const uint32_t samples = 480, data = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    out.write("data", 4);
    u32(data);
    const std::string silence(data, '\0');
    out.write(silence.data(), data);
}

// A mono MXF file made by ffmpeg when it is there; the import reads only the path.
void WriteMonoMxf(const fs::path& path)
{
    const std::string cmd = "ffmpeg -v quiet -y -f lavfi -i anullsrc=r=48000:cl=mono -t 0.1 -c:a pcm_s16le '" +
                            path.string() + "' >/dev/null 2>&1";
    (void)std::system(cmd.c_str());
}

class MultichannelClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!LayerReads())
            GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    }
    fs::path File() const { return dir.path / "multi.aaf"; }

    // The channel sources of n channels in the layout.
    Built Sources(FileBuilder& b, Layout layout, size_t n)
    {
        static const char* const kNames[] = {"L", "R", "C", "LFE", "Ls", "Rs"};
        Built built;
        std::vector<SlotSpec> slots;
        for (size_t i = 0; i < n; ++i) {
            const bool wave = layout == Layout::WaveMasters;
            const std::string name = wave ? std::string("Tone.") + kNames[i] + ".wav" : "ToneA0" + std::to_string(i + 1) + ".mxf";
            const fs::path path = dir.path / name;
            wave ? WriteMonoWave(path) : WriteMonoMxf(path);
            const aafMobID_t file = b.FileMob(static_cast<uint8_t>(100 + i), kSound, U16(path.string()));
            SlotSpec s;
            s.target = file;
            s.length = 200;
            if (wave) {
                built.masters.push_back(b.MasterMob(static_cast<uint8_t>(10 + i), U16("Tone." + std::string(kNames[i])), {s}));
                built.slots.push_back(1);
            } else {
                s.slotID = static_cast<aafSlotID_t>(i + 1);
                s.physical = static_cast<aafUInt32>(i + 1);
                slots.push_back(s);
                built.masters.push_back(FileBuilder::ID(10));
                built.slots.push_back(s.slotID);
            }
            built.files.push_back(file);
            built.paths.push_back(path.string());
        }
        if (layout == Layout::MxfSlots)
            b.MasterMob(10, u"Tone", slots);
        return built;
    }

    // "Seq": on A1 a filler, the combiner of the inputs (20 frames from source frame 3), a filler;
    // on A2 a mono clip of the first channel's master mob.
    void Write(const Built& built, std::vector<Ptr<IAAFSegment>> inputs, FileBuilder& b)
    {
        auto combiner = b.Group(kSound, 20, std::move(inputs), kCombinerID);
        auto comp = b.Composition(1, u"Seq");
        b.AddSlot(comp.get(), 1,
                  FileBuilder::Seg(b.Sequence(kSound, {FileBuilder::Comp(b.Filler(kSound, 5)), FileBuilder::Comp(combiner),
                                                       FileBuilder::Comp(b.Filler(kSound, 5))})));
        b.AddSlot(comp.get(), 2,
                  FileBuilder::Seg(b.Sequence(kSound, {FileBuilder::Comp(b.Clip(kSound, 30, built.masters[0], built.slots[0]))})),
                  {25, 1}, 2);
        b.AddSlot(comp.get(), 3, FileBuilder::Seg(b.Timecode(1000, 0, 25)));
        ASSERT_EQ(b.header->AddMob(comp.get()), AAFRESULT_SUCCESS);
        b.Save();
    }

    Built WriteCombiner(Layout layout, size_t n)
    {
        fs::remove(File());
        FileBuilder b(U16(File().string()));
        Built built = Sources(b, layout, n);
        std::vector<Ptr<IAAFSegment>> inputs;
        for (size_t i = 0; i < n; ++i)
            inputs.push_back(FileBuilder::Seg(b.Clip(kSound, 20, built.masters[i], built.slots[i], 3)));
        Write(built, std::move(inputs), b);
        return built;
    }

    TempDir dir;
};

MobID Model(const aafMobID_t& id)
{
    MobID m;
    std::memcpy(static_cast<void*>(&m), &id, sizeof m);
    return m;
}

// The first audio track's clip items and the track of one imported sequence.
struct ImportedTrack {
    XmlUtils::Element* track = nullptr;
    std::vector<XmlUtils::Element*> items;
};

ImportedTrack FirstAudioTrack(TessAAFImport::ProjectDocument& doc)
{
    ImportedTrack t;
    std::vector<XmlUtils::Element*> tracks = Objects(doc, "AudioClipTrack");
    if (tracks.empty())
        return t;
    t.track = tracks.front();
    t.items = FollowList(doc, t.track, "ClipTrack/ClipItems/TrackItems");
    return t;
}

} // namespace

TEST_F(MultichannelClip, CombinerOfOneChannelPerFileIsOneClip)
{
    struct Case {
        const char* label;
        Layout layout;
        size_t channels;
        const char* channelType;
        const char* filter;
    };
    const Case cases[] = {
        {"2 WAVE files", Layout::WaveMasters, 2, "1", "Internal Volume Stereo"},
        {"6 WAVE files", Layout::WaveMasters, 6, "2", "Internal Volume 5.1"},
        {"2 MXF files", Layout::MxfSlots, 2, "1", "Internal Volume Stereo"},
        {"6 MXF files", Layout::MxfSlots, 6, "2", "Internal Volume 5.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Built built = WriteCombiner(c.layout, c.channels);

        // The reader: one clip of n channels, each from its input's source clip; the slot after
        // the combiner's is its own track.
        RecordingImporter r(File());
        ASSERT_TRUE(r.Run());
        const AAF::Composition* comp = r.Composition("Seq");
        ASSERT_NE(comp, nullptr);
        ASSERT_EQ(comp->GetAudioTracks().size(), 2u);
        const auto clips = Clips(*comp->GetAudioTracks()[0]);
        ASSERT_EQ(clips.size(), 1u);
        const AAF::Clip& clip = *clips[0];
        EXPECT_TRUE(clip.GetEffects().empty());
        EXPECT_EQ(clip.GetStart(), 5 * 10160640000LL); // frames at 25/1 in ticks
        EXPECT_EQ(clip.GetSourceStart(), 3 * 10160640000LL);
        EXPECT_EQ(clip.GetChannelCount(), c.channels);
        EXPECT_EQ(clip.GetChannelIDs(), std::vector<uint32_t>(c.channels, 0));
        ASSERT_EQ(clip.GetChannelSources().size(), c.channels);
        for (size_t i = 0; i < c.channels; ++i) {
            SCOPED_TRACE(i);
            const AAF::ChannelSource& s = clip.GetChannelSources()[i];
            EXPECT_TRUE(s.sourceMobID == Model(built.masters[i]));
            EXPECT_EQ(s.sourceSlotID, built.slots[i]);
            EXPECT_EQ(s.channelID, 0u);
            EXPECT_TRUE(s.mediaMobID == Model(built.files[i]));
        }
        EXPECT_TRUE(clip.GetMediaMobID() == Model(built.files[0]));
        EXPECT_EQ(Clips(*comp->GetAudioTracks()[1]).size(), 1u);

        // The project: a stereo or 5.1 track whose clip plays channel 0 of each channel's file.
        ImportedProject project(File());
        ASSERT_EQ(project.Status(), 0) << project.Log();
        ASSERT_NE(project.Doc(), nullptr);
        TessAAFImport::ProjectDocument& doc = *project.Doc();
        EXPECT_EQ(project.Log().find("Channel Combiner"), std::string::npos) << project.Log();
        EXPECT_EQ(ReadBack::StructureFaults(doc), std::vector<std::string>{});
        const ImportedTrack track = FirstAudioTrack(doc);
        ASSERT_NE(track.track, nullptr);
        EXPECT_EQ(ReadBack::TextAt(track.track, "AudioTrack/ChannelType"), c.channelType);
        ASSERT_EQ(track.items.size(), 1u);
        XmlUtils::Element* chain = Follow(doc, track.items[0], "ClipTrackItem/ComponentOwner/Components");
        const std::vector<XmlUtils::Element*> components = FollowList(doc, chain, "ComponentChain/Components");
        ASSERT_EQ(components.size(), 1u);
        EXPECT_EQ(ReadBack::TextAt(components[0], "FilterMatchName"), c.filter);
        XmlUtils::Element* audioClip = Follow(doc, Follow(doc, track.items[0], "ClipTrackItem/SubClip"), "Clip");
        ASSERT_NE(audioClip, nullptr);
        const std::vector<XmlUtils::Element*> contents = FollowList(doc, audioClip, "SecondaryContents");
        ASSERT_EQ(contents.size(), c.channels);
        EXPECT_EQ(Follow(doc, contents[0], "Content"), Follow(doc, audioClip, "Clip/Source"));
        for (size_t i = 0; i < c.channels; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ReadBack::TextAt(contents[i], "ChannelIndex"), "0");
            XmlUtils::Element* media = Follow(doc, Follow(doc, contents[i], "Content"), "MediaSource/Media");
            ASSERT_NE(media, nullptr);
            EXPECT_EQ(ReadBack::TextAt(media, "FilePath"), built.paths[i]);
        }
        // One media per channel file: a master clip per WAVE file, or one of the MXF files.
        EXPECT_EQ(Objects(doc, "Media").size(), c.channels);
        EXPECT_EQ(Objects(doc, "MasterClip").size(), c.layout == Layout::WaveMasters ? c.channels + 1 : 2u);
    }
}

TEST_F(MultichannelClip, CombinerWithAnotherInputStaysAnEffect)
{
    {
        fs::remove(File());
        FileBuilder b(U16(File().string()));
        const Built built = Sources(b, Layout::WaveMasters, 2);
        Write(built, {FileBuilder::Seg(b.Clip(kSound, 20, built.masters[0], 1, 3)), FileBuilder::Seg(b.Filler(kSound, 20))}, b);
    }
    RecordingImporter r(File());
    ASSERT_TRUE(r.Run());
    const AAF::Composition* comp = r.Composition("Seq");
    ASSERT_NE(comp, nullptr);
    ASSERT_EQ(comp->GetAudioTracks().size(), 2u);
    const auto clips = Clips(*comp->GetAudioTracks()[0]);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_TRUE(clips[0]->GetChannelSources().empty());
    EXPECT_EQ(clips[0]->GetChannelIDs(), (std::vector<uint32_t>{0}));
    ASSERT_EQ(clips[0]->GetEffects().size(), 1u);

    ImportedProject project(File());
    ASSERT_EQ(project.Status(), 0) << project.Log();
    ASSERT_NE(project.Doc(), nullptr);
    EXPECT_NE(project.Log().find("Cannot import audio effect \"Test Effect\" (Sequence: \"Seq\", Audio Track: 1, Position: 5"),
              std::string::npos)
        << project.Log();
    const ImportedTrack track = FirstAudioTrack(*project.Doc());
    ASSERT_NE(track.track, nullptr);
    EXPECT_EQ(ReadBack::TextAt(track.track, "AudioTrack/ChannelType"), "0");
}

// The combiners of the real files: each clip of the track holds every channel, each from its own
// file, in the combiner's input order.
TEST(MultichannelClipReal, StereoAndSurroundClipsKeepTheirChannelsAndFiles)
{
    const fs::path real = fs::path(TESS_SHARED_FIXTURES) / "aaf" / "real";
    if (!fs::is_directory(real))
        GTEST_SKIP() << "no fixtures in " << real;
    struct Case {
        const char* file;
        size_t track, items, channels;
        const char* channelType;
        std::vector<std::string> firstFiles; // of the first clip, by channel
    };
    const std::string mxf = "D:/Avid MediaFiles/MXF/1/";
    const std::string pt = "c:/Users/user/Desktop/LibAAFTestFiles/tmp/PT_Multichannel_5.1_multi_source/PT_Multicha";
    const Case cases[] = {
        // A3: two MXF files of one master clip.
        {"MC_Fades", 2, 5, 2, "1", {mxf + "stereo-ideA01.65B526B69015A.mxf", mxf + "stereo-ideA02.65B526B69235A.mxf"}},
        // A2: every clip stereo, its channels from two WAVE files.
        {"PT_Fades", 1, 11, 2, "1",
         {"c:/Users/user/localshare/aaf/PT_FadescpdbHBHJwrvbJCBB.wav", "c:/Users/user/localshare/aaf/PT_FadesswywHBHJpsxbJCBB.wav"}},
        // L, C, R, Ls, Rs, LFE from six WAVE files.
        {"PT_Multichannel_5.1_multi_source", 0, 2, 6, "2",
         {pt + "qmfmTWSQhqpsFPBB.wav", pt + "hzrrTWSQbcqsFPBB.wav", pt + "hxvwTWSQbrqsFPBB.wav", pt + "yhhbVWSQfdrsFPBB.wav",
          pt + "zrrfVWSQrsrsFPBB.wav", pt + "dhmpVWSQhgssFPBB.wav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ImportedProject project(real / (std::string(c.file) + ".aaf"));
        ASSERT_EQ(project.Status(), 0) << project.Log();
        ASSERT_NE(project.Doc(), nullptr);
        TessAAFImport::ProjectDocument& doc = *project.Doc();
        EXPECT_EQ(project.Log().find("Channel Combiner"), std::string::npos) << project.Log();
        const std::vector<XmlUtils::Element*> tracks = Objects(doc, "AudioClipTrack");
        ASSERT_GT(tracks.size(), c.track);
        EXPECT_EQ(ReadBack::TextAt(tracks[c.track], "AudioTrack/ChannelType"), c.channelType);
        const std::vector<XmlUtils::Element*> items = FollowList(doc, tracks[c.track], "ClipTrack/ClipItems/TrackItems");
        ASSERT_EQ(items.size(), c.items);
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE("clip " + std::to_string(i));
            XmlUtils::Element* audioClip = Follow(doc, Follow(doc, items[i], "ClipTrackItem/SubClip"), "Clip");
            const std::vector<XmlUtils::Element*> contents = FollowList(doc, audioClip, "SecondaryContents");
            ASSERT_EQ(contents.size(), c.channels);
            std::vector<std::string> files;
            for (XmlUtils::Element* content : contents) {
                EXPECT_EQ(ReadBack::TextAt(content, "ChannelIndex"), "0");
                files.push_back(ReadBack::TextAt(Follow(doc, Follow(doc, content, "Content"), "MediaSource/Media"), "FilePath"));
            }
            EXPECT_EQ(std::set<std::string>(files.begin(), files.end()).size(), c.channels) << "a file twice";
            if (i == 0) {
                EXPECT_EQ(files, c.firstFiles);
            }
        }
    }
}
