// An audio clip track item: places a layer's audio clip on an audio clip track.
#pragma once
#include <cstdint>

#include "Import/Sequence/ClipTrackItem.h"

namespace TessAAFImport {

class AudioClipTrackItem : public ClipTrackItem {
public:
    AudioClipTrackItem(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                       TessAAF::Composition& composition);
    ~AudioClipTrackItem() override;

    Clip* CreateClip(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                     TessAAF::Composition& composition) override;
    ComponentChain* CreateComponentChain(ProjectDocument& importer, TessAAF::Layer& layer,
                                         TessAAF::Composition& composition, uint32_t trackIndex) override;
    const kvocore::UTF16String& MediaType() override;
};

} // namespace TessAAFImport
