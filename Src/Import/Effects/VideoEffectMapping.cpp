/*
 * Builds the filter chain of a video layer from its AAF effects and converts the parameters of
 * those filters. AddImportedVideoFilters walks the effects in order and, by operation id, adds
 * filters, logs a warning or leaves the effect to the clip's own properties. The Convert functions
 * share one pattern: find the AAF parameter, fill a local KeyframeList, build a parameter object
 * from it and append that object's id to ids. The order of those ids follows the position numbers
 * of the sides and corners, which a compile-time check guards.
 */
#include "Import/Effects/VideoEffectMapping.h"

#include <cmath>

#include "Core/ConversionLog.h"
#include "Import/Params/CheckboxParamObject.h"
#include "Import/Effects/ClipPropertyMapping.h"
#include "Import/Params/ControlParamObject.h"
#include "Model/EffectDefinitions.h"
#include "Import/Effects/EffectParamKeyframes.h"
#include "Import/Params/PercentParamObject.h"
#include "Import/Params/PointParamObject.h"
#include "Import/Chains/VideoComponentChain.h"
#include "Import/Chains/VideoFilterObject.h"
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

// The sides and corners are written in the order of their positions, which the enums follow.
constexpr bool InPositionOrder()
{
    // Both tables are indexed by enum value and their positions are cast back to the enums, so an
    // entry out of place would give a side or corner another one's values.
    for (int i = 0; i < 4; ++i)
        if (Crop::kSides[i].position != i || CornerPin::kCorners[i].position != i)
            return false;
    return Crop::kSides[int(CropSide::Bottom)].position == 3 && CornerPin::kCorners[int(PinCorner::LowerRight)].position == 3;
}
// Zoom is 4 because both crop conversions append its checkbox after the four sides, at index 4 of
// the ids they add.
static_assert(InPositionOrder() && Crop::kZoom == 4);

// A null effect or a missing parameter gives null, which the conversions turn into default values.
// Of duplicates, the last one wins.
const AAF::Param* Find(const AAF::Effect* effect, const AUID& id)
{
    return effect ? LastParamWithID(*effect, id) : nullptr;
}

} // namespace

VideoComponentChain* CreateVideoComponentChain(ProjectDocument& importer, TessAAF::Layer& layer,
                                               TessAAF::Composition& composition, uint32_t trackIndex)
{
    auto* chain = new VideoComponentChain(importer, layer);
    AddImportedVideoFilters(*chain, importer, layer, composition, trackIndex);
    return chain;
}

void AddImportedVideoFilters(VideoComponentChain& chain, ProjectDocument& importer, TessAAF::Layer& layer,
                             TessAAF::Composition& composition, uint32_t trackIndex)
{
    // Filters join the chain in the order of the layer's effects, so changing this walk changes
    // the order of the filters.
    for (const AAF::Effect* effect : layer.GetEffects()) {
        if (!effect)
            continue;
        const AUID& id = effect->GetID();
        if (id == VerticalFlip::kOperation.id) {
            AddVideoFilter(chain, importer, composition, layer, VerticalFlip::kHost.displayName, nullptr);
        } else if (id == HorizontalFlip::kOperation.id) {
            AddVideoFilter(chain, importer, composition, layer, HorizontalFlip::kHost.displayName, nullptr);
        } else if (id == kVideoFlipFlop) {
            // One AAF operation becomes two filters, vertical first, since each flip is a filter
            // of its own.
            AddVideoFilter(chain, importer, composition, layer, VerticalFlip::kHost.displayName, nullptr);
            AddVideoFilter(chain, importer, composition, layer, HorizontalFlip::kHost.displayName, nullptr);
        } else if (id == Crop::kOperation.id) {
            AddVideoFilter(chain, importer, composition, layer, Crop::kHost.displayName, effect);
        } else if (id == Legacy::kPictureInPictureOperation.id) {
            // Only the crop of a picture-in-picture becomes a filter here; its position, scale and
            // level go into the layer's lists through ConvertAvidMotion.
            AddVideoFilter(chain, importer, composition, layer, kAvidCropFilter, effect);
        } else if (id == CornerPin::kOperation.id) {
            AddVideoFilter(chain, importer, composition, layer, CornerPin::kHost.displayName, effect);
        } else if (id == ChromaKey::kOperation.id) {
            AddVideoFilter(chain, importer, composition, layer, ChromaKey::kHost.displayName, effect);
            // The filter is still added, but ChromaKeyParams gives it fixed parameters, so the
            // warning says that the effect's own values are not used.
            AppendLayerEffectWarning(TessAAF::Msg::AllVideoEffectParamsIgnored, *effect, composition, layer, trackIndex);
        } else if (id == Speed::kOperation.id) {
            // The clip takes a constant speed; a varying one cannot be shown.
            if (HasVaryingSpeedRatio(*effect))
                AppendLayerEffectWarning(TessAAF::Msg::CantImportVaryingSpeed, *effect, composition, layer, trackIndex);
        } else if (id == FrameHold::kOperation.id || id == Motion::kPositionOperation.id || id == Motion::kScaleOperation.id || id == Motion::kRotateOperation.id ||
                   id == Opacity::kOperation.id || id == Legacy::kSuperimposeOperation.id) {
            // Clip properties, taken by the clip.
        } else {
            // An operation that matches none of the ids above adds nothing to the chain and leaves
            // only this warning.
            AppendLayerEffectWarning(TessAAF::Msg::CantImportVideoEffect, *effect, composition, layer, trackIndex);
        }
    }
}

void ConvertCropSide(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                     const AAF::Param* param, CropSide side, std::vector<kvocore::UTF16String>& ids)
{
    // The list starts out at 0.0, no crop, and keeps that when the parameter is absent or
    // unreadable.
    KeyframeList list(u"0.0");
    const Crop::Side& entry = Crop::kSides[static_cast<int>(side)];
    // The table entry says whether the side is a leading one, which decides the conversion; the
    // two kinds do not share a formula.
    AddScalarKeyframes(list, param, layer, composition, entry.leading ? LeadingCropToHost : TrailingCropToHost);
    // The parameter object is a temporary that lives until the end of this statement, and only its
    // id is kept. The list must therefore outlive the statement, not the function.
    ids.push_back(PercentParamObject(importer, entry.hostName, &list).GetObjectID());
}

void ConvertCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                 const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids)
{
    for (const Crop::Side& side : Crop::kSides)
        ConvertCropSide(importer, composition, layer, Find(effect, side.param.id), static_cast<CropSide>(side.position),
                        ids);
    // The host crop's zoom switch, off.
    ids.push_back(CheckboxParamObject(importer, u"false").GetObjectID());
}

void ConvertAvidCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                     const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids)
{
    // The byte order comes from a separate parameter of the same effect and applies to the whole
    // crop value.
    const uint16_t byteOrder = ParamByteOrder(Find(effect, Legacy::kByteOrder.id));
    const AAF::Param* crop = Find(effect, Legacy::kCrop.id);
    // The blob holds top, left, bottom, right; the lists are left, top, right, bottom.
    static constexpr int kBlobIndex[] = {1, 0, 3, 2};
    // One parameter carries all four sides, so it is decoded again for each side, and each pass
    // fills one list.
    for (int side = 0; side < 4; ++side) {
        KeyframeList list(u"0.0");
        AddParamKeyframes(
            list, crop, layer, composition,
            [&](const std::vector<uint8_t>& bytes) -> std::optional<Text> {
                std::array<Rational, 4> r;
                if (!DecodeRational4(bytes.data(), bytes.size(), byteOrder, r))
                    return std::nullopt;
                // Side 0, left, takes element 1 of the blob, and side 3, bottom, takes element 2.
                const Rational value = r[kBlobIndex[side]];
                // A zero denominator drops the value for this side only; a blob that cannot be
                // decoded drops it for all four.
                if (value.denominator == 0)
                    return std::nullopt;
                const double percent = AvidCropToHost(double(value.numerator) / double(value.denominator));
                // The fraction is cut towards zero, so 12.9 becomes 12 and -12.9 becomes -12.
                // Going through an integer also turns the negative zero that trunc gives for -0.4
                // into a plain 0.
                return DoubleToText(double(static_cast<int32_t>(std::trunc(percent))));
            },
            ConstantKeyframe::ReplaceStart);
        ids.push_back(PercentParamObject(importer, Crop::kSides[side].hostName, &list).GetObjectID());
    }
    // The same zoom switch as the other crop, so that every crop has the same parameters.
    ids.push_back(CheckboxParamObject(importer, u"false").GetObjectID());
}

// Writes one corner as a single point parameter from two separate AAF curves. Either curve may be
// constant, varying or absent, independently of the other.
void ConvertCornerPinCorner(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                            const AAF::Param* x, const AAF::Param* y, PinCorner corner,
                            std::vector<kvocore::UTF16String>& ids)
{
    const CornerPin::Corner& c = CornerPin::kCorners[static_cast<int>(corner)];
    KeyframeList list(c.defaultText, u"Point");
    // Pins are read in AAF units (-1 to +1); an absent side takes the corner's default there.
    const CurveSide xs = ReadCurveSide(x, PointToAAF(c.x), RationalBytesValue);
    const CurveSide ys = ReadCurveSide(y, PointToAAF(c.y), RationalBytesValue);
    const auto host = PointToHost;
    // Sides without points must be handled here, because MergeCurveSides returns nothing for them
    // and the corner would lose its constant values.
    if (!xs.Varying() && !ys.Varying()) {
        // Read and default values are both in AAF units by now, so the same conversion to host
        // units serves for either.
        list.SetStartKeyframe(new Keyframe(PointText(host(xs.value), host(ys.value)), u"Point", kStartKeyframeTicks));
    } else {
        // When only one side varies, the other supplies its constant or default value at each of
        // the varying side's times.
        for (const CurvePointPair& p : MergeCurveSides(xs, ys))
            list.AddKeyframe(new Keyframe(PointText(host(p.first), host(p.second)), u"Point",
                                          ParamKeyframeTime(layer, composition, p.time)));
    }
    ids.push_back(PointParamObject(importer, &list, c.hostName).GetObjectID());
}

void ConvertCornerPin(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids)
{
    // The x and y parameters of a corner are looked up separately, so a file that holds only one
    // of them still moves the corner along that axis.
    for (const CornerPin::Corner& c : CornerPin::kCorners)
        ConvertCornerPinCorner(importer, composition, layer, Find(effect, c.paramX.id), Find(effect, c.paramY.id),
                               static_cast<PinCorner>(c.position), ids);
}

// Takes no effect, so each imported chroma key gets the same seven parameters whatever the file
// holds.
void ChromaKeyParams(ProjectDocument& importer, std::vector<kvocore::UTF16String>& ids)
{
    // The colour FF00FF00FF00FF00 as a 64-bit decimal.
    KeyframeList color(u"18374966859414961920");
    ids.push_back(ControlParamObject(importer, 5, u"Color", &color).GetObjectID());
    // From here on no keyframe list is passed; the colour is the one parameter given a value in
    // this function.
    ids.push_back(ControlParamObject(importer, 2, u"Similarity", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 2, u"Blend", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 2, u"Threshold", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 2, u"Cutoff", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 7, u"Smoothing", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 4, u"Mask Only", nullptr).GetObjectID());
}

} // namespace TessAAFImport
