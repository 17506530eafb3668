// Master clips from source groups: project item, master clip, media, clips, registration.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "Import/Objects/ClipProjectItemObject.h"
#include "Import/Objects/MediaObject.h"
#include "Import/Run/ProjectDocument.h"
#include "Model/TessAAFFootage.h"
#include "support/ImportTestSupport.h"
#include "support/ProjectChecker.h"
#include "support/TestFiles.h"

using namespace TessAAFImport;

namespace {

using testsupport::U16;
using ImportTest::ModulePath;
using ImportTest::Objects;
using ImportTest::Value;

// Sets only the last byte and leaves the rest zero, so two IDs are equal exactly when their n is
// equal.
MobID Mob(uint8_t n)
{
    MobID id{};
    id.material.Data4[7] = n;
    return id;
}

// Builds footage at 25/1 and 48000/1 with channel IDs 0 to channels - 1; zero channels add none.
// The caller owns the result and must keep it alive while an import uses the raw pointer. Sources
// in one group need different mob values, because records are looked up by mob.
std::unique_ptr<TessAAF::Footage> Source(const char16_t* name, const char16_t* path, bool video, bool audio,
                                         uint32_t channels = 1, uint8_t mob = 1)
{
    auto f = std::make_unique<TessAAF::Footage>();
    f->SetName(name);
    f->SetMediaPath(path);
    f->SetHasVideo(video);
    f->SetHasAudio(audio);
    f->SetChannelCount(channels);
    for (uint32_t c = 0; c < channels; ++c)
        f->AddChannelID(c);
    f->SetFrameRate(Rational{25, 1});
    f->SetSampleRate(Rational{48000, 1});
    f->SetLength(100);
    f->SetMediaLength(100);
    f->AddSourceMobID(Mob(mob));
    // Runs after the rates and lengths are set, since times can only be worked out from those.
    f->ComputeTimes();
    return f;
}

class MasterClipImport : public ::testing::Test {
protected:
    void SetUp() override { dir = ImportTest::MakeTempDir("masterclip"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Writes the document to disk and checks the file rather than the tree in memory. The returned
    // list holds the faults, so empty means the project passed. The write uses EXPECT_TRUE because
    // a fatal ASSERT cannot be used in a function that returns a value.
    std::vector<std::string> Check(ProjectDocument& doc)
    {
        const auto out = dir / "project.xml";
        EXPECT_TRUE(XmlUtils::WriteFile(doc.GetDocument(), U16(out.string())));
        return ImportTest::CheckProject(out, {std::filesystem::path(TESS_SOURCE_DIR) / "Resources/tessaron_template.xml", true});
    }
    std::filesystem::path dir;
};

} // namespace

// The title is the part of the path after its last separator, and empty when there is none:
// "/media/take 1.mov" gives "take 1.mov", while "take.mov" gives nothing. The name "A Master Mob"
// is replaced by that file name only if a path exists. The project item, master clip and logging
// info must all agree on the resulting name.
TEST_F(MasterClipImport, NamesAndMediaPaths)
{
    struct Case {
        const char* name;
        const char16_t *sourceName, *path, *expectName, *title, *filePath;
    } cases[] = {
        {"plain name", u"Interview", u"/media/take 1.mov", u"Interview", u"take 1.mov", u"/media/take 1.mov"},
        {"placeholder name takes the file name", u"A Master Mob", u"/media/take 2.wav", u"take 2.wav", u"take 2.wav",
         u"/media/take 2.wav"},
        {"placeholder name without a path stays", u"A Master Mob", u"", u"A Master Mob", u"", u""},
        {"path without separator", u"Clip", u"take.mov", u"Clip", u"", u"take.mov"},
        {"generated media", u"Black", u"Black Video", u"Black", u"", u"1112293707"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case, so index 0 in the lookups below is the object this case wrote.
        ProjectDocument doc(ModulePath());
        auto s = Source(c.sourceName, c.path, true, false);
        ASSERT_EQ(ImportMasterClip(doc, {s.get()}), 1);
        auto items = Objects(doc, u"ClipProjectItem");
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(Value(XmlUtils::FindChild(items[0], u"ProjectItem"), u"Name"), c.expectName);
        EXPECT_EQ(Value(Objects(doc, u"MasterClip")[0], u"Name"), c.expectName);
        EXPECT_EQ(Value(Objects(doc, u"ClipLoggingInfo")[0], u"ClipName"), c.expectName);
        EXPECT_EQ(Value(Objects(doc, u"Media")[0], u"Title"), c.title);
        EXPECT_EQ(Value(Objects(doc, u"Media")[0], u"FilePath"), c.filePath);
        EXPECT_TRUE(Check(doc).empty());
    }
}

// The expected lists follow document order, so they fix the order of the media and streams as well
// as their number.
TEST_F(MasterClipImport, MediaAndClipsOfAGroup)
{
    struct Case {
        const char* name;
        std::vector<std::unique_ptr<TessAAF::Footage>> sources;
        std::vector<Text> streamNumbers;
        size_t videoClips, audioClips;
        // ChannelType of each AudioStream, in document order.
        std::vector<Text> channelTypes;
    };
    // Filled with push_back and move because a Case holds unique_ptrs and cannot be copied, which
    // an initializer list would require.
    std::vector<Case> cases;
    {
        // The per-channel media of an MXF file hold mono streams (a stereo clip came back as 4 channels).
        Case c{"MXF audio: one media per channel", {}, {u"0", u"1", u"2"}, 0, 2, {u"1", u"0", u"0"}};
        // One source with two channels gives three media: stream 0 with a stereo stream (type 1),
        // then streams 1 and 2 with a mono stream each (type 0). There are still only two audio
        // clips.
        c.sources.push_back(Source(u"sound.MXF", u"/m/sound.mxf", false, true, 2));
        cases.push_back(std::move(c));
    }
    {
        Case c{"WAVE audio: one media", {}, {u"0"}, 0, 1, {u"1"}};
        // The same two channels in a .wav path stay together: one media, one stereo stream and one
        // clip.
        c.sources.push_back(Source(u"sound.wav", u"/m/sound.wav", false, true, 2));
        cases.push_back(std::move(c));
    }
    {
        Case c{"picture and two sounds", {}, {u"0", u"0", u"0"}, 1, 2, {u"0", u"0"}};
        // The picture has zero channels and so adds no audio stream. Mobs 1, 2 and 3 keep the
        // three records apart.
        c.sources.push_back(Source(u"clip", u"/m/clip.mov", true, false, 0, 1));
        c.sources.push_back(Source(u"clip", u"/m/clip_L.wav", false, true, 1, 2));
        c.sources.push_back(Source(u"clip", u"/m/clip_R.wav", false, true, 1, 3));
        cases.push_back(std::move(c));
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectDocument doc(ModulePath());
        std::vector<TessAAF::Footage*> group;
        for (auto& s : c.sources)
            group.push_back(s.get());
        // The result is 1 for a group of three as for a single source, so it is not a count of
        // sources.
        ASSERT_EQ(ImportMasterClip(doc, group), 1);
        std::vector<Text> streams;
        for (XmlUtils::Element* m : Objects(doc, u"Media"))
            streams.push_back(Value(m, u"StreamNumber"));
        EXPECT_EQ(streams, c.streamNumbers);
        EXPECT_EQ(Objects(doc, u"VideoClip").size(), c.videoClips);
        std::vector<Text> types;
        for (XmlUtils::Element* s : Objects(doc, u"AudioStream"))
            types.push_back(Value(s, u"ChannelType"));
        EXPECT_EQ(types, c.channelTypes);
        EXPECT_EQ(Objects(doc, u"AudioClip").size(), c.audioClips);

        // The master clip lists its video clip first, then the audio clips.
        XmlUtils::Element* master = Objects(doc, u"MasterClip")[0];
        std::vector<Text> clips;
        XmlUtils::CollectReferences(XmlUtils::FindChild(master, u"Clips"), clips);
        ASSERT_EQ(clips.size(), c.videoClips + c.audioClips);
        if (c.videoClips) {
            EXPECT_EQ(XmlUtils::TextView(doc.FindObjectElement(clips[0])->getNodeName()), u"VideoClip");
        }

        // Every source is registered under its mob ids, pointing at its own media.
        for (size_t i = 0; i < c.sources.size(); ++i) {
            // Source() gives each footage exactly one mob ID, so the first is the one it was
            // registered under.
            const MasterClipInfo* info = doc.FindMasterClip(c.sources[i]->GetSourceMobIDs()[0]);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->masterClipID, c.sources[i]->GetIDText());
            // Media i belongs to source i. For the MXF case, with one source and three media, the
            // record must point at the first media, not at a per-channel one.
            EXPECT_EQ(info->mediaID, XmlUtils::ToText(Objects(doc, u"Media")[i]->getAttribute(u"ObjectID")));
            // An empty ID in the record means that the source has no such stream, so each ID must
            // be filled exactly when the footage has that kind of media.
            EXPECT_EQ(info->audioStreamID.empty(), !c.sources[i]->HasAudio());
            EXPECT_EQ(info->audioMediaSourceID.empty(), !c.sources[i]->HasAudio());
            EXPECT_EQ(info->videoMediaSourceID.empty(), !c.sources[i]->HasVideo());
        }
        EXPECT_TRUE(Check(doc).empty());
    }
}

// Both footages carry mob 5 and go into the same document, so the second import replaces the
// record of the first.
TEST_F(MasterClipImport, LaterRegistrationWinsAndAnEmptyGroupImportsNothing)
{
    ProjectDocument doc(ModulePath());
    auto first = Source(u"first", u"/m/a.mov", true, false, 0, 5);
    auto second = Source(u"second", u"/m/b.mov", true, false, 0, 5);
    ImportMasterClip(doc, {first.get()});
    ImportMasterClip(doc, {second.get()});
    EXPECT_EQ(doc.FindMasterClip(Mob(5))->name, u"second");

    ProjectDocument empty(ModulePath());
    // An empty group also returns 1; only the document shows that nothing was imported.
    EXPECT_EQ(ImportMasterClip(empty, {}), 1);
    EXPECT_TRUE(Objects(empty, u"ClipProjectItem").empty());
    // 41 is the first free ID of a fresh document, so the call did not even use up an ID.
    EXPECT_EQ(empty.NextObjectID(), u"41");
    EXPECT_EQ(XmlUtils::CountChildElements(empty.GetRootProjectItem().items), 0u);
}
