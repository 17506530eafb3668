// The reader over the shared fixtures: what reaches the hooks against each file's JSON note.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <fstream>
#include <set>

#include "Model/AAFConstantParam.h"
#include "Model/AAFMarker.h"
#include "Model/AAFVaryingParam.h"
#include "Model/AudioHeaderCodec.h"
#include "Model/TimeConversion.h"
#include "ReaderRecorder.h"

using namespace readertest;
using boost::property_tree::ptree;

namespace {

// A macro, not a function, because GTEST_SKIP returns from the function it stands in: in a helper
// it would leave the helper and the test would go on. The caller's semicolon ends the last
// statement.
#define SKIP_WITHOUT_FIXTURES(sub)                                                                   \
    if (FixtureFiles(sub).empty())                                                                   \
        GTEST_SKIP() << "no fixtures in " << (FixturesDir() / sub);                               \
    if (!LayerReads())                                                                               \
        GTEST_SKIP() << "the AAF layer reports that reading is not implemented"

// The note lies beside the AAF file under the same name with .json. A missing or malformed note
// throws, which fails the test.
ptree Note(const fs::path& aaf)
{
    ptree pt;
    fs::path json = aaf;
    json.replace_extension(".json");
    boost::property_tree::read_json(json.string(), pt);
    return pt;
}

// An entry is either an object with a "name" or the bare name itself.
std::string Name(const ptree& entry)
{
    auto name = entry.get_optional<std::string>("name");
    return name ? *name : entry.get_value<std::string>();
}

// The items of an expected track that stand on our track: clips (or effects over clips) and
// transitions, in order.
struct ExpectedItem {
    std::string type;
    int64_t pos = 0, length = 0, cut = 0;
    int effects = 0; // nested effect groups of an "effect" item
    // Points into the note's tree, which has to outlive the item.
    const ptree* node = nullptr;
};

std::vector<ExpectedItem> ItemsOf(const ptree& track)
{
    std::vector<ExpectedItem> out;
    for (const auto& [k, item] : track.get_child("items")) {
        (void)k;
        ExpectedItem e;
        e.type = item.get<std::string>("type");
        // Fillers have no item in the model; they show there as gaps between the starts of the
        // others.
        if (e.type == "filler")
            continue;
        e.pos = item.get<int64_t>("pos");
        e.length = item.get<int64_t>("length");
        e.cut = item.get<int64_t>("cut_point", 0);
        e.node = &item;
        const ptree* p = &item;
        // Goes down through nested effects to what they are applied to: an effect over an effect
        // over a clip counts 2. A node without a type ends the walk.
        while (p->get<std::string>("type", "") == "effect") {
            ++e.effects;
            p = &p->get_child("input");
        }
        out.push_back(e);
    }
    return out;
}

// "30000/1001" gives 30000 over 1001, and a text without a slash, such as "25", gives 25 over 1.
Rational RateOf(const std::string& text)
{
    const size_t slash = text.find('/');
    return Rational{std::stoi(text.substr(0, slash)), slash == std::string::npos ? 1 : std::stoi(text.substr(slash + 1))};
}

// Compares item by item: position and length for all, the cut for transitions, effects and source
// start for clips. A failed ASSERT leaves this function but not the caller, which goes on to the
// next track.
void CheckTrack(const AAF::Track& track, const ptree& expected, const std::string& where)
{
    SCOPED_TRACE(where);
    std::vector<const AAF::TrackItem*> items(track.GetItems().begin(), track.GetItems().end());
    std::vector<ExpectedItem> want = ItemsOf(expected);
    // Ours are sorted by start with transitions first; theirs come in sequence order.
    std::stable_sort(want.begin(), want.end(), [](const ExpectedItem& a, const ExpectedItem& b) {
        // The sort is stable, so items equal in both position and kind keep the order of the note.
        if (a.pos != b.pos)
            return a.pos < b.pos;
        return a.type == "transition" && b.type != "transition";
    });
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(items.size(), want.size());
    // The note counts in the track's edit units; the model in ticks, exactly.
    Rational rate = RateOf(expected.get<std::string>("edit_rate"));
    // Has to come before the first call of ticks, which takes rate by reference and divides by it.
    SnapNTSCEditRate(rate);
    auto ticks = [&](int64_t units) {
        // The product needs 128 bits. At 10160640000 ticks for a frame of 25/1, a second has
        // 254016000000; times 1001, an int64_t would overflow after some 36000 frames, about 20
        // minutes at 30000/1001. Multiplying first and dividing last keeps rounding to one step.
        return static_cast<int64_t>(static_cast<__int128>(units) * kTicksPerSecondT * rate.denominator /
                                    rate.numerator);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(items[i]->GetStart(), ticks(want[i].pos));
        EXPECT_EQ(items[i]->GetLength(), ticks(want[i].length));
        if (want[i].type == "transition") {
            auto* t = dynamic_cast<const AAF::Transition*>(items[i]);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetCutPoint(), ticks(want[i].cut));
        } else {
            auto* c = dynamic_cast<const AAF::Clip*>(items[i]);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(static_cast<int>(c->GetEffectCount()), want[i].effects);
            // Compared for plain clips on a master mob. Through another mob the starts along the
            // chain add up, as with a subclip, and the note's number alone would not be the
            // model's.
            if (want[i].effects == 0 && want[i].node->get_optional<int64_t>("source_start") &&
                want[i].node->get<std::string>("source_class", "") == "MasterMob") {
                EXPECT_EQ(c->GetSourceStart(), ticks(want[i].node->get<int64_t>("source_start")));
            }
            // Effects: the outermost first, each with as many parameters as the note lists.
            const ptree* p = want[i].node;
            // Steps through the model's effects and the note's nested inputs together, so index 0
            // is matched with the outermost group.
            for (size_t e = 0; e < c->GetEffects().size() && p->get<std::string>("type", "") == "effect"; ++e) {
                if (auto params = p->get_child_optional("parameters")) {
                    // At least as many: the model may hold parameters that the note does not list.
                    EXPECT_EQ(c->GetEffects()[e]->GetParams().size() >= params->size(), true) << "effect " << e;
                    for (const auto& [pname, pvalue] : *params) {
                        if (auto points = pvalue.get_child_optional("points")) {
                            bool found = false;
                            // Parameters are matched by their number of control points, not by
                            // name: one varying parameter with as many points as the note gives is
                            // enough.
                            for (const AAF::Param* prm : c->GetEffects()[e]->GetParams())
                                if (auto* v = dynamic_cast<const AAF::VaryingParam*>(prm))
                                    found = found || v->GetControlPointCount() == points->size();
                            EXPECT_TRUE(found) << pname;
                        }
                    }
                }
                p = &p->get_child("input");
            }
        }
    }
}

// Checks one composition of the note against the model: tracks by kind and order, then timecode
// and markers if the note has them.
void CheckComposition(const RecordingImporter& reader, const ptree& comp)
{
    std::string name = comp.get<std::string>("name");
    SCOPED_TRACE("composition " + name);
    std::string usage = comp.get<std::string>("usage", "null");
    if (usage == "Usage_SubClip" || usage == "Usage_AdjustedClip") {
        // A clip composition reaches the add-sources hook as media, not as a composition.
        EXPECT_EQ(reader.Composition(name), nullptr);
        return;
    }
    const AAF::Composition* c = reader.Composition(name);
    ASSERT_NE(c, nullptr);
    std::vector<const ptree*> pictures, sounds;
    for (const auto& [k, track] : comp.get_child("tracks")) {
        (void)k;
        // kind_equivalent, where given, goes before kind. Whatever is not "picture" is counted as
        // sound.
        std::string kind = track.get<std::string>("kind_equivalent", track.get<std::string>("kind"));
        (kind == "picture" ? pictures : sounds).push_back(&track);
    }
    // Both counts are asserted first because the loops below index the model's tracks by the
    // note's.
    ASSERT_EQ(c->GetVideoTracks().size(), pictures.size());
    ASSERT_EQ(c->GetAudioTracks().size(), sounds.size());
    for (size_t i = 0; i < pictures.size(); ++i)
        CheckTrack(*c->GetVideoTracks()[i], *pictures[i], "video track " + std::to_string(i + 1));
    for (size_t i = 0; i < sounds.size(); ++i)
        CheckTrack(*c->GetAudioTracks()[i], *sounds[i], "audio track " + std::to_string(i + 1));
    if (auto tc = comp.get_child_optional("timecode")) {
        EXPECT_EQ(c->GetTimecodeStart(), tc->get<int64_t>("start_frames"));
        EXPECT_EQ(c->IsDropFrame(), tc->get<bool>("drop"));
    }
    if (auto markers = comp.get_child_optional("markers")) {
        // Markers are compared by index, so their order counts as well as their number.
        ASSERT_EQ(c->GetMarkers().size(), markers->size());
        size_t i = 0;
        for (const auto& [k, m] : *markers) {
            (void)k;
            // Frames of the composition's rate in the note, ticks in the model.
            EXPECT_EQ(c->GetMarkers()[i]->GetPosition(),
                      UnitsToTicks(m.get<int64_t>("position"), RateOf(comp.get<std::string>("edit_rate"))));
            EXPECT_EQ(U8(c->GetMarkers()[i]->GetComment()), m.get<std::string>("comment"));
            ++i;
        }
    }
}

// A set, so sources of the same name fall together: tests can ask whether a name arrived, not how
// often.
std::set<std::string> SourceNames(const RecordingImporter& reader)
{
    std::set<std::string> names;
    for (const AAF::Source* s : reader.AllSources())
        names.insert(U8(s->GetName()));
    return names;
}

} // namespace

// For each file, the master mobs named in the note must arrive as sources and the compositions
// must match in detail. A failed ASSERT in the loop ends the test, leaving the remaining files
// unread.
TEST(ReaderFixtures, SyntheticFilesMatchTheirNotes)
{
    SKIP_WITHOUT_FIXTURES("synthetic");
    for (const fs::path& file : FixtureFiles("synthetic")) {
        SCOPED_TRACE(file.filename().string());
        ptree note = Note(file);
        RecordingImporter reader(file);
        ASSERT_TRUE(reader.Run());
        EXPECT_GE(reader.masterResult, 0);
        EXPECT_GE(reader.compositionResult, 0);
        const ptree& expect = note.get_child("expect");
        std::set<std::string> names = SourceNames(reader);
        for (const auto& [k, m] : expect.get_child("master_mobs")) {
            (void)k;
            EXPECT_TRUE(names.count(Name(m))) << "master mob " << Name(m);
        }
        for (const auto& [k, comp] : expect.get_child("compositions")) {
            (void)k;
            CheckComposition(reader, comp);
        }
        // Every source handed over is a real one: no empty lists reach the hook.
        for (const auto& call : reader.sourceCalls)
            EXPECT_FALSE(call.empty());
    }
}

// These notes list the mobs as stored, not an expected model, so the test derives the track and
// marker counts from the slots and compares those instead of single items.
TEST(ReaderFixtures, RealFilesReadWithTheirMobs)
{
    SKIP_WITHOUT_FIXTURES("real");
    for (const fs::path& file : FixtureFiles("real")) {
        SCOPED_TRACE(file.filename().string());
        ptree note = Note(file);
        RecordingImporter reader(file);
        ASSERT_TRUE(reader.Run());
        EXPECT_GE(reader.masterResult, 0);
        EXPECT_GE(reader.compositionResult, 0);
        EXPECT_EQ(reader.log.find("Cannot read"), std::string::npos) << reader.log;
        std::set<std::string> names = SourceNames(reader);
        size_t markers = 0;
        for (const auto& [k, mob] : note.get_child("mobs")) {
            (void)k;
            std::string cls = mob.get<std::string>("class");
            std::string name = mob.get<std::string>("name", "");
            if (cls == "MasterMob") {
                // A master mob with an empty or absent name is expected under the name "Unnamed
                // Clip".
                EXPECT_TRUE(names.count(name.empty() ? "Unnamed Clip" : name)) << "master mob " << name;
            } else if (cls == "CompositionMob" && mob.get<std::string>("usage", "") == "Usage_TopLevel") {
                const AAF::Composition* c = reader.Composition(name);
                ASSERT_NE(c, nullptr) << "composition " << name;
                size_t pictureSlots = 0, soundSlots = 0;
                for (const auto& [k2, slot] : mob.get_child("slots")) {
                    (void)k2;
                    std::string dd = slot.get<std::string>("data_def", "");
                    std::string seg = slot.get<std::string>("segment.class", "");
                    if (slot.get<std::string>("class") == "EventMobSlot") {
                        // Event slots carry markers, not a track. Those on physical track 1 are
                        // added up over all top-level compositions, and the sum is compared once
                        // after the loop.
                        if (slot.get<int>("physical_track_number", 0) == 1)
                            markers += slot.get_child("segment.components").size();
                        continue;
                    }
                    // A timecode slot or one that holds nothing but a filler makes no track.
                    if (seg == "Timecode" || seg == "Filler")
                        continue;
                    if (dd == "Picture" || dd == "LegacyPicture")
                        ++pictureSlots;
                    else if (dd == "Sound" || dd == "LegacySound")
                        ++soundSlots;
                }
                EXPECT_EQ(c->GetVideoTracks().size(), pictureSlots);
                // Sound slots are an upper limit, as the reader may give fewer audio tracks. It
                // may not lose all of them: the next check allows an empty list only when there
                // was no sound slot.
                EXPECT_LE(c->GetAudioTracks().size(), soundSlots);
                EXPECT_EQ(c->GetAudioTracks().empty(), soundSlots == 0);
            }
        }
        size_t got = 0;
        for (const AAF::Composition* c : reader.GetCompositions())
            got += c->GetMarkers().size();
        EXPECT_EQ(got, markers);
    }
}

TEST(ReaderFixtures, DamagedFilesAsTheirNotesSay)
{
    SKIP_WITHOUT_FIXTURES("damaged");
    for (const fs::path& file : FixtureFiles("damaged")) {
        SCOPED_TRACE(file.filename().string());
        ptree note = Note(file);
        // "error" means that the file must be refused with nothing passed on, "success" that it is
        // read around the damage; any other value asks only that the import returns.
        std::string expected = note.get<std::string>("import");
        RecordingImporter reader(file);
        bool opened = reader.Run();
        if (expected == "error") {
            // Refusing is more than a false result: the master result is negative as well, and
            // neither sources nor compositions may have been handed over before the failure.
            EXPECT_FALSE(opened);
            EXPECT_LT(reader.masterResult, 0);
            EXPECT_TRUE(reader.sourceCalls.empty());
            EXPECT_TRUE(reader.GetCompositions().empty());
        } else if (expected == "success") {
            ASSERT_TRUE(opened);
            EXPECT_GE(reader.masterResult, 0);
            for (const auto& [k, comp] : note.get_child("expect.compositions")) {
                (void)k;
                const AAF::Composition* c = reader.Composition(comp.get<std::string>("name"));
                ASSERT_NE(c, nullptr);
                // The clip whose mob is missing leaves a gap of its length: the others keep their places.
                ASSERT_EQ(c->GetVideoTracks().size(), 1u);
                auto clips = Clips(*c->GetVideoTracks()[0]);
                ASSERT_EQ(clips.size(), 2u);
                EXPECT_EQ(clips[0]->GetStart(), 0);
                const Rational rate = RateOf(comp.get<std::string>("edit_rate"));
                // The second clip found keeps its place at 100 with 50 units of length, so the
                // track ends at 150. Had the missing clip been dropped without a gap, it would
                // start earlier.
                EXPECT_EQ(clips[1]->GetStart(), UnitsToTicks(100, rate));
                EXPECT_EQ(clips[1]->GetLength(), UnitsToTicks(50, rate));
                EXPECT_EQ(c->GetVideoTracks()[0]->GetEndPosition(), UnitsToTicks(150, rate));
            }
            // The gap must not go unmentioned: the log has to say that a clip's media was not
            // found.
            EXPECT_NE(reader.log.find("Cannot find the media of clip"), std::string::npos);
        } else {
            // Readable with broken edit structure: read or refused, never a crash.
            SUCCEED();
        }
    }
}

namespace {

std::vector<uint8_t> ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The essence bytes of the file's one EssenceData object.
std::vector<uint8_t> EssenceOf(const fs::path& aaf)
{
    using namespace aafstore;
    // Reads through the layer itself, without the importer, so the extracted file is compared with
    // an independent reading. On failure the vector is empty, which the caller must check.
    std::vector<uint8_t> bytes;
    Ptr<IAAFFile> file;
    if (AAFFileOpenExistingRead(U16(aaf.string()).c_str(), 0, &file) < 0)
        return bytes;
    Ptr<IAAFHeader> header;
    Ptr<IEnumAAFEssenceData> all;
    Ptr<IAAFEssenceData> data;
    // Each call needs the pointer that the one before filled in; the chain stops at the first
    // failure.
    if (file->GetHeader(&header) >= 0 && header->EnumEssenceData(&all) >= 0 && all->NextOne(&data) >= 0) {
        aafLength_t size = 0;
        data->GetSize(&size);
        bytes.resize(static_cast<size_t>(size));
        aafUInt32 got = 0;
        data->SetPosition(0);
        data->Read(static_cast<aafUInt32>(bytes.size()), bytes.data(), &got);
        // Cut to what was really read, so no zeros from the first resize pass for essence.
        bytes.resize(got);
    }
    file->Close();
    return bytes;
}

} // namespace

TEST(ReaderFixtures, EmbeddedAudioExtractsTheEssence)
{
    SKIP_WITHOUT_FIXTURES("synthetic");
    struct Case {
        const char* sub;
        const char* file;
    } cases[] = {{"synthetic", "i_embedded_pcm.aaf"}, {"real", "PT_PCM_Internal.aaf"}};
    for (const auto& c : cases) {
        fs::path aaf = FixturesDir() / c.sub / c.file;
        // The skip above looks at the synthetic folder alone, so a case whose file is not there is
        // passed over here.
        if (!fs::exists(aaf))
            continue;
        SCOPED_TRACE(c.file);
        TempDir dir;
        fs::path out = dir.path / "extracted.wav";
        RecordingImporter reader(aaf);
        // Answers and save path must be in place before Run, since the questions come up during
        // the import.
        reader.questions.answers = {true, true};
        reader.questions.savePaths = {U16(out.string())};
        ASSERT_TRUE(reader.Run());
        ASSERT_TRUE(fs::exists(out)) << reader.log;
        std::vector<uint8_t> wav = ReadAll(out);
        uint16_t bits = 0, channels = 0;
        uint32_t rate = 0, size = 0;
        uint64_t offset = 0;
        bool ext = false;
        ASSERT_EQ(ParseWAVEHeader(wav.data(), wav.size(), bits, channels, rate, offset, size, ext), 0);
        std::vector<uint8_t> essence = EssenceOf(aaf);
        ASSERT_FALSE(essence.empty());
        // Equal sizes, and data that reaches exactly to the end of the file, are asserted first:
        // std::equal below takes its length from essence and does not check the end of wav.
        ASSERT_EQ(size, essence.size());
        ASSERT_EQ(offset + size, wav.size());
        EXPECT_TRUE(std::equal(essence.begin(), essence.end(), wav.begin() + static_cast<long>(offset)));
        // The source that reached the hook plays the extracted file.
        bool found = false;
        // Extracting is not enough: at least one source must have the new file as its media path.
        for (const AAF::Source* s : reader.AllSources())
            found = found || U8(s->GetMediaPath()) == out.string();
        EXPECT_TRUE(found);
    }
}

TEST(ReaderFixtures, MissingMediaFoundBesideTheFileIsRelinkedOnYes)
{
    SKIP_WITHOUT_FIXTURES("real");
    fs::path aaf = FixturesDir() / "real" / "PT_WAV_External_same_directory.aaf";
    fs::path wav = FixturesDir() / "real" / "PT_WAV_ExtehcrfPFTBxvdzJCBB.wav";
    if (!fs::exists(aaf) || !fs::exists(wav))
        GTEST_SKIP() << "no fixture " << aaf;
    // A new importer for each answer, so nothing from the first import can reach the second.
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "yes" : "no");
        RecordingImporter reader(aaf);
        reader.questions.answers = {yes};
        ASSERT_TRUE(reader.Run());
        ASSERT_EQ(reader.questions.asked.size(), 1u); // one question for the whole import
        bool relinked = false;
        for (const AAF::Source* s : reader.AllSources())
            relinked = relinked || fs::path(U8(s->GetMediaPath())) == wav;
        // Holds both ways: after a yes some source must point to the file that was found, after a
        // no none may.
        EXPECT_EQ(relinked, yes);
    }
}
