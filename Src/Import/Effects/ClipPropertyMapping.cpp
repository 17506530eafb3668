/*
 * Carries a layer's effects over to its video clip. ApplyVideoClipProperties makes sure the
 * keyframe lists exist, then sends each effect by its ID to a converter. Speed and frame hold
 * change the clip itself, while position, scale, rotation and opacity end up in the layer's
 * keyframe lists. Converters for Avid effects decode blobs with a stated byte order and share the
 * list-writing helpers with the others. HasVaryingSpeedRatio, ConstantSpeed and MediaRate answer
 * questions about speed without changing anything.
 */
#include "Import/Effects/ClipPropertyMapping.h"

#include <array>
#include <cmath>

#include "Model/EffectDefinitions.h"
#include "Import/Effects/EffectParamKeyframes.h"
#include "Import/Objects/MarkersObject.h"
#include "Import/Sequence/VideoClip.h"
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

// The first rational of an "AvidPosition" blob as a host position.
std::optional<double> AvidPositionValue(const std::vector<uint8_t>& bytes, uint16_t byteOrder)
{
    // All three rationals must decode, though just the first is used. A zero denominator in it
    // yields no value, which avoids a division by zero.
    std::array<Rational, 3> r;
    if (!DecodeRational3(bytes.data(), bytes.size(), byteOrder, r) || r[0].denominator == 0)
        return std::nullopt;
    return AvidPositionToHost(double(r[0].numerator) / double(r[0].denominator));
}

// Writes a pair of sides into the layer's position list: the start keyframe when neither varies,
// else one timed point per merged time.
void WritePosition(TessAAF::Layer& layer, const TessAAF::Composition& composition, const CurveSide& x,
                   const CurveSide& y, double (*toHost)(double))
{
    KeyframeList& list = *layer.GetPositionKeyframes();
    // With two constant sides the point replaces the start keyframe; otherwise points are added at
    // their own times. toHost is applied to both coordinates, so callers must pass sides in the
    // unit it expects.
    if (!x.Varying() && !y.Varying()) {
        list.SetStartKeyframe(new Keyframe(PointText(toHost(x.value), toHost(y.value)), u"Point", kStartKeyframeTicks));
        return;
    }
    for (const CurvePointPair& p : MergeCurveSides(x, y))
        list.AddKeyframe(new Keyframe(PointText(toHost(p.first), toHost(p.second)), u"Point",
                                      ParamKeyframeTime(layer, composition, p.time)));
}

} // namespace

void ApplyVideoClipProperties(ProjectDocument& importer, VideoClip& clip, TessAAF::Layer& layer,
                              TessAAF::Composition& composition)
{
    // One missing list is enough to create the defaults. The converters below dereference these
    // lists without a check, so this has to run first.
    if (!layer.GetPositionKeyframes() || !layer.GetScaleXKeyframes() || !layer.GetScaleYKeyframes() ||
        !layer.GetRotationKeyframes() || !layer.GetOpacityKeyframes())
        layer.CreateDefaultParams();
    // Effects are applied in the layer's order, and several kinds can write to the same list:
    // opacity, superimpose and picture-in-picture all reach the opacity keyframes. An effect with
    // any other ID is passed over without a warning.
    for (const AAF::Effect* effect : layer.GetEffects()) {
        if (!effect)
            continue;
        const AUID& id = effect->GetID();
        if (id == Speed::kOperation.id)
            ApplySpeedRatio(importer, clip, composition, layer, *effect);
        else if (id == FrameHold::kOperation.id)
            ApplyFrameHold(importer, clip, composition, layer);
        else if (id == Motion::kPositionOperation.id)
            ConvertPositionParam(importer, composition, layer, *effect);
        else if (id == Motion::kScaleOperation.id)
            ApplyScaleParams(importer, composition, layer, *effect);
        else if (id == Motion::kRotateOperation.id)
            ConvertRotationParam(importer, composition, layer, *effect);
        else if (id == Legacy::kPictureInPictureOperation.id)
            ConvertAvidMotion(importer, composition, layer, *effect);
        else if (id == Opacity::kOperation.id)
            ConvertLevelToOpacity(importer, composition, layer, LastParamWithID(*effect, Opacity::kLevelParam.id));
        else if (id == Legacy::kSuperimposeOperation.id)
            ConvertSuperimposeOpacity(importer, composition, layer, LastParamWithID(*effect, Legacy::kKeyOpacity.id));
    }
}

bool HasVaryingSpeedRatio(const AAF::Effect& effect)
{
    // Either ratio parameter is accepted. A constant ratio and an absent one both give false.
    return AsVarying(FirstParamWithIDs(effect, {Speed::kRatio.id, Legacy::kRatio.id})) != nullptr;
}

// Gives the signed host speed of a constant ratio, where a negative value means backwards. A
// varying or absent ratio gives no value, so callers must handle that case.
std::optional<float> ConstantSpeed(const AAF::Effect& effect)
{
    const AAF::ConstantParam* ratio = AsConstant(FirstParamWithIDs(effect, {Speed::kRatio.id, Legacy::kRatio.id}));
    if (!ratio)
        return std::nullopt;
    // A zero denominator is no ratio; a zero numerator would be an endless speed.
    const std::optional<Rational> r = DecodeRationalValueBytes(ratio->GetValue(), ratio->GetValueSize());
    if (!r || r->numerator == 0)
        return std::nullopt;
    return SpeedToHost(*r);
}

// The playback rate of a layer, without its direction. Speed effects with no usable constant ratio
// are skipped, and the last usable one wins rather than multiplying: speeds of 2 and then -3 give
// 3. With none, the rate is 1.
double MediaRate(const TessAAF::Layer& layer)
{
    double rate = 1.0;
    for (const AAF::Effect* effect : layer.GetEffects())
        if (effect && effect->GetID() == Speed::kOperation.id)
            if (const std::optional<float> f = ConstantSpeed(*effect))
                rate = double(std::fabs(*f));
    return rate;
}

void ApplySpeedRatio(ProjectDocument&, VideoClip& clip, TessAAF::Composition&, TessAAF::Layer&,
                     const AAF::Effect& effect)
{
    const std::optional<float> f = ConstantSpeed(effect);
    // A varying or unusable ratio leaves the clip's speed and direction as they were.
    if (!f)
        return;
    // Size and direction are stored apart: a speed of -2 becomes a playback speed of 2 with the
    // backwards flag set. A forward speed does not touch the flag.
    clip.SetPlaybackSpeed(double(std::fabs(*f)));
    if (*f < 0)
        clip.SetPlayBackwards(u"true");
}

void ApplyFrameHold(ProjectDocument& importer, VideoClip& clip, TessAAF::Composition& composition,
                    TessAAF::Layer& layer)
{
    // The clip spans the whole layer from zero; the source start is not used as an in point but
    // selects the held frame below.
    clip.SetInPoint(0);
    clip.SetOutPoint(layer.GetLengthTicks());
    // The held frame, counted in the composition's frames.
    const Rational rate = composition.GetEditRate();
    // Both sides of the comparison below are converted to whole frames at the same rate. For a
    // length of 100 frames, a start at frame 0 gives hold 1, frame 99 gives hold 2, and frame 40
    // gives hold 3 with a marker.
    const int64_t start = TicksToUnits(layer.GetSourceStart(), rate);
    // Tested first, so a layer of a single frame, whose first frame is also its last, gets hold 1.
    if (start == 0) {
        clip.SetFrameHold(1);
    } else if (start == TicksToUnits(layer.GetLength(), rate) - 1) {
        clip.SetFrameHold(2);
    } else {
        clip.SetFrameHold(3);
        // The marker takes the source start in its original unit, not the frame count computed
        // above.
        MarkerObject marker(importer, layer.GetSourceStart(), u"0", Text());
        clip.AddMarker(marker);
    }
}

void ConvertPositionParam(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                          const AAF::Effect& effect)
{
    // Offsets are read in AAF units (-1 to +1); an absent one is centred (0).
    const CurveSide x = ReadCurveSide(LastParamWithID(effect, Motion::kPositionX.id), 0.0, RationalBytesValue);
    // The sides stay in AAF units until WritePosition applies PointToHost, so the default of 0 is
    // converted along with real values.
    const CurveSide y = ReadCurveSide(LastParamWithID(effect, Motion::kPositionY.id), 0.0, RationalBytesValue);
    WritePosition(layer, composition, x, y, PointToHost);
}

// Each axis is handled by itself; when a parameter is absent, that axis keeps the keyframes it
// already has.
void ApplyScaleParams(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Effect& effect)
{
    if (const AAF::Param* x = LastParamWithID(effect, Motion::kScaleXParam.id))
        ConvertScaleParam(importer, composition, layer, x, 'X');
    if (const AAF::Param* y = LastParamWithID(effect, Motion::kScaleYParam.id))
        ConvertScaleParam(importer, composition, layer, y, 'Y');
}

void ConvertScaleParam(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                       const AAF::Param* param, char axis)
{
    // Any axis other than 'X' is taken as Y.
    KeyframeList& list = axis == 'X' ? *layer.GetScaleXKeyframes() : *layer.GetScaleYKeyframes();
    AddScalarKeyframes(list, param, layer, composition, ScaleToHost);
}

void ConvertRotationParam(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                          const AAF::Effect& effect)
{
    AddScalarKeyframes(*layer.GetRotationKeyframes(), FirstParamWithIDs(effect, {Motion::kRotationParam.id}), layer, composition,
                       RotationToHost);
}

// Splits one picture-in-picture effect into position, scale and opacity. The byte order is read
// once from its own parameter and passed on for the position and scale blobs; the level goes
// through the ordinary opacity path without it. Rotation is not touched.
void ConvertAvidMotion(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                       const AAF::Effect& effect)
{
    const AAF::Param* x = LastParamWithID(effect, Legacy::kPositionX.id);
    const AAF::Param* y = LastParamWithID(effect, Legacy::kPositionY.id);
    const uint16_t byteOrder = ParamByteOrder(LastParamWithID(effect, Legacy::kByteOrder.id));
    const AAF::Param* scale = LastParamWithID(effect, Legacy::kScale.id);
    const AAF::Param* level = LastParamWithID(effect, Opacity::kLevelParam.id);
    ConvertPosition(importer, composition, layer, x, y, byteOrder);
    ConvertScalePair(importer, composition, layer, scale, byteOrder);
    ConvertLevelToOpacity(importer, composition, layer, level);
}

void ConvertPosition(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                     const AAF::Param* x, const AAF::Param* y, uint16_t byteOrder)
{
    // AvidPositionValue already returns host positions, unlike the plain rational reader used by
    // ConvertPositionParam.
    auto valueOf = [byteOrder](const std::vector<uint8_t>& bytes) { return AvidPositionValue(bytes, byteOrder); };
    // Values are converted as they are read; an absent side is centred (0.5).
    const CurveSide xs = ReadCurveSide(x, 0.5, valueOf);
    const CurveSide ys = ReadCurveSide(y, 0.5, valueOf);
    // The identity function keeps WritePosition from converting a second time; the default of 0.5
    // is likewise already a host value.
    WritePosition(layer, composition, xs, ys, [](double v) { return v; });
}

// One parameter holds both scale factors, so it is read twice: the first rational feeds the X
// list, the second the Y list.
void ConvertScalePair(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Param* param, uint16_t byteOrder)
{
    for (int axis = 0; axis < 2; ++axis) {
        KeyframeList& list = axis == 0 ? *layer.GetScaleXKeyframes() : *layer.GetScaleYKeyframes();
        AddParamKeyframes(
            list, param, layer, composition,
            [&](const std::vector<uint8_t>& bytes) -> std::optional<Text> {
                std::array<Rational, 2> r;
                // Only the current axis's denominator is checked. With 1/2 and 3/0, X gets the
                // host scale for 0.5 while Y gets no value.
                if (!DecodeRational2(bytes.data(), bytes.size(), byteOrder, r) || r[axis].denominator == 0)
                    return std::nullopt;
                return DoubleToText(ScaleToHost(double(r[axis].numerator) / double(r[axis].denominator)));
            },
            ConstantKeyframe::ReplaceStart);
    }
}

void ConvertLevelToOpacity(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                           const AAF::Param* param)
{
    // Shared by the opacity effect and picture-in-picture, which pass the same kind of level
    // parameter.
    AddScalarKeyframes(*layer.GetOpacityKeyframes(), param, layer, composition, OpacityToHost);
}

void ConvertSuperimposeOpacity(ProjectDocument&, TessAAF::Composition& composition, TessAAF::Layer& layer,
                               const AAF::Param* param)
{
    // Writes to the same list as ConvertLevelToOpacity but through a different scale, so the two
    // parameters must not be swapped.
    AddScalarKeyframes(*layer.GetOpacityKeyframes(), param, layer, composition, AvidOpacityToHost);
}

} // namespace TessAAFImport
