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

// 0.5 x 10^(GainToDecibels(gain) / 20), beside its inverse in the value scales.
using EffectDefs::GainToLevel;

} // namespace TessAAFImport
