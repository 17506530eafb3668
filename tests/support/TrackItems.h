// The clips and the transitions of a model track, in order.
#pragma once
#include <vector>

#include "Model/AAFClip.h"
#include "Model/AAFTrack.h"
#include "Model/AAFTransition.h"

namespace testsupport {

// Items of other kinds are left out, so an index counts clips alone: clip, transition, clip gives
// two entries. The pointers are the track's own items, not copies.
inline std::vector<const AAF::Clip*> Clips(const AAF::Track& track)
{
    std::vector<const AAF::Clip*> out;
    for (const AAF::TrackItem* item : track.GetItems())
        if (auto* c = dynamic_cast<const AAF::Clip*>(item))
            out.push_back(c);
    return out;
}

inline std::vector<const AAF::Transition*> Transitions(const AAF::Track& track)
{
    std::vector<const AAF::Transition*> out;
    // A track without transitions gives an empty list.
    for (const AAF::TrackItem* item : track.GetItems())
        if (auto* t = dynamic_cast<const AAF::Transition*>(item))
            out.push_back(t);
    return out;
}

} // namespace testsupport
