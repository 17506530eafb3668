#include "Import/Effects/VideoEffectMapping.h"

#include <cmath>

#include "Core/ConversionLog.h"
#include "Import/Params/CheckboxParamObject.h"
#include "Import/Effects/ClipPropertyMapping.h"
#include "Import/Params/ControlParamObject.h"
#include "Import/Effects/EffectDefinitionIDs.h"
#include "Import/Effects/EffectParamKeyframes.h"
#include "Import/Params/PercentParamObject.h"
#include "Import/Params/PointParamObject.h"
#include "Import/Chains/VideoComponentChain.h"
#include "Import/Chains/VideoFilterObject.h"
#include "Model/AAFEffect.h"
#include "Model/KeyframeList.h"
#include "Model/ParamValueCodec.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFLayer.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace TessAAFImport {

using namespace EffectIDs;

namespace {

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
    for (const AAF::Effect* effect : layer.GetEffects()) {
        if (!effect)
            continue;
        const AUID& id = effect->GetID();
        if (id == kVideoFlip) {
            AddVideoFilter(chain, importer, composition, layer, u"Vertical Flip", nullptr);
        } else if (id == kVideoFlop) {
            AddVideoFilter(chain, importer, composition, layer, u"Horizontal Flip", nullptr);
        } else if (id == kVideoFlipFlop) {
            AddVideoFilter(chain, importer, composition, layer, u"Vertical Flip", nullptr);
            AddVideoFilter(chain, importer, composition, layer, u"Horizontal Flip", nullptr);
        } else if (id == kVideoCrop) {
            AddVideoFilter(chain, importer, composition, layer, u"Crop", effect);
        } else if (id == kPictureInPicture) {
            AddVideoFilter(chain, importer, composition, layer, u"AvidCrop", effect);
        } else if (id == kVideoCornerPinning) {
            AddVideoFilter(chain, importer, composition, layer, u"Corner Pin", effect);
        } else if (id == kVideoChromaKey) {
            AddVideoFilter(chain, importer, composition, layer, u"Chroma Key", effect);
            AppendLayerEffectWarning(TessAAF::Msg::AllVideoEffectParamsIgnored, *effect, composition, layer, trackIndex);
        } else if (id == kVideoSpeedControl) {
            // The clip takes a constant speed; a varying one cannot be shown.
            if (HasVaryingSpeedRatio(*effect))
                AppendLayerEffectWarning(TessAAF::Msg::CantImportVaryingSpeed, *effect, composition, layer, trackIndex);
        } else if (id == kVideoRepeat || id == kVideoPosition || id == kVideoScale || id == kVideoRotate ||
                   id == kVideoDissolve) {
            // Clip properties, taken by the clip.
        } else {
            AppendLayerEffectWarning(TessAAF::Msg::CantImportVideoEffect, *effect, composition, layer, trackIndex);
        }
    }
}

void ConvertCropSide(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                     const AAF::Param* param, CropSide side, std::vector<kvocore::UTF16String>& ids)
{
    KeyframeList list(u"0.0");
    const bool leading = side == CropSide::Left || side == CropSide::Top;
    AddScalarKeyframes(list, param, layer, composition,
                       [leading](double v) { return leading ? (v + 1.0) * 50.0 : (1.0 - v) * 50.0; });
    static constexpr const char16_t* kNames[] = {u"Left", u"Top", u"Right", u"Bottom"};
    ids.push_back(PercentParamObject(importer, kNames[static_cast<int>(side)], &list).GetObjectID());
}

void ConvertCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                 const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids)
{
    ConvertCropSide(importer, composition, layer, Find(effect, kCropLeft), CropSide::Left, ids);
    ConvertCropSide(importer, composition, layer, Find(effect, kCropTop), CropSide::Top, ids);
    ConvertCropSide(importer, composition, layer, Find(effect, kCropRight), CropSide::Right, ids);
    ConvertCropSide(importer, composition, layer, Find(effect, kCropBottom), CropSide::Bottom, ids);
    // The host crop's zoom switch, off.
    ids.push_back(CheckboxParamObject(importer, u"false").GetObjectID());
}

void ConvertAvidCrop(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                     const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids)
{
    const uint16_t byteOrder = ParamByteOrder(Find(effect, kAvidParameterByteOrder));
    const AAF::Param* crop = Find(effect, kAvidCrop);
    // The blob holds top, left, bottom, right; the lists are left, top, right, bottom.
    static constexpr int kBlobIndex[] = {1, 0, 3, 2};
    static constexpr const char16_t* kNames[] = {u"Left", u"Top", u"Right", u"Bottom"};
    for (int side = 0; side < 4; ++side) {
        KeyframeList list(u"0.0");
        AddParamKeyframes(
            list, crop, layer, composition,
            [&](const std::vector<uint8_t>& bytes) -> std::optional<Text> {
                std::array<Rational, 4> r;
                if (!DecodeRational4(bytes.data(), bytes.size(), byteOrder, r))
                    return std::nullopt;
                const Rational value = r[kBlobIndex[side]];
                if (value.denominator == 0)
                    return std::nullopt;
                const double percent = std::fabs(double(value.numerator) / double(value.denominator) * 100.0 / 999.0);
                return DoubleToText(double(static_cast<int32_t>(std::trunc(percent))));
            },
            ConstantKeyframe::ReplaceStart);
        ids.push_back(PercentParamObject(importer, kNames[side], &list).GetObjectID());
    }
    // The same zoom switch as the other crop, so that every crop has the same parameters.
    ids.push_back(CheckboxParamObject(importer, u"false").GetObjectID());
}

void ConvertCornerPinCorner(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                            const AAF::Param* x, const AAF::Param* y, PinCorner corner,
                            std::vector<kvocore::UTF16String>& ids)
{
    struct Corner {
        double x, y;
        const char16_t* start;
        const char16_t* name;
    };
    static constexpr Corner kCorners[] = {
        {0.0, 0.0, u"0.0:0.0", u"Upper Left"},
        {1.0, 0.0, u"1.0:0.0", u"Upper Right"},
        {0.0, 1.0, u"0.0:1.0", u"Lower Left"},
        {1.0, 1.0, u"1.0:1.0", u"Lower Right"},
    };
    const Corner& c = kCorners[static_cast<int>(corner)];
    KeyframeList list(c.start, u"Point");
    // Pins are read in AAF units (-1 to +1); an absent side takes the corner's default there.
    const CurveSide xs = ReadCurveSide(x, c.x * 2.0 - 1.0, RationalBytesValue);
    const CurveSide ys = ReadCurveSide(y, c.y * 2.0 - 1.0, RationalBytesValue);
    auto host = [](double v) { return (v + 1.0) * 0.5; };
    if (!xs.Varying() && !ys.Varying()) {
        list.SetStartKeyframe(new Keyframe(PointText(host(xs.value), host(ys.value)), u"Point", kStartKeyframeTicks));
    } else {
        for (const CurvePointPair& p : MergeCurveSides(xs, ys))
            list.AddKeyframe(new Keyframe(PointText(host(p.first), host(p.second)), u"Point",
                                          ParamKeyframeTime(layer, composition, p.time)));
    }
    ids.push_back(PointParamObject(importer, &list, c.name).GetObjectID());
}

void ConvertCornerPin(ProjectDocument& importer, TessAAF::Composition& composition, TessAAF::Layer& layer,
                      const AAF::Effect* effect, std::vector<kvocore::UTF16String>& ids)
{
    ConvertCornerPinCorner(importer, composition, layer, Find(effect, kPinTopLeftX), Find(effect, kPinTopLeftY),
                           PinCorner::UpperLeft, ids);
    ConvertCornerPinCorner(importer, composition, layer, Find(effect, kPinTopRightX), Find(effect, kPinTopRightY),
                           PinCorner::UpperRight, ids);
    ConvertCornerPinCorner(importer, composition, layer, Find(effect, kPinBottomLeftX), Find(effect, kPinBottomLeftY),
                           PinCorner::LowerLeft, ids);
    ConvertCornerPinCorner(importer, composition, layer, Find(effect, kPinBottomRightX), Find(effect, kPinBottomRightY),
                           PinCorner::LowerRight, ids);
}

void ChromaKeyParams(ProjectDocument& importer, std::vector<kvocore::UTF16String>& ids)
{
    // The colour FF00FF00FF00FF00 as a 64-bit decimal.
    KeyframeList color(u"18374966859414961920");
    ids.push_back(ControlParamObject(importer, 5, u"Color", &color).GetObjectID());
    ids.push_back(ControlParamObject(importer, 2, u"Similarity", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 2, u"Blend", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 2, u"Threshold", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 2, u"Cutoff", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 7, u"Smoothing", nullptr).GetObjectID());
    ids.push_back(ControlParamObject(importer, 4, u"Mask Only", nullptr).GetObjectID());
}

} // namespace TessAAFImport
