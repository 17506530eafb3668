// The host importer on fixtures, run directly: composition order, ids and clip times.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "Core/ConversionLog.h"
#include "Import/Run/TessAAFImporter.h"
#include "Model/AAFConstantParam.h"
#include "Model/TessAAFFootage.h"
#include "Model/TessAAFTransition.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TimeConversion.h"
#include "support/ImportTestSupport.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using namespace TessAAFImport;

namespace {

using testsupport::U16;
using ImportTest::ModulePath;
const fs::path kReal = fs::path(TESS_SHARED_FIXTURES) / "aaf/real";
const fs::path kSynthetic = fs::path(TESS_SHARED_FIXTURES) / "aaf/synthetic";

// Reads the file through the importer as the import run does, up to the sequences.
std::unique_ptr<Importer> Read(const fs::path& aaf)
{
    // The calls follow the order the reader needs: open, master mobs, compositions, then the
    // pending sequences. The EXPECT checks do not stop the function, so an importer comes back
    // even when the file fails to open, and the callers have to assert on what they take from it.
    auto importer = std::make_unique<Importer>(ModulePath(), U16(aaf.string()));
    EXPECT_TRUE(importer->OpenFile());
    // A negative result means failure. Zero is accepted here, and it is also what the pass gives
    // after a cancel.
    EXPECT_GE(importer->ReadMasterMobs(), 0);
    importer->ReadCompositions();
    importer->ImportPendingCompositions();
    importer->CloseFile();
    return importer;
}

} // namespace

// Checks that positions given in audio samples survive in a composition shown at a picture rate.
// At 24/1 a frame is 2000 samples, so 200000 is exactly frame 100, but 659321 lies between frames
// 329 and 330. Rounding to frames anywhere on the way would shift that last clip.
TEST(Importer, AudioRateCompositionKeepsClipTimes)
{
    const fs::path file = kReal / "DR_Stereo_Clip_Positioning.aaf";
    if (!fs::exists(file))
        GTEST_SKIP() << "no fixtures";
    auto importer = Read(file);
    ASSERT_EQ(importer->GetCompositions().size(), 1u);
    auto* c = dynamic_cast<TessAAF::Composition*>(importer->GetCompositions()[0]);
    ASSERT_NE(c, nullptr);
    ASSERT_FALSE(c->GetAudioTracks().empty());
    // The audio slot's clips start at these samples (48000/1); their times must match.
    const int64_t samples[] = {0, 200000, 432000, 659321};
    std::vector<int64_t> ticks;
    // Only layers are collected. Other kinds of track item on the same track are passed over, so
    // the indexes in ticks match those in samples.
    for (const AAF::TrackItem* item : c->GetAudioTracks()[0]->GetItems())
        if (dynamic_cast<const TessAAF::Layer*>(item))
            ticks.push_back(item->GetStart());
    // This has to stop the test, because the loop below indexes four entries.
    ASSERT_EQ(ticks.size(), 4u);
    // The composition shows its picture slot's frames (24/1); positions are exact ticks.
    EXPECT_EQ(c->GetEditRate(), (Rational{24, 1}));
    // One sample at 48000/1 is 5292000 ticks, so the clip at sample 659321 must start at tick
    // 3489126732000. The comparison is between integers and allows no tolerance.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(ticks[i], samples[i] * 5292000) << "clip " << i;
    // The sequence is as long as its material: 754000 samples.
    EXPECT_EQ(c->GetDurationTicks(), 754000LL * 5292000);
}

TEST(Importer, CompositionIdsAndNestedSequencesFirst)
{
    const fs::path file = kSynthetic / "f_nested_composition.aaf";
    if (!fs::exists(file))
        GTEST_SKIP() << "no fixtures";
    auto importer = Read(file);
    const auto& compositions = importer->GetCompositions();
    ASSERT_GE(compositions.size(), 2u);
    // The id is the decimal text of the position in the list, so the first composition is "0" and
    // the second is "1".
    for (size_t i = 0; i < compositions.size(); ++i)
        EXPECT_EQ(compositions[i]->GetID(), U16(std::to_string(i)));
    // Every nested clip found its sequence: the sequence map holds each composition.
    for (const AAF::Composition* c : compositions)
        EXPECT_NE(importer->FindSequence(c->GetMobID()), nullptr) << kvocore::utility::UTF16ToUTF8(c->GetName());
}

TEST(Importer, NestedSequenceHandedOverAfterItsUserIsStillFound)
{
    // The outer composition reaches the importer first; its clip plays the inner one.
    Importer importer(ModulePath(), u"unused.aaf");
    // The value-initialised ids are all zero, and one differing field in each is enough to tell
    // the two sequences apart.
    MobID innerID{}, outerID{};
    innerID.material.Data1 = 1;
    outerID.material.Data1 = 2;
    // The factory returns a smart pointer to the base type. Releasing and casting it gives the
    // test a pointer to the concrete class, which it still reads after the import has run.
    auto makeComposition = [&](const char16_t* name, const MobID& id) {
        auto* c = static_cast<TessAAF::Composition*>(importer.NewComposition().release());
        c->SetName(name);
        c->SetMobID(id);
        c->SetEditRate(Rational{25, 1});
        // Lengths in the model are ticks, so 100 is far less than one frame at 25/1. This test is
        // about identity, not timing, and needs only lengths that agree with each other.
        c->SetLength(100);
        return c;
    };
    TessAAF::Composition* outer = makeComposition(u"Outer", outerID);
    auto* track = static_cast<TessAAF::Track*>(importer.NewTrack().release());
    auto* nested = static_cast<TessAAF::Layer*>(importer.NewClip().release());
    nested->SetNestedSequence(true);
    // This mob id is the only tie between the clip and the inner composition. It is set before
    // that composition exists.
    nested->SetSourceMobID(innerID);
    nested->SetLength(100);
    nested->SetSourceLength(100);
    // The track takes ownership here. The raw pointer stays usable for the checks below because
    // the track is handed on with the outer composition.
    track->AddItem(std::unique_ptr<AAF::TrackItem>(nested));
    outer->AddVideoTrack(std::unique_ptr<AAF::Track>(track));
    TessAAF::Composition* inner = makeComposition(u"Inner", innerID);
    // The order of these two calls is the point of the test. When the outer composition is handed
    // over, the importer has not yet seen the sequence that its clip plays, so the link can be
    // made only once both are known.
    importer.AddComposition(outer);
    importer.AddComposition(inner);
    importer.ImportPendingCompositions();

    // Ids follow the order in which the compositions were handed over, whatever order the nesting
    // requires.
    EXPECT_EQ(outer->GetID(), u"0");
    EXPECT_EQ(inner->GetID(), u"1");
    ASSERT_NE(importer.FindSequence(innerID), nullptr);
    // An empty id means that no object was written for the clip. A set id is then followed to its
    // element below, which shows that the id names something really in the document.
    EXPECT_FALSE(nested->GetObjectID().empty()) << "the nested clip got no track item";
    XmlUtils::Element* item = importer.FindObjectElement(nested->GetObjectID());
    ASSERT_NE(item, nullptr);
    EXPECT_NE(XmlUtils::FindChild(XmlUtils::FindChild(item, u"ClipTrackItem"), u"TrackItem"), nullptr);
}

namespace {

constexpr AUID kSMPTEVideoWipe{0x0c3bea44, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kWipeNumber{0xe4962323, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};

// Looks only at the direct children of the root, where the project keeps its objects side by side
// and refers to them by id. The result is in document order, which the checks on the first and
// second element rely on.
std::vector<XmlUtils::Element*> Objects(Importer& importer, const char16_t* name)
{
    std::vector<XmlUtils::Element*> out;
    for (auto* e = importer.GetRootElement()->getFirstElementChild(); e; e = e->getNextElementSibling())
        if (XmlUtils::HasName(e, name))
            out.push_back(e);
    return out;
}

} // namespace

// Builds a sequence by hand in which one source supplies picture and sound. The video track has
// clips at frames 0 to 100 and 90 to 200 with a wipe between them; the audio track has one clip at
// 0 to 100 and a fade at 150. The checks cover the log lines, the transition written in place of
// the wipe, the link and the references between clips and transition.
TEST(Importer, SequenceWithLinkedClipsAndUnsupportedTransitions)
{
    // The log is shared by the whole process, so lines from an earlier test would otherwise be
    // searched below.
    TessAAF::ClearConversionLog();
    Importer importer(ModulePath(), u"unused.aaf");
    MobID media{};
    media.material.Data1 = 42;
    auto* source = static_cast<TessAAF::Footage*>(importer.NewSource().release());
    source->SetName(u"Take");
    source->SetMediaPath(u"/media/take.mov");
    source->SetHasVideo(true);
    source->SetHasAudio(true);
    source->SetChannelCount(1);
    source->AddChannelID(0);
    source->SetFrameRate(Rational{25, 1});
    source->SetLength(500);
    source->SetMediaLength(500);
    // The same mob id is set on every clip made by the layer helper, and that is how the clips are
    // matched to this source.
    source->AddSourceMobID(media);
    importer.AddSources({source});

    auto* c = static_cast<TessAAF::Composition*>(importer.NewComposition().release());
    c->SetName(u"Cut");
    c->SetEditRate(Rational{25, 1});
    // The model counts in ticks; the times below are frames at 25/1.
    auto f = [](int64_t frames) { return UnitsToTicks(frames, Rational{25, 1}); };
    c->SetLength(f(200));
    auto layer = [&](int64_t start, int64_t length) {
        auto* l = static_cast<TessAAF::Layer*>(importer.NewClip().release());
        l->SetMediaMobID(media);
        l->SetSourceMobID(media);
        l->SetStart(f(start));
        l->SetLength(f(length));
        l->SetSourceLength(f(length));
        return l;
    };
    auto* video = static_cast<TessAAF::Track*>(importer.NewTrack().release());
    video->AddItem(std::unique_ptr<AAF::TrackItem>(layer(0, 100)));
    auto* wipe = static_cast<TessAAF::Transition*>(importer.NewTransition().release());
    wipe->SetID(kSMPTEVideoWipe);
    wipe->SetName(u"Odd Wipe");
    auto* number = new AAF::ConstantParam();
    number->SetParameterDefID(kWipeNumber);
    const int32_t three = 3;
    // The value is passed as raw bytes in the machine's own byte order, and 4 is the size of the
    // int32_t.
    number->SetValue(reinterpret_cast<const uint8_t*>(&three), 4);
    wipe->AddParam(number);
    // The wipe starts at 90 and its cut point lies 10 frames in, so the cut falls at frame 100,
    // where the first clip ends. The second clip starts at 90, together with the wipe.
    wipe->SetStart(f(90));
    wipe->SetLength(f(20));
    wipe->SetCutPoint(f(10));
    video->AddItem(std::unique_ptr<AAF::TrackItem>(wipe));
    video->AddItem(std::unique_ptr<AAF::TrackItem>(layer(90, 110)));
    c->AddVideoTrack(std::unique_ptr<AAF::Track>(video));
    auto* audio = static_cast<TessAAF::Track*>(importer.NewTrack().release());
    audio->AddItem(std::unique_ptr<AAF::TrackItem>(layer(0, 100)));
    // The audio clip ends at frame 100, so this fade at 150 has no clip on either side.
    auto* fade = static_cast<TessAAF::Transition*>(importer.NewTransition().release());
    fade->SetName(u"Fade");
    fade->SetStart(f(150));
    fade->SetLength(f(10));
    audio->AddItem(std::unique_ptr<AAF::TrackItem>(fade));
    c->AddAudioTrack(std::unique_ptr<AAF::Track>(audio));
    importer.AddComposition(c);
    importer.ImportPendingCompositions();

    const std::string log = kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog());
    // Track numbers in the log count from 1, and the position is in frames of the sequence, not
    // ticks. The search text stops after the number, so the rest of the line is left open.
    EXPECT_NE(log.find("Cannot import video transition \"Odd Wipe\" (Sequence: \"Cut\", Video Track: 1, Position: 90"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Cannot import audio transition \"Fade\" (Sequence: \"Cut\", Audio Track: 1, Position: 150"),
              std::string::npos)
        << log;
    TessAAF::ClearConversionLog();

    EXPECT_EQ(Objects(importer, u"VideoClipTrackItem").size(), 2u);
    EXPECT_EQ(Objects(importer, u"AudioClipTrackItem").size(), 1u);
    // The wipe is reported as not importable but is not dropped: one video transition is still
    // written, and its match name below is that of a cross dissolve.
    ASSERT_EQ(Objects(importer, u"VideoTransitionTrackItem").size(), 1u);
    Text match;
    XmlUtils::GetChildText(XmlUtils::FindChild(Objects(importer, u"VideoTransitionTrackItem")[0], u"TransitionTrackItem"),
                           u"MatchName", match);
    EXPECT_EQ(match, u"QRVX Cross Dissolve");

    // The picture and the sound of the first cut move together: video first at equal start.
    const auto links = Objects(importer, u"Link");
    // The second video clip starts at frame 90 and no audio clip starts there, so it must not
    // produce a link of its own.
    ASSERT_EQ(links.size(), 1u);
    std::vector<Text> members;
    XmlUtils::CollectReferences(
        XmlUtils::FindChild(XmlUtils::FindChild(links[0], u"TrackItemGroup"), u"TrackItems"), members);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(XmlUtils::HasName(importer.FindObjectElement(members[0]), u"VideoClipTrackItem"));
    EXPECT_TRUE(XmlUtils::HasName(importer.FindObjectElement(members[1]), u"AudioClipTrackItem"));

    // The clips beside the transition were trimmed by it and refer to it.
    const auto items = Objects(importer, u"VideoClipTrackItem");
    // The first clip must name this transition at its tail and the second at its head. Both
    // references have to lead to the same object.
    const Text transitionID = XmlUtils::ToText(Objects(importer, u"VideoTransitionTrackItem")[0]->getAttribute(u"ObjectID"));
    Text tail, head;
    XmlUtils::GetAttribute(XmlUtils::FindChild(XmlUtils::FindChild(items[0], u"ClipTrackItem"), u"TailTransition"),
                           u"ObjectRef", tail);
    XmlUtils::GetAttribute(XmlUtils::FindChild(XmlUtils::FindChild(items[1], u"ClipTrackItem"), u"HeadTransition"),
                           u"ObjectRef", head);
    EXPECT_EQ(tail, transitionID);
    EXPECT_EQ(head, transitionID);
}

namespace {

// The importer with its master clips written in line, as before the pass had a helper.
class InLineImporter : public Importer {
public:
    using Importer::Importer;
    // Everything else is inherited, so a difference from the plain importer can come only from
    // where the master clips are written.
    bool AddSourcesMayRunApart() const override { return false; }
};

// The project the importer writes from a file, with its fresh GUIDs masked, and the log.
template <class T> std::pair<std::string, std::string> Project(const fs::path& aaf, const fs::path& out)
{
    // The log is global, so it is cleared for the returned text to hold the lines of this import
    // alone. For the same reason two imports must not run at the same time.
    TessAAF::ClearConversionLog();
    T importer(ModulePath(), U16(aaf.string()));
    // A file that fails to open is not an error here. The steps below still run and write a
    // project, so failing fixtures are compared as well.
    if (importer.OpenFile() && importer.ReadMasterMobs() >= 0)
        importer.ReadCompositions();
    // The file is closed before the pending compositions are imported, while Read closes it
    // afterwards. The import must therefore work from the model already read.
    importer.CloseFile();
    importer.ImportPendingCompositions();
    EXPECT_TRUE(XmlUtils::WriteFile(importer.GetDocument(), U16(out.string())));
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the GUIDs are masked, since they are new on each run. ObjectIDs stay in the text, so a
    // change in numbering still shows up as a difference.
    static const std::regex guid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
    return {std::regex_replace(text, guid, "GUID"), kvocore::utility::UTF16ToUTF8(TessAAF::ConversionLog())};
}

} // namespace

// The importer with the tracks of every composition built on threads of their own, however small.
class TracksApartImporter : public Importer {
public:
    // The thread count is set in the constructor, before anything is read, so that Project can use
    // this class like any other importer.
    TracksApartImporter(const Text& module, const Text& aaf) : Importer(module, aaf) { SetTrackThreads(3); }
};

class TracksInLineImporter : public Importer {
public:
    TracksInLineImporter(const Text& module, const Text& aaf) : Importer(module, aaf) { SetTrackThreads(1); }
};

// Every fixture imported by two importers gives the same project and the same log.
template <class A, class B>
void ExpectSameImports(const char* dirName)
{
    const fs::path dir = ImportTest::MakeTempDir(dirName);
    size_t files = 0;
    for (const fs::path& folder : {kReal, kSynthetic}) {
        // With an error code, a missing folder gives an empty range instead of an exception, and
        // the test then ends as skipped.
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(folder, ec)) {
            if (entry.path().extension() != ".aaf")
                continue;
            SCOPED_TRACE(entry.path().filename().string());
            const auto a = Project<A>(entry.path(), dir / "a.xml");
            const auto b = Project<B>(entry.path(), dir / "b.xml");
            // Comparing with == keeps a failure from printing two whole projects. The logs are
            // short enough to be shown in full by EXPECT_EQ.
            EXPECT_TRUE(a.first == b.first) << "the projects differ";
            EXPECT_EQ(a.second, b.second);
            ++files;
        }
    }
    fs::remove_all(dir);
    if (!files)
        GTEST_SKIP() << "no fixtures";
}

// Objects, ObjectIDs, references, child clips, links and log lines come out as built in line.
TEST(Importer, TracksBuiltApartAsInLine)
{
    ExpectSameImports<TracksApartImporter, TracksInLineImporter>("tracks");
}

TEST(Importer, MasterClipsWrittenOnTheHelperAsInLine)
{
    ExpectSameImports<Importer, InLineImporter>("apart");
}

TEST(Importer, CancelDuringTheMasterMobPassStopsAtAMob)
{
    const fs::path file = kReal / "PT_Fades.aaf";
    if (!fs::exists(file))
        GTEST_SKIP() << "no fixtures";
    // The cancel is raised from another thread before the 20th mob, while the helper writes the
    // master clips of the earlier ones.
    auto read = [&](Importer& importer, size_t& clips) {
        std::atomic<int> asked{0};
        std::atomic<bool> cancel{false};
        // The check holds references to asked and cancel, which end with this lambda. The importer
        // must not ask again after it returns.
        importer.SetCancelCheck([&] {
            if (++asked == 20)
                std::thread([&] { cancel = true; }).join();
            return cancel.load();
        });
        ASSERT_TRUE(importer.OpenFile());
        // A cancelled pass reports 0, not a negative failure.
        EXPECT_EQ(importer.ReadMasterMobs(), 0);
        importer.CloseFile();
        // Exactly 20 questions show that the pass stopped at once, and that the helper does not
        // ask the check itself.
        EXPECT_EQ(asked.load(), 20);
        clips = Objects(importer, u"MasterClip").size();
    };
    Importer apart(ModulePath(), U16(file.string()));
    InLineImporter inLine(ModulePath(), U16(file.string()));
    size_t apartClips = 0, inLineClips = 0;
    read(apart, apartClips);
    read(inLine, inLineClips);
    EXPECT_EQ(apartClips, inLineClips);
    EXPECT_GT(apartClips, 0u);
    // The complete import gives the upper bound. Fewer clips than that, but more than none, shows
    // that the cancel took effect in the middle of the pass.
    EXPECT_LT(apartClips, Objects(*Read(file), u"MasterClip").size());
    // The master clips written are those of the first mobs, numbered in their order.
    const auto ids = [](Importer& importer) {
        // Each entry joins the id and the name, so equal lists mean the same clips, in the same
        // order, with the same numbers.
        std::vector<std::string> out;
        for (XmlUtils::Element* clip : Objects(importer, u"MasterClip")) {
            Text name;
            XmlUtils::GetChildText(clip, u"Name", name);
            out.push_back(kvocore::utility::UTF16ToUTF8(clip->getAttribute(u"ObjectID") + u" " + name));
        }
        return out;
    };
    EXPECT_EQ(ids(apart), ids(inLine));
}
