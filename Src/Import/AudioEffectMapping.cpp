#include "Import/AudioEffectMapping.h"

#include <cmath>

#include "Host/ConversionLog.h"
#include "Import/EffectDefinitionIDs.h"
#include "Import/EffectParamKeyframes.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFEffect.h"
#include "Model/KeyframeList.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

using namespace EffectIDs;

void ApplyAudioClipEffects(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition,
                           uint32_t trackIndex)
{
    if (!layer.GetLevelKeyframes())
        layer.CreateDefaultParams();
    for (const AAF::Effect* effect : layer.GetEffects()) {
        if (!effect)
            continue;
        if (effect->GetID() != kMonoAudioGain && effect->GetID() != kStereoAudioGain) {
            AppendLayerEffectWarning(TessAAF::Msg::CantImportAudioEffect, *effect, composition, layer, trackIndex);
            continue;
        }
        // The parameters form a set keyed by definition, so their order carries no meaning: a base
        // gain or gain curve anywhere wins over the amplitude, which then stands in for a missing
        // base gain (a clip gain beside its automation).
        const AAF::Param* amplitude = nullptr;
        const AAF::Param* baseGain = nullptr;
        const AAF::Param* gainCurve = nullptr;
        for (const AAF::Param* p : effect->GetParams()) {
            if (!p)
                continue;
            const AUID& id = p->GetParameterDefID();
            if (id == kAmplitude) {
                if (!amplitude)
                    amplitude = p;
            } else if (id == kBaseGain) {
                baseGain = p;
            } else if (id == kGainCurve) {
                gainCurve = p;
            }
        }
        if (baseGain || gainCurve)
            ConvertAudioGain(importer, composition, layer, baseGain ? baseGain : amplitude, gainCurve);
        else
            ConvertAmplitudeToLevel(importer, composition, layer, amplitude);
    }
    // Nested gain groups each add their keyframes (an outer curve, then an inner clip gain at the
    // start time): keep the list in time order.
    layer.GetLevelKeyframes()->SortKeyframesByTime();
}

void ConvertAmplitudeToLevel(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                             const AAF::Param* amplitude)
{
    AddScalarKeyframes(*layer.GetLevelKeyframes(), amplitude, layer, composition, [](double v) { return v * 0.5; },
                       ConstantKeyframe::Append);
}

double GainToLevel(double gain)
{
    return 0.5 * std::pow(10.0, GainToDecibels(gain) / 20.0);
}

void ConvertAudioGain(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Param* baseGain, const AAF::Param* gainCurve)
{
    KeyframeList& list = *layer.GetLevelKeyframes();
    const AAF::ConstantParam* base = AsConstant(baseGain);
    const std::optional<double> g = base ? RationalBytesValue(base->GetValueBytes()) : std::nullopt;
    const double gain = g.value_or(1.0);
    if (g)
        list.AddKeyframe(new Keyframe(DoubleToText(GainToLevel(gain)), {}, kStartKeyframeTicks));
    if (AsVarying(gainCurve))
        AddScalarKeyframes(list, gainCurve, layer, composition, [gain](double v) { return GainToLevel(v + gain - 1.0); },
                           ConstantKeyframe::Append);
}

} // namespace TessAAFImport
