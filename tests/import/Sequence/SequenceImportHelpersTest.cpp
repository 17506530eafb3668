// Transition mapping, channel types, durations and link grouping of the sequence import.
#include <cstring>

#include <gtest/gtest.h>

#include "Import/Effects/TransitionMapping.h"
#include "Import/Sequence/SequenceImport.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFVaryingParam.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Model/TessAAFTransition.h"
#include "Model/TimeConversion.h"

using namespace TessAAFImport;

namespace {

// These ids are matched in full: the parameters built below are found by kLevel, kWipeNumber or
// kReverse, and the operation picks the mapping.
constexpr AUID kVideoDissolve{0x0c3bea40, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kSMPTEVideoWipe{0x0c3bea44, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
// An id that the mapping has no case for; the table expects a false return and the cross dissolve
// as the fallback.
constexpr AUID kOther{0x12345678, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr AUID kLevel{0xe4962320, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kWipeNumber{0xe4962323, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kReverse{0x9c894ba0, 0x2277, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};

// Allocates a parameter and keeps no pointer to it; the tests hand the result to
// Transition::AddParam.
AAF::ConstantParam* Constant(const AUID& id, std::vector<uint8_t> bytes)
{
    auto* p = new AAF::ConstantParam();
    p->SetParameterDefID(id);
    // An empty vector goes in as null with size 0, so the call does not depend on what data()
    // returns for an empty vector.
    p->SetValue(bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()));
    return p;
}

// Copies the value in host byte order, so on a little-endian machine 1 becomes {1, 0, 0, 0}. The
// short byte lists written out in the tables are meant to be read in the same order.
std::vector<uint8_t> Int32Bytes(int32_t v)
{
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// Numerator in bytes 0 to 3, denominator in bytes 4 to 7, both in host order. Nothing is reduced
// or checked, so 1/0 can be built for the case that expects it to be ignored.
std::vector<uint8_t> RationalBytes(int32_t num, int32_t den)
{
    std::vector<uint8_t> b(8);
    std::memcpy(b.data(), &num, 4);
    std::memcpy(b.data() + 4, &den, 4);
    return b;
}

// Adds the points in list order, which matters because the first one gives the start value and the
// second the end value. An empty list yields a parameter without control points.
AAF::VaryingParam* Varying(const AUID& id, std::vector<std::pair<int32_t, int32_t>> values)
{
    auto* p = new AAF::VaryingParam();
    p->SetParameterDefID(id);
    for (auto [num, den] : values) {
        auto* point = new AAF::ControlPoint();
        point->SetRationalValue(num, den);
        p->AddControlPoint(point);
    }
    return p;
}

// Places n in the last byte of the id and leaves the rest zero, so two mobs are equal exactly when
// their numbers are.
MobID Mob(uint8_t n)
{
    MobID id{};
    id.material.Data4[7] = n;
    return id;
}

// In the tables, track equals the position of the entry's list in the outer vector. Keep the two
// in step when adding rows, since the expected order of groups and members depends on the track
// number.
LinkEntry Entry(const char16_t* id, int64_t start, int64_t end, uint8_t mob, uint32_t track)
{
    return LinkEntry{id, start, end, Mob(mob), false, track};
}

// "V:id" / "A:id" per member, groups joined by " | ".
std::string Describe(const std::vector<std::vector<LinkMember>>& groups)
{
    // No groups gives an empty string, which is how a table row says that nothing was linked. Two
    // groups read like "V:v1 A:a1 | A:a2 A:a3".
    std::string out;
    for (const auto& g : groups) {
        if (!out.empty())
            out += " | ";
        for (size_t i = 0; i < g.size(); ++i)
            out += (i ? " " : "") + std::string(g[i].video ? "V:" : "A:") + kvocore::utility::UTF16ToUTF8(g[i].id);
    }
    return out;
}

} // namespace

// Builds one transition per row and checks both the return value and what was stored in it. A
// false return still leaves a usable transition: the unsupported rows expect the cross dissolve
// with direction 0.
TEST(TransitionMapping, DefinitionAndWipeNumberChooseTheHostTransition)
{
    struct Case {
        const char* name;
        AUID operation;
        std::vector<uint8_t> wipe;    // empty: no wipe-number parameter
        // The flag may come in one, two or four bytes and is compared as a whole number. The bytes
        // {0, 1} make 256 in little-endian order, so they do not count as reversed although one of
        // them is 1.
        std::vector<uint8_t> reverse; // empty: no reverse parameter
        bool supported;
        const char16_t* match;
        uint32_t direction;
        // Stays false for the unsupported wipe 3 even though its reverse parameter is 1: the flag
        // is taken over only together with a supported wipe.
        bool reversed;
    } cases[] = {
        {"dissolve", kVideoDissolve, {}, {}, true, u"QRVX Cross Dissolve", 0, false},
        {"wipe 1", kSMPTEVideoWipe, Int32Bytes(1), {}, true, u"QRVX Wipe", 8, false},
        {"wipe 2 reversed (4-byte)", kSMPTEVideoWipe, Int32Bytes(2), Int32Bytes(1), true, u"QRVX Wipe", 1, true},
        {"wipe 41 reversed (1-byte)", kSMPTEVideoWipe, Int32Bytes(41), {1}, true, u"QRVX Wipe", 128, true},
        {"wipe 42, 2-byte reverse 256 is not 1", kSMPTEVideoWipe, Int32Bytes(42), {0, 1}, true, u"QRVX Wipe", 16, false},
        {"barn doors 21", kSMPTEVideoWipe, Int32Bytes(21), {}, true, u"QRVX Barn Doors", 5, false},
        {"barn doors 22", kSMPTEVideoWipe, Int32Bytes(22), {0}, true, u"QRVX Barn Doors", 10, false},
        {"wipe 3 unsupported", kSMPTEVideoWipe, Int32Bytes(3), {1}, false, u"QRVX Cross Dissolve", 0, false},
        {"wipe number too short counts as absent", kSMPTEVideoWipe, {1, 0}, {}, false, u"QRVX Cross Dissolve", 0, false},
        {"unknown operation", kOther, {}, {}, false, u"QRVX Cross Dissolve", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessAAF::Transition t;
        t.SetID(c.operation);
        // An empty list means that no parameter is added at all. That keeps the absent case apart
        // from the two-byte wipe number, which is present but too short to be read.
        if (!c.wipe.empty())
            t.AddParam(Constant(kWipeNumber, c.wipe));
        if (!c.reverse.empty())
            t.AddParam(Constant(kReverse, c.reverse));
        EXPECT_EQ(MapVideoTransition(t), c.supported);
        EXPECT_EQ(t.GetMatchName(), c.match);
        EXPECT_EQ(t.GetDirection(), c.direction);
        EXPECT_EQ(t.IsReversed(), c.reversed);
    }
}

// Without a usable level the transition runs from 0 to 1. A constant level sets both ends to the
// same value, and a varying one takes them from its points.
TEST(TransitionMapping, LevelGivesStartAndEndValues)
{
    struct Case {
        const char* name;
        // Allocated while the table is set up, and each one is added to a single transition, so a
        // row must not share its pointer with another.
        AAF::Param* level; // null: none
        // A broken or missing second point makes the end equal the start: {1/4, 1/0} gives 0.25
        // and 0.25, not 0.25 and 1.
        double start, end;
    } cases[] = {
        {"no level", nullptr, 0.0, 1.0},
        {"constant 1/2", Constant(kLevel, RationalBytes(1, 2)), 0.5, 0.5},
        {"constant with zero denominator", Constant(kLevel, RationalBytes(1, 0)), 0.0, 1.0},
        {"constant too short", Constant(kLevel, {1, 0, 0, 0}), 0.0, 1.0},
        {"varying 0 to 1", Varying(kLevel, {{0, 1}, {1, 1}}), 0.0, 1.0},
        {"varying 1/4 to 3/4", Varying(kLevel, {{1, 4}, {3, 4}}), 0.25, 0.75},
        {"varying with one point", Varying(kLevel, {{1, 4}}), 0.25, 0.25},
        {"varying without points", Varying(kLevel, {}), 0.0, 1.0},
        {"varying second point broken", Varying(kLevel, {{1, 4}, {1, 0}}), 0.25, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TessAAF::Transition t;
        if (c.level)
            t.AddParam(c.level);
        // Reads the level from the transition's own parameters, so it has to come after AddParam.
        ApplyTransitionLevel(t);
        EXPECT_DOUBLE_EQ(t.GetStartPercent(), c.start);
        EXPECT_DOUBLE_EQ(t.GetEndPercent(), c.end);
    }
}

TEST(SequenceImportHelpers, ChannelTypesAndDuration)
{
    EXPECT_EQ(ChannelCountToChannelType(1), 0u);
    EXPECT_EQ(ChannelCountToChannelType(2), 1u);
    EXPECT_EQ(ChannelCountToChannelType(6), 2u);
    // Counts without a type of their own, such as 0 and 3, fall back to 0, the same value as one
    // channel.
    EXPECT_EQ(ChannelCountToChannelType(0), 0u);
    EXPECT_EQ(ChannelCountToChannelType(3), 0u);

    TessAAF::Composition c;
    c.SetEditRate(Rational{25, 1});
    const Rational pal{25, 1};
    // Deliberately shorter than the content: the layer below starts at frame 90 and lasts 30, so
    // it ends at frame 120, and the end must follow the layer instead of these 100 frames.
    c.SetLength(UnitsToTicks(100, pal));
    // Raw pointers are kept so that the setters and AddItem can be called; ownership passes to the
    // unique_ptr built in each Add call.
    auto* track = new TessAAF::Track();
    auto* layer = new TessAAF::Layer();
    layer->SetStart(UnitsToTicks(90, pal));
    layer->SetLength(UnitsToTicks(30, pal));
    track->AddItem(std::unique_ptr<AAF::TrackItem>(layer));
    c.AddAudioTrack(std::unique_ptr<AAF::Track>(track));
    c.AddVideoTrack(std::make_unique<TessAAF::Track>()); // an empty track changes nothing
    ComputeCompositionDuration(c);
    EXPECT_EQ(c.GetEndTicks(), UnitsToTicks(120, Rational{25, 1}));
}

// Entries of the same mob are joined when they share a start or an end. An entry left without a
// partner forms no group, which is why v2 is missing from the result of the last row.
TEST(LinkGrouping, JoinsTheItemsOfOneSource)
{
    struct Case {
        const char* name;
        // One inner list per track, in the order in which the search walks it. In the row with y,
        // that entry starts at 200, after v1 ends at 50, so a1 behind it is not reached even
        // though its source and range match.
        std::vector<std::vector<LinkEntry>> video, audio;
        // Members are ordered by track, and video comes first on equal tracks: a1 on track 0
        // precedes v1 on track 1, while v2 precedes a2.
        std::string groups;
    } cases[] = {
        {"video and audio at the same start",
         {{Entry(u"v1", 0, 100, 1, 0)}},
         {{Entry(u"a1", 0, 100, 1, 0)}},
         "V:v1 A:a1"},
        {"stereo pair with its picture",
         {{Entry(u"v1", 0, 100, 1, 0)}},
         {{Entry(u"a1", 0, 100, 1, 0)}, {Entry(u"a2", 0, 100, 1, 1)}},
         "V:v1 A:a1 A:a2"},
        {"other sources stay apart",
         {{Entry(u"v1", 0, 100, 1, 0)}},
         {{Entry(u"a1", 0, 100, 2, 0)}},
         ""},
        {"two audio clips sharing only their end",
         {},
         {{Entry(u"a1", 10, 100, 3, 0)}, {Entry(u"a2", 50, 100, 3, 1)}},
         "A:a1 A:a2"},
        {"the search stops at the first entry after the end",
         {{Entry(u"v1", 0, 50, 1, 0)}},
         {{Entry(u"x", 0, 10, 9, 0), Entry(u"y", 200, 300, 8, 0), Entry(u"a1", 0, 50, 1, 0)}},
         ""},
        {"groups ordered by start, then track",
         {{Entry(u"v2", 100, 200, 2, 0)}, {Entry(u"v1", 0, 100, 1, 1), Entry(u"v3", 100, 150, 3, 1)}},
         {{Entry(u"a1", 0, 100, 1, 0), Entry(u"a2", 100, 200, 2, 0), Entry(u"a3", 100, 150, 3, 0)}},
         "A:a1 V:v1 | V:v2 A:a2 | A:a3 V:v3"},
        {"an entry is claimed once",
         {{Entry(u"v1", 0, 100, 1, 0)}, {Entry(u"v2", 0, 100, 1, 1)}},
         {{Entry(u"a1", 0, 100, 1, 0)}},
         "V:v1 A:a1"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Describe(GroupLinks(c.video, c.audio)), c.groups);
    }
}

TEST(LinkGrouping, StaysFastOnLongTracks)
{
    // 20,000 clips of distinct sources per track with one picture track: a scan per entry would
    // take seconds here; the index takes milliseconds. No timing is asserted, only the result.
    std::vector<std::vector<LinkEntry>> video(1), audio(2);
    for (int i = 0; i < 20000; ++i) {
        // The loop index goes into the id, so each step has its own source. Neighbouring clips
        // touch, one ending at 10 where the next starts, and only the differing mobs keep them
        // apart.
        MobID m = Mob(0);
        std::memcpy(&m.material.Data1, &i, 4);
        video[0].push_back({u"v", i * 10, i * 10 + 10, m, false, 0});
        audio[0].push_back({u"a", i * 10, i * 10 + 10, m, false, 0});
        audio[1].push_back({u"b", i * 10, i * 10 + 10, m, false, 1});
    }
    const auto groups = GroupLinks(video, audio);
    // One group per step, each with the picture clip and its two audio clips; a single group is
    // sampled for its size.
    ASSERT_EQ(groups.size(), 20000u);
    EXPECT_EQ(groups[123].size(), 3u);
}
