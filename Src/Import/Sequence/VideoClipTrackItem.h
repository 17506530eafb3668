// A video clip track item: places a layer's video clip on a video clip track.
#pragma once
#include <cstdint>

#include "Import/Sequence/ClipTrackItem.h"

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

} // namespace TessAAFImport
