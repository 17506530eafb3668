// Placement of one AAF clip (a TessAAF::Layer) on a host clip track: trimmed by its neighbouring
// transitions, converted to ticks at the composition's edit rate, written as a clip track item and
// listed in its track.
#pragma once
#include <cstdint>

#include "Platform/kvoString.h"

namespace TessAAF {
class Composition;
class Layer;
class Transition;
}

namespace TessAAFImport {

class ProjectDocument;
class VideoClipTrackObject;
class AudioClipTrackObject;

// True when the importer knows what the layer plays: its nested sequence, or the master clip of
// its media. A layer it does not know gets no track item.
bool IsLayerKnown(const ProjectDocument& importer, const TessAAF::Layer& layer);

// Trims the layer by the previous and next transitions (either may be null). When the layer is
// known, writes its track item, lists it in the track and stores the item's ObjectID as the
// layer's object id; otherwise the layer's object id stays empty.
void PlaceVideoLayer(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition,
                     VideoClipTrackObject& track, TessAAF::Transition* previous, TessAAF::Transition* next);
// The same on an audio track; a layer trimmed to no length gets no item either.
void PlaceAudioLayer(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition,
                     AudioClipTrackObject& track, TessAAF::Transition* previous, TessAAF::Transition* next);

} // namespace TessAAFImport
