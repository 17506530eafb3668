// Video effects of a clip as host filters: the dispatcher that adds the imported filters to a
// video clip track item's component chain (flips, crops, corner pin, chroma key; the clip
// properties are left to the clip, every other effect is dropped with a warning), and the
// parameter conversions of the crop, Avid crop, corner pin and chroma key filters.
#pragma once
#include <cstdint>
#include <vector>

#include "Platform/kvoString.h"

namespace TessAAFImport {
class ProjectDocument;
}
#include "Import/Effects/EffectMappingHooks.h"

class KeyframeList;

namespace AAF {
class Effect;
class Param;
}

namespace TessAAFImport {

class VideoComponentChain;

// A video clip track item's chain: opacity and motion, then the imported filters of the layer.
// The caller owns the chain.
VideoComponentChain* CreateVideoComponentChain(ProjectDocument& importer, TessAAF::Layer& layer,
                                               TessAAF::Composition& composition, uint32_t trackIndex);

enum class CropSide { Left, Top, Right, Bottom };
// One crop side as a "Left", "Top", "Right" or "Bottom" percentage from the parameter (or none).
void ConvertCropSide(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                     const AAF::Param* param, CropSide side, std::vector<kvocore::UTF16String>& ids);

enum class PinCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
// One corner pin corner as a point parameter from its x and y parameters (or none).
void ConvertCornerPinCorner(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                            const AAF::Param* x, const AAF::Param* y, PinCorner corner,
                            std::vector<kvocore::UTF16String>& ids);

} // namespace TessAAFImport
