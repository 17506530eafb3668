/*
 * Works out where a composition ends, turns channel counts into channel type codes, and groups
 * clips that use the same source at matching times. GroupLinks builds a LinkEntryIndex over the
 * audio lists, then claims entries from it, first for the video entries and then for the audio
 * left over. A claim sets the used flag in the lists themselves, which keeps an audio entry from
 * joining two groups. The index stores positions, so the lists must not be reordered or resized
 * while it lives.
 */
#include "Import/Sequence/SequenceImport.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

#include "Model/AAFClip.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFVaryingParam.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFTransition.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

void ComputeCompositionDuration(TessAAF::Composition& composition)
{
    // The end starts at the composition's own length and can only grow: with length 100 and a last
    // clip at 90 lasting 30, it becomes 120.
    int64_t end = composition.GetLength();
    auto scan = [&](const std::vector<AAF::Track*>& tracks) {
        for (const AAF::Track* track : tracks) {
            if (!track || track->GetItems().empty())
                continue;
            // Looks only at the last item of a track, so items must be in time order. A last item
            // that is null or not a clip adds nothing.
            if (const auto* clip = dynamic_cast<const AAF::Clip*>(track->GetItems().back()))
                end = std::max(end, clip->GetStart() + clip->GetLength());
        }
    };
    scan(composition.GetVideoTracks());
    scan(composition.GetAudioTracks());
    composition.SetEndTicks(end);
}

uint32_t ChannelCountToChannelType(uint32_t channelCount)
{
    // Mono, zero and unlisted counts such as 4 share the result 0.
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
        // MobIDHash has to give equal values for mobs that MobIDEquals accepts, or matching
        // entries would be missed in the maps.
        bool operator==(const Key& o) const { return time == o.time && MobIDEquals(mob, o.mob); }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            return MobIDHash()(k.mob) ^ (std::hash<int64_t>()(k.time) * 0x9E3779B97F4A7C15ull);
        }
    };
    struct Bucket {
        std::vector<size_t> entries; // ascending positions in the list
        size_t head = 0;             // entries before it are used
    };
    using Map = std::unordered_map<Key, Bucket, KeyHash>;
    // A running maximum never falls, so it can be binary searched even when the starts are
    // unsorted: starts 0, 50, 30 give 0, 50, 50.
    std::vector<int64_t> prefixMaxStart; // scanning stops at the first entry starting after a time
    Map byStart;
    Map byEnd;
};

LinkEntryIndex::LinkEntryIndex(std::vector<std::vector<LinkEntry>>& lists) : mLists(lists), mIndex(lists.size())
{
    for (size_t l = 0; l < lists.size(); ++l) {
        List& index = mIndex[l];
        int64_t max = INT64_MIN;
        index.prefixMaxStart.reserve(lists[l].size());
        index.byStart.reserve(lists[l].size());
        index.byEnd.reserve(lists[l].size());
        for (size_t i = 0; i < lists[l].size(); ++i) {
            const LinkEntry& e = lists[l][i];
            max = std::max(max, e.start);
            index.prefixMaxStart.push_back(max);
            index.byStart[{e.sourceMobID, e.start}].entries.push_back(i);
            index.byEnd[{e.sourceMobID, e.end}].entries.push_back(i);
        }
    }
}

// List is complete only in this file, so the destructor that destroys the index has to be defined
// here.
LinkEntryIndex::~LinkEntryIndex() = default;

// Claims at most one entry per call, trying the lists in order. When nothing matches, it returns
// false and leaves out unchanged.
bool LinkEntryIndex::ClaimMatchingEntry(const MobID& sourceMobID, int64_t start, int64_t end, LinkEntry& out)
{
    for (size_t l = 0; l < mLists.size(); ++l) {
        List& index = mIndex[l];
        std::vector<LinkEntry>& entries = mLists[l];
        // Counts the entries ahead of the first one that starts after end. With maxima 0, 50, 50
        // and end 40 the cutoff is 1, so the third entry is out of reach although it starts at 30.
        const size_t cutoff = static_cast<size_t>(
            std::upper_bound(index.prefixMaxStart.begin(), index.prefixMaxStart.end(), end) -
            index.prefixMaxStart.begin());
        auto firstUnused = [&](List::Map& map, int64_t time) -> size_t {
            auto it = map.find({sourceMobID, time});
            if (it == map.end())
                return SIZE_MAX;
            List::Bucket& b = it->second;
            // An entry sits in both maps and may have been claimed through the other one, so the
            // flag is tested here. Flags are not cleared, so head need never move back.
            while (b.head < b.entries.size() && entries[b.entries[b.head]].used)
                ++b.head;
            return b.head < b.entries.size() ? b.entries[b.head] : SIZE_MAX;
        };
        // The lower position wins, whether it matched by start or by end. SIZE_MAX means no match
        // and can't be below the cutoff, so the search moves on to the next list.
        const size_t found = std::min(firstUnused(index.byStart, start), firstUnused(index.byEnd, end));
        if (found < cutoff) {
            entries[found].used = true;
            out = entries[found];
            return true;
        }
    }
    return false;
}

std::vector<std::vector<LinkMember>> GroupLinks(const std::vector<std::vector<LinkEntry>>& video,
                                                std::vector<std::vector<LinkEntry>>& audio)
{
    std::vector<std::vector<LinkMember>> groups;
    LinkEntryIndex index(audio);
    LinkEntry claimed;
    for (const auto& track : video) {
        for (const LinkEntry& e : track) {
            std::vector<LinkMember> group{{e.start, e.id, e.track, true}};
            // Ends because each successful claim uses up an entry. Matches are made against the
            // video entry, not against audio claimed before.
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
            const LinkEntry a0 = track[i];
            std::vector<LinkMember> group;
            // The seed entry is not pushed by hand, because this loop can find it by its own keys
            // and it would then be listed twice.
            while (index.ClaimMatchingEntry(a0.sourceMobID, a0.start, a0.end, claimed))
                group.push_back({claimed.start, claimed.id, claimed.track, false});
            if (group.size() > 1)
                groups.push_back(std::move(group));
        }
    }
    // Runs before the members are sorted, so a group with video is placed by its video clip. If
    // the video starts at 100 and its audio at 90, the group sorts as 100; swapping the two sorts
    // would make it 90.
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
            return a.video && !b.video;
        });
    }
    return groups;
}

} // namespace TessAAFImport
