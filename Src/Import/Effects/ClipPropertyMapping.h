// Video effects that are properties of the clip itself: speed and direction, frame hold, and the
// position, scale, rotation and opacity that the clip's intrinsic motion and opacity filters show
// (the layer's keyframe lists).
#pragma once
#include <optional>

#include "Platform/kvoString.h"

namespace TessAAFImport {
class ProjectDocument;
}
#include "Import/Effects/EffectMappingHooks.h"

namespace AAF {
class Param;
}

namespace TessAAFImport {

// Whether the speed ratio of a speed control effect (its first speed ratio parameter) varies.
bool HasVaryingSpeedRatio(const AAF::Effect& effect);

// The speed of a speed control's constant ratio num/den: den / num (single precision), negative
// backwards; none for a varying, unreadable or zero ratio.
std::optional<float> ConstantSpeed(const AAF::Effect& effect);
// The size of the speed at which a layer plays its media (that of its last speed control with a
// constant speed, as the clip shows it); 1 without one.
double MediaRate(const TessAAF::Layer& layer);

// Constant speed ratio num/den: the clip plays at |den / num| (single precision), backwards when
// negative. A varying, unreadable or zero ratio leaves the clip's speed alone.
void ApplySpeedRatio(ProjectDocument& importer, VideoClip& clip, TessAAF::Composition& composition,
                     TessAAF::Layer& layer, const AAF::Effect& effect);
// Frame hold: the whole clip shows one frame, the first, the last or one marked on the clip.
void ApplyFrameHold(ProjectDocument& importer, VideoClip& clip, TessAAF::Composition& composition,
                    TessAAF::Layer& layer);
void ConvertPositionParam(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                          const AAF::Effect& effect);
void ApplyScaleParams(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Effect& effect);
void ConvertScaleParam(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                       const AAF::Param* param, char axis);
void ConvertRotationParam(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                          const AAF::Effect& effect);
// Picture-in-picture: Avid position, scale pair and level into the layer's lists.
void ConvertAvidMotion(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                       const AAF::Effect& effect);
void ConvertPosition(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                     const AAF::Param* x, const AAF::Param* y, uint16_t byteOrder);
void ConvertScalePair(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Param* param, uint16_t byteOrder);
void ConvertLevelToOpacity(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                           const AAF::Param* param);
// The legacy form's superimpose: its key opacity, in percent, as the layer's opacity.
void ConvertSuperimposeOpacity(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                               const AAF::Param* param);

} // namespace TessAAFImport
