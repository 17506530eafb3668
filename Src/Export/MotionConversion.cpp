// The picture components of the current form: position, scale, rotation, crop and corner pin.
// Host points are fractions of the frame (AAF: 2x - 1), scale and crop percent, rotation degrees.
#include <cmath>
#include <cstdio>
#include <string>

#include "Export/EffectValues.h"
#include "Export/TessAAFExporter.h"

namespace TessAAFExport {
namespace {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

// "x:y" read with "%f:%f"; a text without two numbers leaves the default.
Point PointValue(const Text& text, Point def)
{
    const std::string utf8 = kvocore::utility::UTF16ToUTF8(text);
    float x = 0.0f, y = 0.0f;
    if (std::sscanf(utf8.c_str(), "%f:%f", &x, &y) != 2)
        return def;
    return Point{double(x), double(y)};
}

} // namespace

bool ParseFloatPairColon(const Text& text, float& x, float& y)
{
    const std::string utf8 = kvocore::utility::UTF16ToUTF8(text);
    return std::sscanf(utf8.c_str(), "%f:%f", &x, &y) == 2;
}

double RotationTurns(double degrees, bool& wrapped)
{
    const double f = degrees / 360.0;
    const double whole = std::fabs(f) < 2147483647.0 ? double(static_cast<int32_t>(f)) : std::trunc(f);
    const double frac = f - whole;
    if (degrees < 0.0 || degrees > 360.0)
        wrapped = true;
    if (frac == 0.0 && degrees != 0.0)
        return 1.0;
    return frac < 0.0 ? frac + 1.0 : frac;
}

void Exporter::AddPointParams(TessAAF::Composition& composition, TessAAF::Layer& layer, AAF::Effect& effect,
                              const HostParam& param, double defX, double defY, const AUID& idX, const char16_t* nameX,
                              const AUID& idY, const char16_t* nameY)
{
    const Point def{defX, defY};
    const auto offset = [this](double v) { return ParameterRational(2.0 * v - 1.0); };
    if (param.keyframes.size() > 1) {
        auto x = std::make_unique<AAF::VaryingParam>();
        auto y = std::make_unique<AAF::VaryingParam>();
        x->SetParameterDefID(idX);
        x->SetValueTypeID(EffectDefs::kRationalType);
        x->SetName(nameX);
        y->SetParameterDefID(idY);
        y->SetValueTypeID(EffectDefs::kRationalType);
        y->SetName(nameY);
        for (const KeyframeRecord& keyframe : param.keyframes) {
            const Point p = PointValue(keyframe.GetValue(), def);
            const Rational time = ClipKeyframeTime(keyframe.GetTime(), composition, layer);
            for (auto [target, v] : {std::pair{x.get(), p.x}, std::pair{y.get(), p.y}}) {
                auto* point = new AAF::ControlPoint();
                const Rational r = offset(v);
                point->SetRationalValue(r.numerator, r.denominator);
                point->SetTimeRational(time);
                target->AddControlPoint(point);
            }
        }
        FinishVaryingParam(*x);
        effect.AddParam(x.release());
        FinishVaryingParam(*y);
        effect.AddParam(y.release());
        return;
    }
    const Point p = param.keyframes.size() == 1 ? PointValue(param.keyframes[0].GetValue(), def)
                    : param.present             ? PointValue(param.text, def)
                                                : def;
    effect.AddParam(MakeConstantRational(idX, nameX, offset(p.x)));
    effect.AddParam(MakeConstantRational(idY, nameY, offset(p.y)));
}

bool Exporter::ConvertPosition(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                               TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const HostParam position = ParamAt(component.GetParams(), 0, 0.0, project);
        const Point p = position.present ? PointValue(position.text, Point{0.5, 0.5}) : Point{0.5, 0.5};
        if (p.x == 0.5 && p.y == 0.5 && position.keyframes.empty())
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(EffectDefs::kVideoPosition, u"Video Position", 1, 0));
        AddPointParams(composition, layer, *effect, position, 0.5, 0.5, EffectDefs::kPositionOffsetX,
                       u"Position OffsetX", EffectDefs::kPositionOffsetY, u"Position OffsetY");
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertScale(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                            TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const auto& params = component.GetParams();
        const HostParam height = ParamAt(params, 1, 100.0, project);
        const HostParam width = ParamAt(params, 2, 100.0, project);
        const HostParam uniformParam = ParamAt(params, 3, 0.0, project);
        const bool uniform = uniformParam.present ? uniformParam.text == u"true" : true;
        const HostParam& horizontal = uniform ? height : width;
        if (height.value == 100.0 && horizontal.value == 100.0 && height.keyframes.empty() &&
            horizontal.keyframes.empty())
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(EffectDefs::kVideoScale, u"Video Scale", 1, 0));
        const auto time = [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); };
        const auto percent = [this](double v) { return ParameterRational(v / 100.0); };
        effect->AddParam(MakeValueParam(EffectDefs::kScaleX, u"ScaleX", horizontal, percent, time));
        effect->AddParam(MakeValueParam(EffectDefs::kScaleY, u"ScaleY", height, percent, time));
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertRotation(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                               TessAAF::Layer& layer, ExportProject& project, bool& wrapped)
{
    try {
        const HostParam rotation = ParamAt(component.GetParams(), 4, 0.0, project);
        if (rotation.value == 0.0 && rotation.keyframes.empty())
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(EffectDefs::kVideoRotate, u"Video Rotate", 1, 0));
        effect->AddParam(MakeValueParam(
            EffectDefs::kRotation, u"Rotation", rotation,
            [&](double degrees) { return ParameterRational(RotationTurns(degrees, wrapped)); },
            [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); }));
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertCrop(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                           TessAAF::Layer& layer, ExportProject& project, bool& zoom)
{
    try {
        const auto& params = component.GetParams();
        const HostParam zoomParam = ParamAt(params, 4, 0.0, project);
        if (zoomParam.present && zoomParam.text == u"true")
            zoom = true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(EffectDefs::kVideoCrop, u"Video Crop", 1, 0));
        const auto time = [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); };
        const auto near = [this](double p) { return ParameterRational(p / 50.0 - 1.0); };
        const auto far = [this](double p) { return ParameterRational(1.0 - p / 50.0); };
        effect->AddParam(MakeValueParam(EffectDefs::kCropLeft, u"CropLeft", ParamAt(params, 0, 0.0, project), near, time));
        effect->AddParam(MakeValueParam(EffectDefs::kCropTop, u"CropTop", ParamAt(params, 1, 0.0, project), near, time));
        effect->AddParam(MakeValueParam(EffectDefs::kCropRight, u"CropRight", ParamAt(params, 2, 0.0, project), far, time));
        effect->AddParam(
            MakeValueParam(EffectDefs::kCropBottom, u"CropBottom", ParamAt(params, 3, 0.0, project), far, time));
        return true;
    } catch (...) {
        return false;
    }
}

bool Exporter::ConvertCornerPin(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const auto& params = component.GetParams();
        AAF::Effect* effect = layer.AddEffect(MakeEffect(EffectDefs::kVideoCornerPinning, u"Video Corner Pinning", 1, 0));
        AddPointParams(composition, layer, *effect, ParamAt(params, 0, 0.0, project), 0.0, 0.0,
                       EffectDefs::kPinTopLeftX, u"Pin Top Left X", EffectDefs::kPinTopLeftY, u"Pin Top Left Y");
        AddPointParams(composition, layer, *effect, ParamAt(params, 1, 0.0, project), 1.0, 0.0,
                       EffectDefs::kPinTopRightX, u"Pin Top Right X", EffectDefs::kPinTopRightY, u"Pin Top Right Y");
        AddPointParams(composition, layer, *effect, ParamAt(params, 2, 0.0, project), 0.0, 1.0,
                       EffectDefs::kPinBottomLeftX, u"Pin Bottom Left X", EffectDefs::kPinBottomLeftY,
                       u"Pin Bottom Left Y");
        AddPointParams(composition, layer, *effect, ParamAt(params, 3, 0.0, project), 1.0, 1.0,
                       EffectDefs::kPinBottomRightX, u"Pin Bottom Right X", EffectDefs::kPinBottomRightY,
                       u"Pin Bottom Right Y");
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TessAAFExport
