// The reader over the real fixtures: per timeline track, the clips and transitions in order with
// their positions and lengths, against the segment trees of each file's JSON dump.
#include <gtest/gtest.h>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <set>

#include "Reader/AAFReaderTime.h"
#include "Model/TimeConversion.h"
#include "ReaderRecorder.h"

using namespace readertest;
using boost::property_tree::ptree;

namespace {

struct Want {
    bool transition = false;
    int64_t pos = 0, length = 0, cut = 0; // slot units
};

Rational ParseRate(const std::string& text)
{
    Rational r{0, 1};
    size_t slash = text.find('/');
    r.numerator = std::stoi(text.substr(0, slash));
    r.denominator = slash == std::string::npos ? 1 : std::stoi(text.substr(slash + 1));
    return r;
}

// The source clip that fills the clip of a component: the component itself, or for an effect the
// first source clip input, else an inner effect, else a last input that is a sequence of one
// source clip. Null when the check does not follow the shape.
const ptree* FillingClip(const ptree& component, bool& throughSequence)
{
    std::string cls = component.get<std::string>("class", "");
    if (cls == "SourceClip")
        return &component;
    if (cls != "OperationGroup")
        return nullptr;
    auto inputs = component.get_child_optional("inputs");
    if (!inputs || inputs->empty())
        return nullptr;
    for (const auto& [k, in] : *inputs) {
        (void)k;
        if (in.get<std::string>("class", "") == "SourceClip")
            return &in;
    }
    const ptree& first = inputs->front().second;
    if (first.get<std::string>("class", "") == "OperationGroup")
        return FillingClip(first, throughSequence);
    const ptree& last = inputs->back().second;
    if (last.get<std::string>("class", "") == "Sequence" && last.get_child("components").size() == 1) {
        throughSequence = true;
        return FillingClip(last.get_child("components").front().second, throughSequence);
    }
    return nullptr;
}

// The items of one timeline sequence: false when the slot holds something this check does not
// follow (a segment other than a flat sequence of clips, fillers, transitions and effects).
bool ItemsOf(const ptree& segment, const std::set<std::string>& mobs, std::vector<Want>& out)
{
    if (segment.get<std::string>("class", "") != "Sequence")
        return false;
    for (const auto& [k, c] : segment.get_child("components")) {
        (void)k;
        std::string cls = c.get<std::string>("class", "");
        Want w;
        w.pos = c.get<int64_t>("pos");
        w.length = c.get<int64_t>("length");
        if (cls == "Filler")
            continue;
        if (cls == "Transition") {
            w.transition = true;
            w.cut = c.get<int64_t>("cut_point", 0);
        } else if (cls == "SourceClip" || cls == "OperationGroup") {
            bool throughSequence = false;
            const ptree* clip = FillingClip(c, throughSequence);
            if (!clip)
                return false;
            // A clip whose mob is not in the file is dropped; its place stays a gap.
            if (!mobs.count(clip->get<std::string>("source_id", "")))
                continue;
            // A clip filled through an effect's input sequence keeps the effect's length on the
            // track (a speed change's source frames do not move the items after it).
        } else {
            return false;
        }
        out.push_back(w);
    }
    // Ours are sorted by start with transitions first.
    std::stable_sort(out.begin(), out.end(), [](const Want& a, const Want& b) {
        if (a.pos != b.pos)
            return a.pos < b.pos;
        return a.transition && !b.transition;
    });
    return true;
}

void CheckTrack(const AAF::Track& track, const std::vector<Want>& want, Rational rate)
{
    const auto& items = track.GetItems();
    ASSERT_EQ(items.size(), want.size());
    // Positions are ticks: units x T x den / num at the slot's own rate.
    auto ticks = [&](int64_t units) {
        return static_cast<int64_t>(static_cast<__int128>(units) * kTicksPerSecondT * rate.denominator /
                                    rate.numerator);
    };
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        EXPECT_EQ(items[i]->GetStart(), ticks(want[i].pos));
        EXPECT_EQ(items[i]->GetLength(), ticks(want[i].length));
        if (want[i].transition) {
            auto* t = dynamic_cast<const AAF::Transition*>(items[i]);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetCutPoint(), ticks(want[i].cut));
        } else {
            EXPECT_NE(dynamic_cast<const AAF::Clip*>(items[i]), nullptr);
        }
    }
}

} // namespace

TEST(ReaderRealTracks, ClipsAndTransitionsMatchTheDump)
{
    if (FixtureFiles("real").empty())
        GTEST_SKIP() << "no fixtures in " << (FixturesDir() / "real");
    if (!LayerReads())
        GTEST_SKIP() << "the AAF layer reports that reading is not implemented";
    size_t compared = 0; // items compared over all files
    for (const fs::path& file : FixtureFiles("real")) {
        SCOPED_TRACE(file.filename().string());
        ptree note;
        fs::path json = file;
        json.replace_extension(".json");
        boost::property_tree::read_json(json.string(), note);
        RecordingImporter reader(file);
        ASSERT_TRUE(reader.Run());
        std::set<std::string> mobs;
        for (const auto& [k, mob] : note.get_child("mobs")) {
            (void)k;
            mobs.insert(mob.get<std::string>("mob_id", ""));
        }
        for (const auto& [k, mob] : note.get_child("mobs")) {
            (void)k;
            if (mob.get<std::string>("class") != "CompositionMob")
                continue;
            std::string usage = mob.get<std::string>("usage", "");
            // Clip compositions are read as media in the first pass.
            if (usage == "Usage_SubClip" || usage == "Usage_AdjustedClip")
                continue;
            std::string name = mob.get<std::string>("name", "");
            const AAF::Composition* c = reader.Composition(name);
            if (!c)
                continue;
            SCOPED_TRACE("composition " + name);
            std::vector<const ptree*> pictures, sounds;
            for (const auto& [k2, slot] : mob.get_child("slots")) {
                (void)k2;
                if (slot.get<std::string>("class") != "TimelineMobSlot")
                    continue;
                std::string seg = slot.get<std::string>("segment.class", "");
                if (seg == "Timecode" || seg == "Filler")
                    continue;
                std::string dd = slot.get<std::string>("data_def", "");
                if (dd == "Picture" || dd == "LegacyPicture")
                    pictures.push_back(&slot);
                else if (dd == "Sound" || dd == "LegacySound")
                    sounds.push_back(&slot);
            }
            auto check = [&](const std::vector<AAF::Track*>& tracks, const std::vector<const ptree*>& slots,
                             bool sound) {
                size_t slot = 0;
                for (size_t i = 0; i < tracks.size() && slot < slots.size(); ++i) {
                    SCOPED_TRACE(std::string(sound ? "audio" : "video") + " track " + std::to_string(i + 1));
                    const ptree& s = *slots[slot];
                    // A sound track's widest clip covers the sound slots of its other channels
                    // (MC_Audio_Warp: eight mono slots of one eight-channel clip give one track);
                    // a clip whose channels come from a channel combiner covers its own slot.
                    size_t covered = 1;
                    if (sound)
                        for (const AAF::Clip* clip : Clips(*tracks[i]))
                            if (clip->GetChannelSources().empty())
                                covered = std::max(covered, clip->GetChannelIDs().size());
                    slot += covered;
                    std::vector<Want> want;
                    if (!ItemsOf(s.get_child("segment"), mobs, want))
                        continue;
                    compared += want.size();
                    // The slot rate as the reader takes it: NTSC-like rates snapped, lowest terms.
                    Rational rate = ParseRate(s.get<std::string>("edit_rate"));
                    SnapNTSCEditRate(rate);
                    CheckTrack(*tracks[i], want, rate);
                }
                EXPECT_EQ(slot >= slots.size(), true) << "slots left without a track";
            };
            check(c->GetVideoTracks(), pictures, false);
            check(c->GetAudioTracks(), sounds, true);
        }
    }
    // The shapes followed above cover most tracks of the collection: a change that made the
    // check pass over them all would show here.
    EXPECT_GE(compared, 60u);
}
