#include "Import/Effects/AudioEffectMapping.h"

#include <cmath>

#include "Core/ConversionLog.h"
#include "Model/EffectDefinitions.h"
#include "Import/Effects/EffectParamKeyframes.h"
#include "Model/AAFConstantParam.h"
#include "Model/AAFEffect.h"
#include "Model/EffectValueScales.h"
#include "Model/KeyframeList.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

using namespace EffectDefs;

namespace {

// The product of every gain of a clip, in linear terms: the constants multiplied into one factor,
// the curves into one curve at the union of their point times.
struct GainProduct {
    bool anyConstant = false;
    double constant = 1.0;
    CurveSide curve; // no points: no curve

    void Multiply(const CurveSide& side)
    {
        if (side.constant) {
            anyConstant = true;
            constant *= side.value;
        }
        if (!side.Varying())
            return;
        if (!curve.Varying()) {
            curve.points = side.points;
            return;
        }
        std::vector<CurvePoint> product;
        for (const CurvePointPair& p : MergeCurveSides(curve, side))
            product.push_back(CurvePoint{p.time, p.first * p.second});
        curve.points = std::move(product);
    }
};

std::optional<double> GainValue(const std::vector<uint8_t>& bytes) { return RationalBytesValue(bytes); }

// The product as level keyframes: its constant at the start time, its curve's points at their
// times, each level the gain x 0.5 or, by the 6 dB rule, GainToLevel.
void AddGainKeyframes(KeyframeList& list, const GainProduct& product, bool decibelRule, const TessAAF::Layer& layer,
                      const TessAAF::Composition& composition)
{
    const auto level = [decibelRule](double gain) { return decibelRule ? GainToLevel(gain) : ClipLevelToHost(gain); };
    if (product.anyConstant)
        list.AddKeyframe(new Keyframe(DoubleToText(level(product.constant)), {}, kStartKeyframeTicks));
    for (const CurvePoint& p : product.curve.points)
        list.AddKeyframe(new Keyframe(DoubleToText(level(product.constant * p.value)), {},
                                      ParamKeyframeTime(layer, composition, p.time)));
}

} // namespace

void ApplyAudioClipEffects(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition,
                           uint32_t trackIndex)
{
    (void)importer;
    if (!layer.GetLevelKeyframes())
        layer.CreateDefaultParams();
    // Nested gain groups (an outer automation around an inner clip gain) and the parameters of one
    // group all scale the clip's sound: they multiply.
    GainProduct product;
    bool decibelRule = false; // a base gain or gain curve was met: its level follows the 6 dB rule
    for (const AAF::Effect* effect : layer.GetEffects()) {
        if (!effect)
            continue;
        if (effect->GetID() != ClipVolume::kOperation.id && effect->GetID() != kStereoAudioGain) {
            AppendLayerEffectWarning(TessAAF::Msg::CantImportAudioEffect, *effect, composition, layer, trackIndex);
            continue;
        }
        // The parameters form a set keyed by definition: their order carries no meaning.
        const AAF::Param* amplitude = nullptr;
        const AAF::Param* baseGain = nullptr;
        const AAF::Param* gainCurve = nullptr;
        for (const AAF::Param* p : effect->GetParams()) {
            if (!p)
                continue;
            const AUID& id = p->GetParameterDefID();
            if (id == ClipVolume::kAmplitudeParam.id) {
                if (!amplitude)
                    amplitude = p;
            } else if (id == kBaseGain) {
                baseGain = p;
            } else if (id == Legacy::kClipRatio.id) {
                gainCurve = p;
            }
        }
        if (baseGain || gainCurve)
            decibelRule = true;
        product.Multiply(ReadCurveSide(amplitude, 1.0, GainValue));
        // The base gain counts as a constant, the gain curve as control points.
        if (AsConstant(baseGain))
            product.Multiply(ReadCurveSide(baseGain, 1.0, GainValue));
        if (AsVarying(gainCurve))
            product.Multiply(ReadCurveSide(gainCurve, 1.0, GainValue));
    }
    AddGainKeyframes(*layer.GetLevelKeyframes(), product, decibelRule, layer, composition);
    layer.GetLevelKeyframes()->SortKeyframesByTime();
}

} // namespace TessAAFImport
