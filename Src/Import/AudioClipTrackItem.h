// An audio clip track item: places a layer's audio clip on an audio clip track.
#pragma once
#include <cstdint>

#include "Import/ClipTrackItem.h"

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

// Writes the item of a layer placed on an audio clip track, refers to the head transition when one
// is given, and returns the item's ObjectID (the layer placement's hook).
kvocore::UTF16String WriteAudioClipTrackItem(ProjectDocument& importer, uint32_t trackIndex, TessAAF::Layer& layer,
                                             TessAAF::Composition& composition,
                                             const kvocore::UTF16String& headTransitionID);

} // namespace TessAAFImport
