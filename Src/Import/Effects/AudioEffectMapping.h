// Audio effects of a clip: the mono and stereo audio gain effects become the layer's level
// keyframes (0.5 is unity gain), which the clip's volume filter writes; every other audio effect
// is dropped with a warning.
#pragma once
#include "Model/EffectValueScales.h"
#include "Platform/kvoString.h"

namespace TessAAFImport {
class ProjectDocument;
}
#include "Import/Effects/EffectMappingHooks.h"

namespace AAF {
class Param;
}

namespace TessAAFImport {

// Level = amplitude x 0.5, a constant appended at the start time. The mapping of a clip's effects
// multiplies every gain of all its gain effects into one such list.
void ConvertAmplitudeToLevel(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                             const AAF::Param* amplitude);
// A constant base gain g as one level at the start time, and each control point v of a varying
// gain curve as the level of the gain v x g (g = 1 when absent), by the 6 dB rule.
void ConvertAudioGain(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Param* baseGain, const AAF::Param* gainCurve);
// 0.5 x 10^(GainToDecibels(gain) / 20), beside its inverse in the value scales.
using EffectDefs::GainToLevel;

} // namespace TessAAFImport
