// The clip and track effects of the legacy form. Blobs hold 16.16 fixed-point rationals in the
// byte order 0x4949: position, scale and crop edges by the scales of Model/EffectValueScales.h,
// each beside the import's reading of the same blob.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Export/EffectValues.h"
#include "Export/LegacyExporter.h"
#include "Core/ConversionLog.h"
#include "Model/KeyframeCurves.h"
#include "Model/ParamValueCodec.h"
#include "Model/TimeConversion.h"

namespace TessAAFExport {

using namespace EffectDefs;

namespace {

// X and Y are separate parameters, each with a blob of its own. Only the first of the blob's
// values is set here; the others keep what AvidPositionValue starts with.
std::vector<uint8_t> PositionBlob(double v)
{
    AvidPositionValue blob;
    SetFixedRational(blob.values[0], AvidPositionToAAF(v));
    return EncodeRational3(blob.values);
}

std::vector<uint8_t> ScaleBlob(double xPercent, double yPercent)
{
    AvidScaleValue blob;
    blob.Set(ScaleToAAF(xPercent), ScaleToAAF(yPercent));
    return EncodeRational2(blob.values);
}

// Host crop edges left, top, right, bottom as the blob (top, left, -bottom, -right).
std::vector<uint8_t> CropBlob(double left, double top, double right, double bottom)
{
    // Set takes top, left, bottom, right, so the edges change places within each pair. Passing
    // them in the host's order would crop the wrong sides.
    AvidCropValue blob;
    blob.Set(AvidCropToAAF(top), AvidCropToAAF(left), AvidCropToAAF(bottom), AvidCropToAAF(right));
    return EncodeRational4(blob.values);
}

AAF::ConstantParam* MakeConstantBytes(const Def& def, const AUID& type, const std::vector<uint8_t>& bytes)
{
    auto* param = new AAF::ConstantParam();
    param->SetParameterDefID(def.id);
    param->SetValueTypeID(type);
    param->SetName(def.name);
    param->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return param;
}

// Added once to each picture-in-picture effect, when it is made, and to each superimpose effect.
AAF::ConstantParam* MakeByteOrder()
{
    return MakeConstantBytes(Legacy::kByteOrder, kUInt16Type, EncodeUInt16Bytes(NativeByteOrder()));
}

// Returned as a unique_ptr, unlike the constants, because callers add points before they hand the
// parameter over. An exception on the way then frees it; release() passes it to the effect.
std::unique_ptr<AAF::VaryingParam> MakeVarying(const Def& def, const AUID& type)
{
    auto param = std::make_unique<AAF::VaryingParam>();
    param->SetParameterDefID(def.id);
    param->SetValueTypeID(type);
    param->SetName(def.name);
    return param;
}

// Points are appended, so callers must add them in time order.
void AddPoint(AAF::VaryingParam& param, const std::vector<uint8_t>& bytes, Rational time)
{
    auto* point = new AAF::ControlPoint();
    point->SetValue(bytes.data(), static_cast<uint32_t>(bytes.size()));
    point->SetTimeRational(time);
    param.AddControlPoint(point);
}

// The defaults are the neutral position, which ConvertPosition treats as no change.
struct Point {
    double x = 0.5;
    double y = 0.5;
};

// "0.25:0.75" gives x 0.25 and y 0.75. Text without two numbers gives the neutral point for both
// axes, so a half-read pair is not used.
Point PointOf(const Text& text)
{
    float x = 0.0f, y = 0.0f;
    if (!ParseFloatPairColon(text, x, y))
        return Point{};
    return Point{double(x), double(y)};
}

// The clip's source length in edit units, and a keyframe's offset into it, clamped.
int64_t SourceUnits(const TessAAF::Composition& composition, const TessAAF::Layer& layer)
{
    return TicksToUnits(layer.GetSourceLength(), composition.GetEditRate());
}

int64_t KeyframeUnits(int64_t ticks, const TessAAF::Composition& composition, const TessAAF::Layer& layer)
{
    const int64_t t = TicksToUnits(ticks - layer.GetSourceStart(), composition.GetEditRate());
    // A keyframe before the clip moves to 0 and one after it to the clip's end. The inner max
    // keeps the upper bound from falling below the lower one, for which std::clamp is undefined.
    return std::clamp<int64_t>(t, 0, std::max<int64_t>(SourceUnits(composition, layer), 0));
}

// Units of the source length as a control-point time; 0/1 for a clip of no length.
Rational UnitsTime(double units, int64_t length)
{
    if (length <= 0)
        return Rational{0, 1};
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // The units arrive as a double from the merged curves and are cut to a whole unit: 10.7 of 100
    // becomes 10/100.
    const double t = std::clamp(std::trunc(units), 0.0, double(length));
    // A length beyond 32 bits is scaled so that the end of the clip becomes kMax/kMax and the
    // fraction is kept.
    if (length > kMax)
        return Rational{static_cast<int32_t>(t / double(length) * double(kMax)), static_cast<int32_t>(kMax)};
    return Rational{static_cast<int32_t>(t), static_cast<int32_t>(length)};
}

} // namespace

void LegacyExporter::DroppedEffectWarning(const char* key, const Text& name, const TessAAF::Composition& composition,
                                          const TessAAF::Layer& layer) const
{
    // Stands in when no warning track is set, since EffectWarning is passed a track by reference.
    static const TessAAF::Track kNoTrack;
    EffectWarning(key, name, composition, mWarningTrack ? *mWarningTrack : kNoTrack, mWarningTrackIndex,
                  TicksToUnits(layer.GetStart(), composition.GetEditRate()));
}

// Position, scale and crop share one effect per layer. The first of them to need it creates it
// with its byte order parameter; later calls find it on the layer and add nothing. After this call
// the layer's pointer is set.
bool LegacyExporter::GetPictureInPictureEffect(TessAAF::Layer& layer)
{
    if (layer.GetPictureInPictureEffect())
        return true;
    AAF::Effect* effect = layer.AddEffect(MakeEffect(Legacy::kPictureInPictureOperation, 2, 0));
    effect->AddParam(MakeByteOrder());
    layer.SetPictureInPictureEffect(effect);
    return true;
}

bool LegacyExporter::ConvertPosition(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                     TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const HostParam position = ParamAt(component.GetParams(), Motion::kPosition, 0.0, project);
        const Point p = position.present ? PointOf(position.text) : Point{};
        // A neutral static position without keyframes adds no effect. Even one keyframe at the
        // neutral point goes on, because the keyframe list is then not empty.
        if (p.x == 0.5 && p.y == 0.5 && position.keyframes.empty())
            return true;
        GetPictureInPictureEffect(layer);
        return AddPositionParams(composition, layer, *layer.GetPictureInPictureEffect(), position);
    } catch (...) {
        return false;
    }
}

// Two or more keyframes give varying parameters, one or none a constant. An exception gives false,
// but what was already added to the effect stays there.
bool LegacyExporter::AddPositionParams(TessAAF::Composition& composition, TessAAF::Layer& layer,
                                       AAF::Effect& picture, const HostParam& position)
{
    try {
        if (position.keyframes.size() > 1) {
            auto x = MakeVarying(Legacy::kPositionX, kAvidPositionType);
            auto y = MakeVarying(Legacy::kPositionY, kAvidPositionType);
            // Each keyframe is split into one X and one Y point at the same time, so both curves
            // have equal numbers of points.
            for (const KeyframeRecord& keyframe : position.keyframes) {
                const Point p = PointOf(keyframe.GetValue());
                const Rational time = ClipKeyframeTime(keyframe.GetTime(), composition, layer);
                AddPoint(*x, PositionBlob(p.x), time);
                AddPoint(*y, PositionBlob(p.y), time);
            }
            // The point at time 0 is added while the parameter is still owned here; after
            // release() the unique_ptr is null.
            FinishVaryingParam(*x);
            picture.AddParam(x.release());
            FinishVaryingParam(*y);
            picture.AddParam(y.release());
            return true;
        }
        // A single keyframe takes precedence over the static text, and an absent parameter falls
        // back to the neutral point.
        const Point p = position.keyframes.size() == 1 ? PointOf(position.keyframes[0].GetValue())
                        : position.present             ? PointOf(position.text)
                                                       : Point{};
        picture.AddParam(MakeConstantBytes(Legacy::kPositionX, kAvidPositionType, PositionBlob(p.x)));
        picture.AddParam(MakeConstantBytes(Legacy::kPositionY, kAvidPositionType, PositionBlob(p.y)));
        return true;
    } catch (...) {
        return false;
    }
}

bool LegacyExporter::ConvertScale(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                  TessAAF::Layer& layer, ExportProject& project)
{
    try {
        // ScaleAt gives the height first, while ConvertAvidScale takes the horizontal scale first,
        // hence the changed order in the call below.
        const auto [height, horizontal] = ScaleAt(component.GetParams(), project);
        // 100 percent on both axes without change adds nothing, so the layer may still have no
        // picture effect after this.
        if (height.IsNeutral(100.0) && horizontal.IsNeutral(100.0))
            return true;
        GetPictureInPictureEffect(layer);
        // Set before the conversion, so the layer stays marked even if adding the parameter fails.
        layer.SetPictureScaleSet(true);
        return ConvertAvidScale(composition, layer, *layer.GetPictureInPictureEffect(), horizontal, height);
    } catch (...) {
        return false;
    }
}

// One scale blob holds both axes, so keyframes that exist on one axis only still need a value for
// the other. Two constant axes give one constant blob; otherwise the two curves are merged and
// each merged point becomes a blob.
bool LegacyExporter::ConvertAvidScale(TessAAF::Composition& composition, TessAAF::Layer& layer, AAF::Effect& picture,
                                      const HostParam& horizontal, const HostParam& vertical)
{
    try {
        // A single keyframe counts as a constant and its value replaces the static one.
        const auto constantOf = [](const HostParam& p) {
            return p.keyframes.size() == 1 ? KeyframeValue(p.keyframes[0]) : p.value;
        };
        const bool xConstant = horizontal.keyframes.size() <= 1;
        const bool yConstant = vertical.keyframes.size() <= 1;
        if (xConstant && yConstant) {
            picture.AddParam(
                MakeConstantBytes(Legacy::kScale, kAvidScaleType, ScaleBlob(constantOf(horizontal), constantOf(vertical))));
            return true;
        }
        const auto curveOf = [&](const HostParam& p, bool constant) {
            std::vector<CurvePoint> curve;
            // A constant axis gives an empty curve; the merge gets its value through the separate
            // constant arguments.
            if (constant)
                return curve;
            for (const KeyframeRecord& keyframe : p.keyframes)
                curve.push_back(CurvePoint{double(KeyframeUnits(keyframe.GetTime(), composition, layer)),
                                           KeyframeValue(keyframe)});
            // The curve is extended back to the clip's start with its first value: a first
            // keyframe of 50 percent at unit 10 gets another of 50 at unit 0.
            if (!curve.empty() && curve.front().time != 0.0)
                curve.insert(curve.begin(), CurvePoint{0.0, curve.front().value});
            return curve;
        };
        std::vector<CurvePointPair> merged;
        // The horizontal axis is passed first, so in each merged pair first is x and second is y,
        // the order ScaleBlob expects.
        MergeKeyframeCurves(xConstant, yConstant, constantOf(horizontal), constantOf(vertical),
                            curveOf(horizontal, xConstant), curveOf(vertical, yConstant), merged);
        const int64_t length = SourceUnits(composition, layer);
        auto scale = MakeVarying(Legacy::kScale, kAvidScaleType);
        for (const CurvePointPair& p : merged)
            AddPoint(*scale, ScaleBlob(p.first, p.second), UnitsTime(p.time, length));
        FinishVaryingParam(*scale);
        picture.AddParam(scale.release());
        return true;
    } catch (...) {
        return false;
    }
}

// Adds a neutral scale without looking for an existing one. It is meant for a picture effect that
// ConvertScale has not given a scale, as a second call or a scaled effect would end up with two.
bool LegacyExporter::FinishPictureEffect(AAF::Effect& effect)
{
    try {
        effect.AddParam(MakeConstantBytes(Legacy::kScale, kAvidScaleType, ScaleBlob(100.0, 100.0)));
        return true;
    } catch (...) {
        return false;
    }
}

// The picture effect is requested without a test for neutral edges, so a crop of zero on every
// side still writes a crop parameter.
bool LegacyExporter::ConvertCrop(TessAAF::Composition&, const VideoFilterComponentRecord& component,
                                 TessAAF::Layer& layer, ExportProject& project, bool& zoom)
{
    try {
        const auto& params = component.GetParams();
        const HostParam zoomParam = ParamAt(params, Crop::kZoom, 0.0, project);
        // zoom is only ever raised here, so the caller must set its starting value.
        if (zoomParam.present && zoomParam.text == u"true")
            zoom = true;
        GetPictureInPictureEffect(layer);
        // The blob has no keyframes: the edges' static values.
        const auto edge = [&](int side) { return ParamAt(params, Crop::kSides[side].position, 0.0, project).value; };
        layer.GetPictureInPictureEffect()->AddParam(
            MakeConstantBytes(Legacy::kCrop, kAvidCropType, CropBlob(edge(0), edge(1), edge(2), edge(3))));
        return true;
    } catch (...) {
        return false;
    }
}

bool LegacyExporter::ConvertOpacity(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                    TessAAF::Layer& layer, ExportProject& project)
{
    try {
        // A missing parameter reads as 100, which is neutral and adds no effect.
        const HostParam opacity = ParamAt(component.GetParams(), Opacity::kOpacity, 100.0, project);
        if (opacity.IsNeutral(100.0))
            return true;
        // Opacity gets an effect of its own and does not use the layer's picture-in-picture
        // effect.
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Legacy::kSuperimposeOperation, 2, 0));
        effect->AddParam(MakeConstantBoolean(Legacy::kFixedAspect, true));
        effect->AddParam(MakeConstantBoolean(Legacy::kKey2Enabled, false));
        effect->AddParam(MakeConstantBoolean(Legacy::kKeySSEnabled, false));
        effect->AddParam(MakeConstantBytes(
            Legacy::kEffectID, kUInt8ArrayType,
            std::vector<uint8_t>(Legacy::kBlendSuper, Legacy::kBlendSuper + sizeof Legacy::kBlendSuper)));
        effect->AddParam(MakeByteOrder());
        // MakeValueParam gets the host's values with two conversions: one for the value scale and
        // one from keyframe ticks to a fraction of the clip.
        effect->AddParam(MakeValueParam(
            Legacy::kKeyOpacity, opacity, AvidOpacityToAAF,
            [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); }));
        return true;
    } catch (...) {
        return false;
    }
}

// The sign carries the direction and the factor scales the result: speed 2 played backwards with
// factor 0.5 gives -1, which still gets an effect because only exactly 1 is skipped.
bool LegacyExporter::ConvertSpeed(const ClipRecord& clip, TessAAF::Layer& layer, double factor)
{
    try {
        double speed = clip.GetPlaybackSpeed();
        // A stored speed of 0 is read as normal speed, which also keeps a zero out of the ratio.
        if (speed == 0.0)
            speed = 1.0;
        if (clip.GetPlayBackwards())
            speed = -speed;
        speed *= factor;
        // Kept on the layer as in the current form, so that transitions treat both forms alike.
        layer.SetSpeed(speed);
        if (speed == 1.0)
            return true;
        // The same ratio goes to the effect and to the layer, so that both describe one speed.
        const Rational ratio = SpeedRatio(speed);
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Legacy::kMotionControl, 1, 1));
        effect->AddParam(MakeConstantInt32(Legacy::kPhase, kInt32Type, 0));
        effect->AddParam(MakeConstantRational(Legacy::kRatio, ratio));
        layer.SetSpeedRatio(ratio);
        return true;
    } catch (...) {
        return false;
    }
}

// Lets the current form build the held frame and then adjusts it. Comparing the number of effects
// before and after shows whether one was added; if not, or if the base call fails, there is
// nothing to adjust and the result is still true.
bool LegacyExporter::ConvertFrameHold(TessAAF::Composition& composition, const ClipRecord& clip,
                                      TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const size_t before = layer.GetEffects().size();
        if (!Exporter::ConvertFrameHold(composition, clip, layer, project) || layer.GetEffects().size() == before)
            return true;
        // The same held frame, as the Avid repeat.
        AAF::Effect* effect = layer.GetEffects().back();
        effect->SetName(Legacy::kRepeatControl.name);
        effect->AddParam(MakeConstantInt32(Legacy::kPhase, kInt32Type, 0));
        return true;
    } catch (...) {
        return false;
    }
}

// Rotation is not written in this form. A neutral one is passed over silently; any other is
// reported as dropped, and the result stays true so that the clip is still exported.
bool LegacyExporter::ConvertRotation(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                     TessAAF::Layer& layer, ExportProject& project, bool&)
{
    try {
        if (!ParamAt(component.GetParams(), Motion::kRotation, 0.0, project).IsNeutral(0.0))
            DroppedEffectWarning(TessAAF::Msg::CantExportLegacyRotation, component.GetMatchName(), composition, layer);
        return true;
    } catch (...) {
        return false;
    }
}

// The warning is given without reading the parameters, so even a corner pin that changes nothing
// is reported.
bool LegacyExporter::ConvertCornerPin(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                      TessAAF::Layer& layer, ExportProject&)
{
    DroppedEffectWarning(TessAAF::Msg::CantExportVideoEffect, component.GetMatchName(), composition, layer);
    return true;
}

// Handled like the corner pin: the filter is reported by its match name and left out.
bool LegacyExporter::ConvertChromaKey(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                      TessAAF::Layer& layer, ExportProject&)
{
    DroppedEffectWarning(TessAAF::Msg::CantExportVideoEffect, component.GetMatchName(), composition, layer);
    return true;
}

// The gain is written as a varying parameter even when it does not change, with a single point
// from the only keyframe or from the static level. A missing level reads as 0.5, which is neutral
// and adds no effect.
bool LegacyExporter::ConvertClipGain(TessAAF::Composition& composition, const AudioFilterComponentRecord& component,
                                     TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const HostParam level = ParamAt(component.GetParams(), ClipVolume::kLevel, 0.5, project);
        if (level.IsNeutral(0.5))
            return true;
        auto curve = MakeVarying(Legacy::kClipRatio, kRationalType);
        // Each host level is converted to a gain before it is stored, and its time becomes a
        // fraction of the clip.
        const auto add = [&](double value, int64_t ticks) {
            const Rational r = LevelToDecibelGain(value);
            auto* point = new AAF::ControlPoint();
            point->SetRationalValue(r.numerator, r.denominator);
            point->SetTimeRational(ClipKeyframeTime(ticks, composition, layer));
            curve->AddControlPoint(point);
        };
        if (level.keyframes.size() > 1)
            for (const KeyframeRecord& keyframe : level.keyframes)
                add(KeyframeValue(keyframe), keyframe.GetTime());
        else if (level.keyframes.size() == 1)
            add(KeyframeValue(level.keyframes[0]), level.keyframes[0].GetTime());
        else
            add(level.value, kStartKeyframeTicks);
        // With a single keyframe in mid-clip this adds a second point of the same value at time 0.
        FinishVaryingParam(*curve);
        // The effect joins the layer only once its curve is complete, so an exception while
        // building the points leaves no empty gain effect behind.
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Legacy::kAudioGain, 1, 0));
        effect->AddParam(curve.release());
        effect->AddParam(MakeConstantInt32(Legacy::kIsTrimGain, kInt32Type, 0));
        return true;
    } catch (...) {
        return false;
    }
}

// Track volume is only reported, not written. The index is kept from zero and the warning counts
// tracks from one.
bool LegacyExporter::ConvertTrackGain(TessAAF::Composition& composition, const AudioComponentParamsRecord& params,
                                      TessAAF::Track& track, ExportProject& project)
{
    try {
        if (!ParamAt(params.GetParams(), TrackVolume::kVolume, 1.0, project).IsNeutral(1.0))
            TessAAF::AppendExportTimelineWarning(TessAAF::Msg::CantExportLegacyTrackVolume, {},
                                                 composition.GetSequenceName(), track.GetName(),
                                                 mWarningTrackIndex + 1, 0, {});
        return true;
    } catch (...) {
        return false;
    }
}

bool LegacyExporter::ConvertTrackPan(TessAAF::Composition& composition, const ParamRecord& param,
                                     TessAAF::Track& track, ExportProject&)
{
    try {
        // Keyframes alone are enough for the warning, even if all of them hold the neutral 0.5.
        if (StaticValue(param) != 0.5 || !param.GetKeyframes().empty())
            TessAAF::AppendExportTimelineWarning(TessAAF::Msg::CantExportLegacyTrackPan, {},
                                                 composition.GetSequenceName(), track.GetName(),
                                                 mWarningTrackIndex + 1, 0, {});
        return true;
    } catch (...) {
        return false;
    }
}

// Makes a varying parameter start at time 0, as its first point may lie later in the clip. Callers
// in this form run it after adding their points and before giving the parameter away.
bool LegacyExporter::FinishVaryingParam(AAF::VaryingParam& param)
{
    try {
        const auto& points = param.GetControlPoints();
        if (points.empty())
            return true;
        const AAF::ControlPoint& first = *points.front();
        const Rational t = first.GetTime();
        // A first point at 0 of any denominator needs nothing. One at 10/100 gets a copy of its
        // value at 0/1, so the value holds from the start.
        if (double(t.numerator) / double(t.denominator) == 0.0)
            return true;
        auto* copy = new AAF::ControlPoint();
        copy->SetValue(first.GetValue(), first.GetValueSize());
        copy->SetTime(0, 1);
        // Index 0 puts the copy in front and keeps the points in time order.
        param.AddControlPoint(copy, 0);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TessAAFExport
