// Where the object writers hand over to the effect mapping: the conversions of imported filter
// parameters, the imported filters of a video chain and the effect walks of the clips of track
// items. The effect mapping (Import/Effects) defines them.
#pragma once
#include <cstdint>
#include <vector>

#include "Platform/kvoString.h"

namespace AAF {
class Effect;
}
namespace TessAAF {
class Composition;
class Layer;
}

namespace TessAAFImport {

class VideoClip;
class VideoComponentChain;

// Parameter conversions of imported filters: each appends the ObjectIDs of the parameter objects
// it makes to ids, in order.
void ConvertCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                               const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids);
void ConvertAvidCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                                   const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids);
void ConvertCornerPin(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                                    const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids);
void ChromaKeyParams(ProjectDocument& importer, std::vector<kvocore::UTF16String>& ids);

// The imported filters of a video clip track item, added to its chain after opacity and motion.
void AddImportedVideoFilters(VideoComponentChain& chain, ProjectDocument& importer, TessAAF::Layer& layer,
                                           TessAAF::Composition& composition, uint32_t trackIndex);
// The clip properties (speed, frame hold, position, scale, rotation, opacity) of a layer's video
// clip, before its element is written.
void ApplyVideoClipProperties(ProjectDocument& importer, VideoClip& clip, TessAAF::Layer& layer,
                                            TessAAF::Composition& composition);
// The audio effects of a layer's audio clip (gain into the level keyframes, warnings for the
// rest), before its element is written.
void ApplyAudioClipEffects(ProjectDocument& importer, TessAAF::Layer& layer,
                                         TessAAF::Composition& composition, uint32_t trackIndex);

} // namespace TessAAFImport
