// The sequence import of one composition: its project item and master clip, the Sequence, one
// clip track per AAF track with its track items, the video transitions, and the links between
// the video and audio items of the same source. TessAAFImport::Importer::ImportComposition runs it.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace TessAAF {
class Composition;
class Layer;
class Transition;
}

namespace TessAAFImport {

class ProjectDocument;

// Audio channel count of every master mob the reader read.
using ChannelCountMap = std::map<MobID, uint32_t, MobIDOrder>;

// The sequence import of one composition (its duration already computed). False when an
// exception ended it; what was written stays.
bool ImportSequence(ProjectDocument& importer, const ChannelCountMap& channelCounts, TessAAF::Composition& composition);

// The composition's end in ticks: its length, or the end of a last clip of a track beyond it.
void ComputeCompositionDuration(TessAAF::Composition& composition);

// 1 -> 0 (mono), 2 -> 1 (stereo), 6 -> 2 (5.1), every other count 0.
uint32_t ChannelCountToChannelType(uint32_t channelCount);

// One placed clip of a track, for link grouping.
struct LinkEntry {
    kvocore::UTF16String id; // its track item's ObjectID
    int64_t start = 0;
    int64_t end = 0;
    MobID sourceMobID{};
    bool used = false;
    uint32_t track = 0;
};

// The entry of a layer that has a track item.
void AddLinkEntry(std::vector<LinkEntry>& list, const TessAAF::Layer& layer, uint32_t track);

// One track item of a link.
struct LinkMember {
    int64_t start = 0;
    kvocore::UTF16String id;
    uint32_t track = 0;
    bool video = false;
};

// The audio entry lists of a composition, indexed so that a claim costs a few look-ups instead
// of a scan of the lists.
class LinkEntryIndex {
public:
    explicit LinkEntryIndex(std::vector<std::vector<LinkEntry>>& lists);
    ~LinkEntryIndex();
    // The first entry of the lists (in list order; within a list up to the first entry that
    // starts after end) that is not used, has the mob id and has the same start or the same
    // end. It is marked used and copied out.
    bool ClaimMatchingEntry(const MobID& sourceMobID, int64_t start, int64_t end, LinkEntry& out);

private:
    struct List;
    std::vector<std::vector<LinkEntry>>& mLists;
    std::vector<List> mIndex;
};

// The link groups of a composition (each of two or more members, members and groups in their
// written order). The audio entries' used flags are updated.
std::vector<std::vector<LinkMember>> GroupLinks(const std::vector<std::vector<LinkEntry>>& video,
                                                std::vector<std::vector<LinkEntry>>& audio);

} // namespace TessAAFImport
