// Where the object writers hand over to the effect mapping: the conversions of imported filter
// parameters, the imported filters of a video chain and the effect walks of the clips of track
// items. The effect mapping defines them; until it is linked in they are absent (weak), and a
// writer that finds one absent leaves that step out.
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
[[gnu::weak]] void ConvertCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                               const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids);
[[gnu::weak]] void ConvertAvidCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                                   const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids);
[[gnu::weak]] void ConvertCornerPin(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                                    const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids);
[[gnu::weak]] void ChromaKeyParams(ProjectDocument& importer, std::vector<kvocore::UTF16String>& ids);

// The imported filters of a video clip track item, added to its chain after opacity and motion.
[[gnu::weak]] void AddImportedVideoFilters(VideoComponentChain& chain, ProjectDocument& importer, TessAAF::Layer& layer,
                                           TessAAF::Composition& composition, uint32_t trackIndex);
// The clip properties (speed, frame hold, position, scale, rotation, opacity) of a layer's video
// clip, before its element is written.
[[gnu::weak]] void ApplyVideoClipProperties(ProjectDocument& importer, VideoClip& clip, TessAAF::Layer& layer,
                                            TessAAF::Composition& composition);
// The audio effects of a layer's audio clip (gain into the level keyframes, warnings for the
// rest), before its element is written.
[[gnu::weak]] void ApplyAudioClipEffects(ProjectDocument& importer, TessAAF::Layer& layer,
                                         TessAAF::Composition& composition, uint32_t trackIndex);

} // namespace TessAAFImport
