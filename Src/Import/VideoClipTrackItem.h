// A video clip track item: places a layer's video clip on a video clip track.
#pragma once
#include <cstdint>

#include "Import/ClipTrackItem.h"

namespace TessAAFImport {

class VideoClipTrackItem : public ClipTrackItem {
public:
    VideoClipTrackItem(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                       TessAAF::Composition& composition);
    ~VideoClipTrackItem() override;

    Clip* CreateClip(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                     TessAAF::Composition& composition) override;
    ComponentChain* CreateComponentChain(ProjectDocument& importer, TessAAF::Layer& layer,
                                         TessAAF::Composition& composition, uint32_t trackIndex) override;
    const kvocore::UTF16String& MediaType() override;
};

// Writes the item of a layer placed on a video clip track, refers to the head transition when one
// is given, and returns the item's ObjectID (the layer placement's hook).
kvocore::UTF16String WriteVideoClipTrackItem(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                                             TessAAF::Composition& composition,
                                             const kvocore::UTF16String& headTransitionID);

} // namespace TessAAFImport
