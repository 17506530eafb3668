/*
 * Derives the settings of an imported sequence from the AAF model: its end time, the look and
 * levels of its transitions, the audio channel type and the clips to link. The transition
 * functions look up parameters by definition ID and fall back to defaults when a value is missing
 * or unreadable. MapVideoTransition reads the wipe number and applies the reverse flag itself,
 * while the level needs a separate call. Link grouping runs two passes over one LinkEntryIndex:
 * video entries claim matching audio, then leftover audio is grouped with itself. Both passes
 * share the used marks of the audio entries, so their order matters.
 */
#include "Import/SequenceImport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

#include "Model/AAFClip.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFVaryingParam.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFTransition.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {
namespace {

constexpr AUID kVideoDissolve{0x0c3bea40, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kSMPTEVideoWipe{0x0c3bea44, 0xfc05, 0x11d2, {0x8a, 0x29, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kLevelParam{0xe4962320, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kWipeNumberParam{0xe4962323, 0x2267, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};
constexpr AUID kReverseParam{0x9c894ba0, 0x2277, 0x11d3, {0x8a, 0x4c, 0x00, 0x50, 0x04, 0x0e, 0xf7, 0xd2}};

// A Rational in the first 8 bytes of a value; false when the value is too short or the
// denominator is zero.
bool ReadRational(const std::vector<uint8_t>& bytes, float& value)
{
    const std::optional<Rational> r = DecodeRationalValueBytes(bytes.data(), bytes.size());
    if (!r)
        return false;
    value = static_cast<float>(r->numerator) / static_cast<float>(r->denominator);
    return std::isfinite(value);
}

// An integer of the value's own size (1, 2 or 4 bytes; a longer value is read from its first 4).
bool ReadInteger(const std::vector<uint8_t>& bytes, int32_t& value)
{
    switch (bytes.size()) {
    case 0:
        return false;
    case 1:
        value = static_cast<int8_t>(bytes[0]);
        return true;
    case 2:
    // A three-byte value is read from its first two bytes, in the machine's byte order, and
    // sign-extended, so FF FF gives -1.
    case 3: {
        int16_t v = 0;
        std::memcpy(&v, bytes.data(), 2);
        value = v;
        return true;
    }
    default:
        std::memcpy(&value, bytes.data(), 4);
        return true;
    }
}

const AAF::ConstantParam* AsConstant(const AAF::Param* p) { return dynamic_cast<const AAF::ConstantParam*>(p); }

} // namespace

// Starts from the composition's own length and raises it to the latest clip end. Just the last
// item of each track is looked at, so items must be in time order; a track whose last item is not
// a clip adds nothing. With length 100 and a last clip at 90 lasting 30, the end becomes 120.
void ComputeCompositionDuration(TessAAF::Composition& composition)
{
    int64_t end = composition.GetLength();
    auto scan = [&](const std::vector<AAF::Track*>& tracks) {
        for (const AAF::Track* track : tracks) {
            if (!track || track->GetItems().empty())
                continue;
            if (const auto* clip = dynamic_cast<const AAF::Clip*>(track->GetItems().back()))
                end = std::max(end, clip->GetStart() + clip->GetLength());
        }
    };
    scan(composition.GetVideoTracks());
    scan(composition.GetAudioTracks());
    composition.SetEndTicks(end);
}

// Defaults to a ramp from 0 to 1. A constant sets both ends to one value; a varying parameter
// takes the start from its first point and the end from its second. A single point of 1/2 gives
// 0.5 for both, and an unreadable point leaves the earlier value in place. The first parameter
// with the level ID decides, even when it cannot be read.
void ApplyTransitionLevel(TessAAF::Transition& transition)
{
    double start = 0.0, end = 1.0;
    for (const AAF::Param* p : transition.GetParams()) {
        if (!p || p->GetParameterDefID() != kLevelParam)
            continue;
        float v = 0;
        if (const auto* c = AsConstant(p)) {
            if (ReadRational(c->GetValueBytes(), v))
                start = end = v;
        } else if (const auto* varying = dynamic_cast<const AAF::VaryingParam*>(p)) {
            const auto& points = varying->GetControlPoints();
            if (!points.empty() && points[0] && ReadRational(points[0]->GetValueBytes(), v))
                start = end = v;
            if (points.size() > 1 && points[1] && ReadRational(points[1]->GetValueBytes(), v))
                end = v;
        }
        break;
    }
    transition.SetStartPercent(start);
    transition.SetEndPercent(end);
}

void ApplyTransitionReverse(TessAAF::Transition& transition)
{
    // Cleared first, so a transition without the parameter does not keep an earlier setting.
    transition.SetReversed(false);
    for (const AAF::Param* p : transition.GetParams()) {
        const auto* c = AsConstant(p);
        if (!c || c->GetParameterDefID() != kReverseParam)
            continue;
        int32_t v = 0;
        transition.SetReversed(ReadInteger(c->GetValueBytes(), v) && v == 1);
        return;
    }
}

// Returns 0 when the parameter is absent or its value is shorter than 4 bytes. No entry in the
// wipe table has number 0, so MapVideoTransition then falls back to the dissolve.
int32_t GetTransitionWipeNumber(const TessAAF::Transition& transition)
{
    for (const AAF::Param* p : transition.GetParams()) {
        const auto* c = AsConstant(p);
        if (!c || c->GetParameterDefID() != kWipeNumberParam)
            continue;
        int32_t v = 0;
        if (c->GetValueBytes().size() >= 4)
            std::memcpy(&v, c->GetValueBytes().data(), 4);
        return v;
    }
    return 0;
}

// Returns true when the transition has a counterpart here, false when a cross dissolve was put in
// its place. Direction and reverse are set for matched wipes alone; both dissolve paths leave them
// untouched.
bool MapVideoTransition(TessAAF::Transition& transition)
{
    auto dissolve = [&] {
        transition.SetMatchName(u"QRVX Cross Dissolve");
        transition.SetDisplayName(u"Cross Dissolve");
    };
    if (transition.GetID() == kVideoDissolve) {
        dissolve();
        return true;
    }
    if (transition.GetID() == kSMPTEVideoWipe) {
        // Several wipe numbers share a match name and differ in direction: 21 and 22 are both Barn
        // Doors, with directions 5 and 10.
        static const struct {
            int32_t wipe;
            const char16_t* match;
            const char16_t* display;
            uint32_t direction;
        } kWipes[] = {
            {1, u"QRVX Wipe", u"Wipe", 8},
            {2, u"QRVX Wipe", u"Wipe", 1},
            {41, u"QRVX Wipe", u"Wipe", 128},
            {42, u"QRVX Wipe", u"Wipe", 16},
            {21, u"QRVX Barn Doors", u"Barn Doors", 5},
            {22, u"QRVX Barn Doors", u"Barn Doors", 10},
        };
        const int32_t wipe = GetTransitionWipeNumber(transition);
        for (const auto& w : kWipes) {
            if (w.wipe != wipe)
                continue;
            transition.SetMatchName(w.match);
            transition.SetDisplayName(w.display);
            transition.SetDirection(w.direction);
            ApplyTransitionReverse(transition);
            return true;
        }
    }
    dissolve();
    return false;
}

// Counts other than 2 and 6, mono and zero included, give type 0.
uint32_t ChannelCountToChannelType(uint32_t channelCount)
{
    switch (channelCount) {
    case 2:
        return 1;
    case 6:
        return 2;
    default:
        return 0;
    }
}

// ---- link grouping ----------------------------------------------------------------------------

struct LinkEntryIndex::List {
    struct Key {
        MobID mob;
        int64_t time;
        // Orders by mob, then by time. Neither mob being less than the other means they are equal,
        // which is when time decides.
        bool operator<(const Key& o) const
        {
            if (MobIDLess(mob, o.mob))
                return true;
            if (MobIDLess(o.mob, mob))
                return false;
            return time < o.time;
        }
    };
    struct Bucket {
        std::vector<size_t> entries; // ascending positions in the list
        size_t head = 0;             // entries before it are used
    };
    std::vector<int64_t> prefixMaxStart; // scanning stops at the first entry starting after a time
    std::map<Key, Bucket> byStart;
    std::map<Key, Bucket> byEnd;
};

// Indexes every entry twice, by start and by end. Positions are added in ascending order, which
// keeps each bucket sorted, and the running maximum never falls, which the binary search in
// ClaimMatchingEntry needs. Since positions are stored, entries must not be inserted, removed or
// reordered while the index is in use.
LinkEntryIndex::LinkEntryIndex(std::vector<std::vector<LinkEntry>>& lists) : mLists(lists), mIndex(lists.size())
{
    for (size_t l = 0; l < lists.size(); ++l) {
        List& index = mIndex[l];
        int64_t max = INT64_MIN;
        for (size_t i = 0; i < lists[l].size(); ++i) {
            const LinkEntry& e = lists[l][i];
            max = std::max(max, e.start);
            index.prefixMaxStart.push_back(max);
            index.byStart[{e.sourceMobID, e.start}].entries.push_back(i);
            index.byEnd[{e.sourceMobID, e.end}].entries.push_back(i);
        }
    }
}

// Defined here because List is a complete type only in this source file.
LinkEntryIndex::~LinkEntryIndex() = default;

// Takes the earliest unused entry of the first list that has one with the same mob and either the
// same start or the same end. The entry is marked used, so repeated calls walk through the matches
// and finally return false.
bool LinkEntryIndex::ClaimMatchingEntry(const MobID& sourceMobID, int64_t start, int64_t end, LinkEntry& out)
{
    for (size_t l = 0; l < mLists.size(); ++l) {
        List& index = mIndex[l];
        std::vector<LinkEntry>& entries = mLists[l];
        // Entries from the first one that starts after the end time onwards are out of reach. For
        // starts 0, 50, 100 and end 50 the cutoff is 2, so an entry starting exactly at the end
        // still counts.
        const size_t cutoff = static_cast<size_t>(
            std::upper_bound(index.prefixMaxStart.begin(), index.prefixMaxStart.end(), end) -
            index.prefixMaxStart.begin());
        auto firstUnused = [&](std::map<List::Key, List::Bucket>& map, int64_t time) -> size_t {
            auto it = map.find({sourceMobID, time});
            if (it == map.end())
                return SIZE_MAX;
            List::Bucket& b = it->second;
            // An entry sits in both maps and may have been claimed through the other one, so used
            // entries are skipped here. Marks are not cleared, so the head can move forward for
            // good and no entry is passed twice. SIZE_MAX stands for no match and can never be
            // below the cutoff.
            while (b.head < b.entries.size() && entries[b.entries[b.head]].used)
                ++b.head;
            return b.head < b.entries.size() ? b.entries[b.head] : SIZE_MAX;
        };
        const size_t found = std::min(firstUnused(index.byStart, start), firstUnused(index.byEnd, end));
        if (found < cutoff) {
            entries[found].used = true;
            out = entries[found];
            return true;
        }
    }
    return false;
}

// Builds the link groups and leaves the used marks set in the audio lists. A group of one links
// nothing and is dropped.
std::vector<std::vector<LinkMember>> GroupLinks(const std::vector<std::vector<LinkEntry>>& video,
                                                std::vector<std::vector<LinkEntry>>& audio)
{
    std::vector<std::vector<LinkMember>> groups;
    LinkEntryIndex index(audio);
    LinkEntry claimed;
    for (const auto& track : video) {
        for (const LinkEntry& e : track) {
            std::vector<LinkMember> group{{e.start, e.id, e.track, true}};
            while (index.ClaimMatchingEntry(e.sourceMobID, e.start, e.end, claimed))
                group.push_back({claimed.start, claimed.id, claimed.track, false});
            if (group.size() > 1)
                groups.push_back(std::move(group));
        }
    }
    for (auto& track : audio) {
        for (size_t i = 0; i < track.size(); ++i) {
            if (track[i].used)
                continue;
            // The seed is not added by hand: the search is expected to return it through its own
            // start, along with its partners. Adding it here as well would list it twice.
            const LinkEntry a0 = track[i];
            std::vector<LinkMember> group;
            while (index.ClaimMatchingEntry(a0.sourceMobID, a0.start, a0.end, claimed))
                group.push_back({claimed.start, claimed.id, claimed.track, false});
            if (group.size() > 1)
                groups.push_back(std::move(group));
        }
    }
    // Groups are ordered by the member collected first, which for a video group is the video
    // entry. Sorting the members beforehand could put an earlier audio entry in front and change
    // this order.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.front().start != b.front().start)
            return a.front().start < b.front().start;
        return a.front().track < b.front().track;
    });
    for (auto& group : groups) {
        std::stable_sort(group.begin(), group.end(), [](const LinkMember& a, const LinkMember& b) {
            if (a.start != b.start)
                return a.start < b.start;
            if (a.track != b.track)
                return a.track < b.track;
            // At the same start and track number, video comes before audio.
            return a.video && !b.video;
        });
    }
    return groups;
}

} // namespace TessAAFImport
