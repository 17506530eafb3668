// One video clip track of a sequence.
#pragma once
#include <cstdint>

#include "Import/Objects/ImportObjectHelpers.h"
#include "Import/Objects/ProjectObject.h"

namespace AAF {
class Track;
}
namespace TessAAF {
class Composition;
}

namespace TessAAFImport {


class VideoClipTrackObject : public ProjectObject {
public:
    VideoClipTrackObject(ProjectDocument& importer, uint32_t trackIndex);
    // The same, and every effect on the whole AAF track, which the host track cannot carry, adds a
    // "CantImportVideoEffect" warning naming the track.
    VideoClipTrackObject(ProjectDocument& importer, uint32_t trackIndex, const TessAAF::Composition& composition,
                         const AAF::Track* track);

    uint32_t GetTrackIndex() const { return mTrackIndex; }
    // A "Child" entry in Track/Node/Children (every clip and transition track item on the track).
    void AddChild(ObjectXml::TextView id);
    // A "TrackItem" entry in ClipItems/TrackItems.
    void AddClipItem(ObjectXml::TextView id);
    // A "TrackItem" entry in TransitionItems/TrackItems.
    void AddTransitionItem(ObjectXml::TextView id);

private:
    uint32_t mTrackIndex = 0;
    ObjectXml::Element* mChildren = nullptr;
    ObjectXml::Element* mClipItems = nullptr;
    ObjectXml::Element* mTransitionItems = nullptr;
};

} // namespace TessAAFImport
