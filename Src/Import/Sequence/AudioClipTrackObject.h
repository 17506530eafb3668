// One audio clip track of a sequence, with its pan processor and component chain.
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


class AudioClipTrackObject : public ProjectObject {
public:
    // The AAF track's effects carry the track's gain and pan. A varying track gain, which is not
    // imported, adds a warning to the conversion log.
    AudioClipTrackObject(ProjectDocument& importer, const TessAAF::Composition& composition, uint32_t trackIndex,
                         uint32_t channelType, const AAF::Track* track);

    uint32_t GetTrackIndex() const { return mTrackIndex; }
    uint32_t GetChannelType() const { return mChannelType; }
    // A "Child" entry in Track/Node/Children (every clip track item placed on the track).
    void AddChild(ObjectXml::TextView id);
    // A "TrackItem" entry in ClipItems/TrackItems.
    void AddClipItem(ObjectXml::TextView id);

private:
    uint32_t mChannelType = 0;
    uint32_t mTrackIndex = 0;
    ObjectXml::Element* mChildren = nullptr;
    ObjectXml::Element* mTrackItems = nullptr;
};

} // namespace TessAAFImport
