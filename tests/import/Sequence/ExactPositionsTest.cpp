// Compositions at many rates written through the AAF layer and imported whole: every clip,
// transition, head and tail link, in and out point and gain keyframe of the project lands on the
// ticks that its slot's edit units give, computed here exactly (units x T x den / num).
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Import/Run/TessAAFImporter.h"
#include "Model/KeyframeList.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTransition.h"
#include "support/ImportTestSupport.h"
#include "reader/ReaderFileBuilder.h"
#include "reader/ReaderRecorder.h"
#include "support/XmlReadBack.h"

namespace fs = std::filesystem;
using namespace readertest;
using XmlReadBack::Attr;
using XmlReadBack::Child;
using XmlReadBack::TextAt;

namespace {

// Ticks in one second. One frame at 25 is 10160640000 of them and one sample at 48000 is 5292000,
// both whole.
constexpr int64_t T = 254016000000LL;

// One component of a slot's sequence, in the slot's edit units.
struct Item {
    // Every length and position below counts units of the slot's own rate, so the same number
    // means frames in a picture slot and may mean samples in a sound slot.
    enum Kind { Clip, Filler, Transition, Nested } kind;
    int64_t length = 0;
    int64_t at = 0;                   // a clip's source start, a transition's cut point
    std::vector<aafRational_t> gain;  // control point times of a gain curve over the clip
    uint8_t nested = 0;               // the composition a nested clip plays
};
// Shorthands that keep the case table readable. Mind the argument order: N takes the composition's
// ID first, while the others start with the length, and the second number of X is a cut point and
// not a source start.
Item C(int64_t length, int64_t sourceStart = 0) { return {Item::Clip, length, sourceStart, {}, 0}; }
Item F(int64_t length) { return {Item::Filler, length, 0, {}, 0}; }
Item X(int64_t length, int64_t cut) { return {Item::Transition, length, cut, {}, 0}; }
Item G(int64_t length, std::vector<aafRational_t> points) { return {Item::Clip, length, 0, std::move(points), 0}; }
Item N(uint8_t composition, int64_t length, int64_t sourceStart) { return {Item::Nested, length, sourceStart, {}, composition}; }

struct Slot {
    bool picture;
    // Independent of the composition's rate: a sound slot at 48000 can sit beside a picture slot
    // at 25, and each is converted to ticks by its own rate.
    aafRational_t rate;
    std::vector<Item> items;
};

struct Comp {
    // Serves as the mob's ID in the file and is what a nested item names to play this composition.
    uint8_t id;
    std::u16string name;
    aafRational_t rate; // of its timecode slot
    // The whole number that the timecode counts in, next to the exact rate above: 30 for
    // 30000/1001 and 24 for 24000/1001.
    aafUInt16 fps;
    bool drop;
    std::vector<Slot> slots;
};

struct Case {
    const char* label;
    std::vector<Comp> comps;
    // The rate of the first composition in comps, even when a later one differs. In the nested
    // case this is the inner composition's 24000/1001, not the 25 of the one that uses it.
    Rational projectRate;
};

// units at the rate as ticks; every rate here divides T, so the value is whole.
int64_t Ticks(int64_t units, aafRational_t rate)
{
    // Multiplied out in 128 bits before the one division. With a denominator of 1001, a 64-bit
    // product would overflow from about 36,000 units. For example, 1919 samples at 48000 are
    // 10155348000 ticks, 5292000 short of a frame at 25.
    const __int128 n = static_cast<__int128>(units) * T * rate.denominator;
    // A remainder would mean that the expected value itself had been rounded, so a new case has to
    // use units and rates that come out whole.
    EXPECT_EQ(n % rate.numerator, 0) << units << " at " << rate.numerator << "/" << rate.denominator;
    return static_cast<int64_t>(n / rate.numerator);
}
std::string Text(int64_t ticks) { return std::to_string(ticks); }

// What a slot must give: its clips after trimming by their transitions and its transitions, in
// edit units, from the AAF sequence rules (transitions overlap the items on both sides).
struct Want {
    bool transition;
    int64_t start, length, sourceStart, cut;
    std::vector<int64_t> keyframes; // in ticks
    bool head = false, tail = false;
};

// Works in two passes: the first places the items along the slot, the second trims picture clips
// by the transitions next to them. Nothing here comes from the importer, so the expectation is
// independent of the code under test.
std::vector<Want> Expected(const Slot& slot)
{
    std::vector<Want> out;
    int64_t cursor = 0;
    for (const Item& item : slot.items) {
        switch (item.kind) {
        case Item::Filler:
            // A filler only moves the cursor and leaves no entry, so gaps show up purely as later
            // start positions.
            cursor += item.length;
            break;
        case Item::Transition:
            // The transition starts back inside the item before it, and the cursor stays there, so
            // the next item overlaps it as well. In 48, X(12, 3), 60 the transition and the second
            // clip both start at 36.
            cursor -= item.length;
            out.push_back({true, cursor, item.length, 0, item.at, {}});
            break;
        case Item::Clip:
        case Item::Nested: {
            Want w{false, cursor, item.length, item.at, 0, {}};
            // A keyframe at time t of the clip: its source start plus t of its length, in ticks.
            for (aafRational_t t : item.gain) {
                // Source start and fraction are brought over one denominator, so the only division
                // is the final one. The point 12345/22050 of a 22050-unit clip at 44100 gives
                // 12345 x 5760000 = 71107200000 ticks, through a product too large for 64 bits.
                const __int128 n = (static_cast<__int128>(item.at) * t.denominator + item.length * t.numerator) * T *
                                   slot.rate.denominator;
                const __int128 d = static_cast<__int128>(t.denominator) * slot.rate.numerator;
                EXPECT_EQ(n % d, 0);
                w.keyframes.push_back(static_cast<int64_t>(n / d));
            }
            out.push_back(w);
            cursor += item.length;
            break;
        }
        }
    }
    // A picture clip beside a transition plays from its cut point on one side, up to it on the other.
    for (size_t i = 0; slot.picture && i < out.size(); ++i) {
        if (out[i].transition)
            continue;
        if (i > 0 && out[i - 1].transition) {
            // The clip now starts at the cut. Start and source move forward together and the
            // length shrinks by the same amount, so the end stays in place. The 60-unit clip from
            // source 200 at 36, with the cut at 3, becomes 57 units from 203 at 39.
            out[i].start += out[i - 1].cut;
            out[i].sourceStart += out[i - 1].cut;
            out[i].length -= out[i - 1].cut;
            out[i].head = true;
        }
        if (i + 1 < out.size() && out[i + 1].transition) {
            // Removes the part of the transition that lies after its cut. For X(12, 3) that is 9
            // units, so the 48-unit clip ends at 39, exactly where the next one begins. A clip
            // between two transitions goes through both trims.
            out[i].length -= out[i + 1].length - out[i + 1].cut;
            out[i].tail = true;
        }
    }
    return out;
}

// Holds a temporary directory for the test, writes a case to an AAF file in it, and compares the
// imported project with what Expected gives for each slot.
class ExactPositions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The files can only be built and read back through a working AAF layer, so without one
        // the test is skipped and not failed.
        if (!LayerReads())
            GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
        dir = ImportTest::MakeTempDir("exact-positions");
    }
    void TearDown() override
    {
        // TearDown also runs after a skip, when dir is still empty. The error code overload keeps
        // a failed removal from throwing.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The file of a case: one master mob with a picture and a sound slot, the compositions.
    fs::path Write(const Case& c)
    {
        const fs::path path = dir / "positions.aaf";
        // All cases share one file name, so the file of the previous case has to go before the
        // next is built.
        fs::remove(path);
        FileBuilder b(U16(path.string()));
        // The media paths lead nowhere: positions come from the AAF structure alone, and no media
        // has to be opened.
        const aafMobID_t picture = b.FileMob(100, kAAFDataDef_Picture, u"/nonexistent/take.mov");
        const aafMobID_t sound = b.FileMob(101, kAAFDataDef_Sound, u"/nonexistent/take.wav");
        SlotSpec v, a;
        v.slotID = 1;
        v.dataDef = kAAFDataDef_Picture;
        v.target = picture;
        // Far longer than any source range in the cases, so no clip runs past the end of its
        // media.
        v.length = 100000000;
        a.slotID = 2;
        a.target = sound;
        a.length = 100000000;
        // Slot 1 of the master mob is the picture and slot 2 the sound. The clips below choose
        // their source slot by these numbers.
        const aafMobID_t master = b.MasterMob(10, u"Take", {v, a});
        for (const Comp& comp : c.comps) {
            auto mob = b.Composition(comp.id, comp.name);
            // The timecode takes slot 1, so the first slot of a composition gets 2. Nested clips
            // rely on this: they refer to slot 2 of the composition they play.
            aafSlotID_t id = 1;
            auto tc = b.Make<IAAFTimecode>(kAAFClassID_Timecode);
            aafTimecode_t record{0, comp.drop ? kAAFTcDrop : kAAFTcNonDrop, comp.fps};
            EXPECT_EQ(tc->Initialize(100000, &record), AAFRESULT_SUCCESS);
            b.AddSlot(mob.get(), id++, FileBuilder::Seg(tc), comp.rate);
            for (const Slot& slot : comp.slots) {
                const aafUID_t& kind = slot.picture ? kAAFDataDef_Picture : kAAFDataDef_Sound;
                std::vector<Ptr<IAAFComponent>> components;
                for (const Item& item : slot.items) {
                    if (item.kind == Item::Filler) {
                        components.push_back(FileBuilder::Comp(b.Filler(kind, item.length)));
                    } else if (item.kind == Item::Transition) {
                        components.push_back(FileBuilder::Comp(b.Transition(kind, item.length, item.at)));
                    } else if (item.kind == Item::Nested) {
                        components.push_back(
                            FileBuilder::Comp(b.Clip(kind, item.length, FileBuilder::ID(item.nested), 2, item.at)));
                    } else {
                        // The source start is given in the units of the slot that uses the clip,
                        // not in those of the master mob's slot.
                        Ptr<IAAFSegment> clip =
                            FileBuilder::Seg(b.Clip(kind, item.length, master, slot.picture ? 1 : 2, item.at));
                        // A clip with gain points is wrapped in an effect group of the same
                        // length, so the component still takes up the same stretch of the
                        // sequence.
                        if (!item.gain.empty())
                            clip = GainGroup(b, item.length, clip, item.gain);
                        components.push_back(clip.As<IAAFComponent>());
                    }
                }
                b.AddSlot(mob.get(), id++, FileBuilder::Seg(b.Sequence(kind, components)), slot.rate);
            }
            // Added once all its slots are in place. Compositions go in by table order, which puts
            // the inner one ahead of the one that nests it.
            EXPECT_EQ(b.header->AddMob(mob.get()), AAFRESULT_SUCCESS);
        }
        b.Save();
        return path;
    }

    // A Mono Audio Gain group whose amplitude falls from 1 to 0 through the points.
    Ptr<IAAFSegment> GainGroup(FileBuilder& b, aafLength_t length, const Ptr<IAAFSegment>& input,
                               const std::vector<aafRational_t>& times)
    {
        auto group = b.Group(kAAFDataDef_Sound, length, {input}, kAAFOperationDef_MonoAudioGain);
        Ptr<IAAFParameterDef> def;
        // A definition is registered once per file. The gain case builds two groups in the same
        // file, and the second finds what the first registered.
        if (b.dict->LookupParameterDef(kAAFParameterDef_Amplitude, &def) < 0) {
            Ptr<IAAFTypeDef> rational;
            EXPECT_EQ(b.dict->LookupTypeDef(kAAFTypeID_Rational, &rational), AAFRESULT_SUCCESS);
            def = b.Make<IAAFParameterDef>(kAAFClassID_ParameterDefinition);
            EXPECT_EQ(def->Initialize(kAAFParameterDef_Amplitude, u"Amplitude", u"Amplitude", rational.get()),
                      AAFRESULT_SUCCESS);
            EXPECT_EQ(b.dict->RegisterParameterDef(def.get()), AAFRESULT_SUCCESS);
        }
        Ptr<IAAFInterpolationDef> linear;
        // The same applies to the interpolation, which the varying value needs at its
        // initialisation.
        if (b.dict->LookupInterpolationDef(kAAFInterpolationDef_Linear, &linear) < 0) {
            linear = b.Make<IAAFInterpolationDef>(kAAFClassID_InterpolationDefinition);
            linear.As<IAAFDefObject>()->Initialize(kAAFInterpolationDef_Linear, u"Linear", u"Linear");
            EXPECT_EQ(b.dict->RegisterInterpolationDef(linear.get()), AAFRESULT_SUCCESS);
        }
        auto vv = b.Make<IAAFVaryingValue>(kAAFClassID_VaryingValue);
        EXPECT_EQ(vv->Initialize(def.get(), linear.get()), AAFRESULT_SUCCESS);
        for (size_t i = 0; i < times.size(); ++i) {
            // The last point is 0 and the first is one step below 1: four points give 3/4, 2/4,
            // 1/4 and 0/4, two give 1/2 and 0/2. Only the times of the keyframes are compared
            // later, not these values.
            aafRational_t value{static_cast<int32_t>(times.size() - 1 - i), static_cast<int32_t>(times.size())};
            auto cp = b.Make<IAAFControlPoint>(kAAFClassID_ControlPoint);
            // The point is initialised against the varying value before being added to it, and its
            // value is passed as raw bytes with their size. Its time is a fraction of the clip's
            // length, from 0 to 1.
            EXPECT_EQ(cp->Initialize(vv.get(), times[i], sizeof value, &value), AAFRESULT_SUCCESS);
            EXPECT_EQ(vv->AddControlPoint(cp.get()), AAFRESULT_SUCCESS);
        }
        EXPECT_EQ(group->AddParameter(vv.get()), AAFRESULT_SUCCESS);
        return FileBuilder::Seg(group);
    }

    // The track items of the project against what the slots give.
    void Check(const Case& c, TessAAFImport::Importer& importer)
    {
        for (const Comp& comp : c.comps) {
            SCOPED_TRACE(kvocore::utility::UTF16ToUTF8(comp.name));
            const TessAAF::Composition* model = nullptr;
            for (const AAF::Composition* m : importer.GetCompositions())
                if (m->GetName() == comp.name)
                    model = dynamic_cast<const TessAAF::Composition*>(m);
            ASSERT_NE(model, nullptr);
            // Picture and sound slots are counted separately because the model keeps them in
            // separate track lists. The second sound slot of a composition is audio track 1
            // however many picture slots precede it.
            size_t video = 0, audio = 0;
            for (const Slot& slot : comp.slots) {
                const auto& tracks = slot.picture ? model->GetVideoTracks() : model->GetAudioTracks();
                const size_t index = slot.picture ? video++ : audio++;
                SCOPED_TRACE(std::string(slot.picture ? "V" : "A") + std::to_string(index + 1));
                // Ends this check if a slot produced no track, before the index is used.
                ASSERT_LT(index, tracks.size());
                CheckTrack(importer, *tracks[index], slot);
            }
        }
    }

    void CheckTrack(TessAAFImport::Importer& importer, const AAF::Track& track, const Slot& slot)
    {
        // One entry per expected track item, in slot order. Entry i is then compared with item i
        // of the track.
        std::vector<Want> want = Expected(slot);
        if (!slot.picture)
            std::erase_if(want, [](const Want& w) { return w.transition; }); // audio transitions are dropped
        std::vector<const AAF::TrackItem*> items;
        for (const AAF::TrackItem* item : track.GetItems())
            if (slot.picture || dynamic_cast<const TessAAF::Layer*>(item))
                items.push_back(item);
        // Fatal because the loops below index both lists together. It also shows that fillers turn
        // into no track item that is counted here.
        ASSERT_EQ(items.size(), want.size());
        // Gathered for the whole track first, since a clip's tail link names the item after it,
        // which the comparison has not reached yet.
        std::map<const AAF::TrackItem*, std::string> ids;
        for (size_t i = 0; i < items.size(); ++i) {
            if (auto* t = dynamic_cast<const TessAAF::Transition*>(items[i]))
                ids[items[i]] = kvocore::utility::UTF16ToUTF8(t->GetObjectID());
            else
                ids[items[i]] = kvocore::utility::UTF16ToUTF8(dynamic_cast<const TessAAF::Layer*>(items[i])->GetObjectID());
        }
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE("item " + std::to_string(i));
            const Want& w = want[i];
            XmlUtils::Element* e = importer.FindObjectElement(kvocore::utility::UTF8ToUTF16(ids[items[i]]));
            ASSERT_NE(e, nullptr);
            const std::string level = w.transition ? "TransitionTrackItem" : "ClipTrackItem";
            EXPECT_EQ(TextAt(e, level + "/TrackItem/Start"), Text(Ticks(w.start, slot.rate)));
            // The end is converted from the sum of start and length in units, so adjoining items
            // must meet on the same tick.
            EXPECT_EQ(TextAt(e, level + "/TrackItem/End"), Text(Ticks(w.start + w.length, slot.rate)));
            // A transition has an alignment, the distance from its start to the cut, but no
            // sub-clip to follow, so its check ends here.
            if (w.transition) {
                EXPECT_EQ(TextAt(e, "TransitionTrackItem/Alignment"), Text(Ticks(w.cut, slot.rate)));
                continue;
            }
            // The clip's in and out points in its media.
            XmlUtils::Element* sub = importer.FindObjectElement(
                kvocore::utility::UTF8ToUTF16(Attr(Child(e, "ClipTrackItem/SubClip"), u"ObjectRef")));
            ASSERT_NE(sub, nullptr);
            XmlUtils::Element* clip =
                importer.FindObjectElement(kvocore::utility::UTF8ToUTF16(Attr(Child(sub, "Clip"), u"ObjectRef")));
            ASSERT_NE(clip, nullptr);
            // Source positions use the rate of the slot that holds the clip, for nested sequences
            // too. Source start 12 in the slot at 25 is 121927680000 ticks, although the inner
            // composition runs at 24000/1001.
            EXPECT_EQ(TextAt(clip, "Clip/InPoint"), Text(Ticks(w.sourceStart, slot.rate)));
            EXPECT_EQ(TextAt(clip, "Clip/OutPoint"), Text(Ticks(w.sourceStart + w.length, slot.rate)));
            // Head and tail links to the transitions beside it.
            if (w.head) {
                // Only picture slots set head, and no entry has been removed from their list, so
                // the item before this one is the transition itself.
                EXPECT_EQ(Attr(Child(e, "ClipTrackItem/HeadTransition"), u"ObjectRef"), ids[items[i - 1]]);
            }
            if (w.tail) {
                EXPECT_EQ(Attr(Child(e, "ClipTrackItem/TailTransition"), u"ObjectRef"), ids[items[i + 1]]);
            }
            // Checked in both directions: a clip with no transition beside it must have no link
            // element at all, not merely an empty one.
            EXPECT_EQ(Child(e, "ClipTrackItem/HeadTransition") != nullptr, w.head);
            EXPECT_EQ(Child(e, "ClipTrackItem/TailTransition") != nullptr, w.tail);
            if (!w.keyframes.empty()) {
                const KeyframeList* level = dynamic_cast<const TessAAF::Layer*>(items[i])->GetLevelKeyframes();
                ASSERT_NE(level, nullptr);
                // Keyframe times count from the clip's source and leave out its place on the
                // track. In the gain case the first clip starts at unit 735, yet its point at 1/3
                // is expected at 14700 x 5760000 = 84672000000.
                std::vector<int64_t> times;
                for (const Keyframe* k : level->GetKeyframes())
                    times.push_back(k->GetTime());
                EXPECT_EQ(times, w.keyframes);
            }
        }
    }

    fs::path dir;
};

// 200 clips of odd lengths from odd source frames.
std::vector<Item> ManyClips()
{
    // The lengths run from 1 to 61 and the source starts from 0 to 1008, the same on every run:
    // clip 1 is 38 units from source 53, clip 2 is 14 units from 106. Each start depends on all
    // lengths before it, so an error that builds up along the track would show.
    std::vector<Item> items;
    for (int i = 0; i < 200; ++i)
        items.push_back(C(1 + (i * 37) % 61, (i * 53) % 1009));
    return items;
}

// The exact fractions matter: a rounded 23.976 or 29.97 would not give whole ticks, and the
// remainder checks would fail.
const aafRational_t k25{25, 1}, k48k{48000, 1}, k44k{44100, 1}, kFilm{24000, 1001}, kNTSC{30000, 1001},
    k5994{60000, 1001};

// Each case needs units, rates and gain points that come to whole ticks. In the first one the
// first sound clip ends at sample 97919, one before the 97920 that make 51 frames of 1920 samples,
// so snapping sound to frames would move both clips.
const Case kCases[] = {
    {"PAL with 48 kHz sound cut between frames",
     {{1, u"PAL", k25, 25, false,
       {{true, k25, {C(50, 3), C(75, 100)}},
        // 1919 samples are one short of 40 ms; the clips touch on samples, not frames.
        {false, k48k, {C(97919, 1919), C(48047, 7), F(1), C(2, 48001)}},
        {false, k48k, {F(1919), C(100000, 11)}}}}},
     {25, 1}},
    {"59.94 with 200 clips", {{1, u"5994", k5994, 60, false, {{true, k5994, ManyClips()}}}}, {60000, 1001}},
    {"23.976 film with an off-centre dissolve",
     {{1, u"Film", kFilm, 24, false, {{true, kFilm, {C(48, 10), X(12, 3), C(60, 200), X(8, 7), C(30)}}}}},
     {24000, 1001}},
    {"25 and 23.976 compositions in one file",
     {{1, u"First", k25, 25, false, {{true, k25, {C(100), C(50, 5)}}, {false, k25, {C(150)}}}},
      {2, u"Second", kFilm, 24, false, {{true, kFilm, {C(96), C(24, 96)}}, {false, k48k, {C(100100)}}}}},
     {25, 1}},
    {"NTSC drop frame with fillers",
     {{1, u"DF", kNTSC, 30, true,
       {{true, kNTSC, {F(30), C(45, 2), F(17), C(1000, 17982)}}, {false, k48k, {F(48048), C(72072, 1601)}}}}},
     {30000, 1001}},
    {"a nested sequence at another rate than its user",
     {{1, u"Inner", kFilm, 24, false, {{true, kFilm, {C(48), C(24, 48)}}}},
      {2, u"Outer", k25, 25, false, {{true, k25, {C(10), N(1, 50, 12)}}}}},
     {24000, 1001}},
    {"44.1 kHz sound with gain points between frames in 29.97",
     {{1, u"Gain", kNTSC, 30, false,
       {{true, kNTSC, {C(60)}},
        {false, k44k, {F(735), G(44100, {{0, 1}, {7351, 44100}, {1, 3}, {1, 1}}), G(22050, {{1, 2}, {12345, 22050}})}}}}},
     {30000, 1001}},
    {"100 fps", {{1, u"100", {100, 1}, 100, false, {{true, {100, 1}, {C(37, 1), C(250)}}, {false, k48k, {C(47999)}}}}}, {100, 1}},
    {"119.88 fps",
     {{1, u"11988", {120000, 1001}, 120, false, {{true, {120000, 1001}, {C(37, 1), C(250)}}, {false, k48k, {C(47999)}}}}},
     {120000, 1001}},
    {"120 fps", {{1, u"120", {120, 1}, 120, false, {{true, {120, 1}, {C(37, 1), C(250)}}, {false, k48k, {C(47999)}}}}}, {120, 1}},
};

TEST_F(ExactPositions, EveryItemLandsOnTheTicksOfItsSlotsUnits)
{
    // The trace label names the case, since all of them run in one test. A fatal check made
    // directly in this loop ends the remaining cases as well.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        const fs::path path = Write(c);
        TessAAFImport::Importer importer(ImportTest::ModulePath(), U16(path.string()));
        ASSERT_TRUE(importer.OpenFile());
        // Master mobs are read before the compositions, whose clips refer to them. The
        // compositions are then read first and imported in a separate step.
        ASSERT_GE(importer.ReadMasterMobs(), 0);
        importer.ReadCompositions();
        importer.ImportPendingCompositions();
        importer.CloseFile();
        // The first composition's timecode rate is the project's, exactly.
        EXPECT_EQ(importer.GetFrameRateRational(), c.projectRate);
        // Runs after the file is closed, so everything compared comes from the importer's own
        // model and project elements.
        Check(c, importer);
    }
}

} // namespace
