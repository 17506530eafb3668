// The picture components of the current form: position, scale, rotation, crop and corner pin.
// The positions of the host parameters and the AAF definitions are in Model/EffectDefinitions.h,
// the value scales in Model/EffectValueScales.h.
#include <cmath>
#include <cstdio>
#include <string>

#include "Export/EffectValues.h"
#include "Export/TessAAFExporter.h"

namespace TessAAFExport {

using namespace EffectDefs;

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
    // With "0.25" alone the 0.25 is dropped too, so a point never mixes a read value with a
    // default.
    if (std::sscanf(utf8.c_str(), "%f:%f", &x, &y) != 2)
        return def;
    return Point{double(x), double(y)};
}

} // namespace

// Unlike PointValue it reports failure and has no default. Results go straight into the caller's
// variables, so "0.3:abc" returns false with x already 0.3 and y untouched.
bool ParseFloatPairColon(const Text& text, float& x, float& y)
{
    const std::string utf8 = kvocore::utility::UTF16ToUTF8(text);
    return std::sscanf(utf8.c_str(), "%f:%f", &x, &y) == 2;
}

// One host parameter holding an x:y pair becomes two parameters of the effect. Two or more
// keyframes make both varying; otherwise both are constant. Position and corner pin share this and
// differ in the defaults and definitions they pass.
void Exporter::AddPointParams(TessAAF::Composition& composition, TessAAF::Layer& layer, AAF::Effect& effect,
                              const HostParam& param, double defX, double defY, const Def& defOfX, const Def& defOfY)
{
    const Point def{defX, defY};
    const auto offset = [this](double v) { return ParameterRational(PointToAAF(v)); };
    if (param.keyframes.size() > 1) {
        auto x = std::make_unique<AAF::VaryingParam>();
        auto y = std::make_unique<AAF::VaryingParam>();
        x->SetParameterDefID(defOfX.id);
        x->SetValueTypeID(kRationalType);
        x->SetName(defOfX.name);
        y->SetParameterDefID(defOfY.id);
        y->SetValueTypeID(kRationalType);
        y->SetName(defOfY.name);
        for (const KeyframeRecord& keyframe : param.keyframes) {
            const Point p = PointValue(keyframe.GetValue(), def);
            const Rational time = ClipKeyframeTime(keyframe.GetTime(), composition, layer);
            // x and y each get a control point at the same time, so both curves have the same
            // number of points and stay in step.
            for (auto [target, v] : {std::pair{x.get(), p.x}, std::pair{y.get(), p.y}}) {
                auto* point = new AAF::ControlPoint();
                const Rational r = offset(v);
                point->SetRationalValue(r.numerator, r.denominator);
                point->SetTimeRational(time);
                target->AddControlPoint(point);
            }
        }
        // Each parameter must be finished before release(), which empties the unique_ptr and hands
        // the object to the effect.
        FinishVaryingParam(*x);
        effect.AddParam(x.release());
        FinishVaryingParam(*y);
        effect.AddParam(y.release());
        return;
    }
    // A single keyframe can't vary, so its value is written as a constant and takes precedence
    // over the parameter's own text. A missing parameter writes the default.
    const Point p = param.keyframes.size() == 1 ? PointValue(param.keyframes[0].GetValue(), def)
                    : param.present             ? PointValue(param.text, def)
                                                : def;
    effect.AddParam(MakeConstantRational(defOfX, offset(p.x)));
    effect.AddParam(MakeConstantRational(defOfY, offset(p.y)));
}

bool Exporter::ConvertPosition(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                               TessAAF::Layer& layer, ExportProject& project)
{
    try {
        const HostParam position = ParamAt(component.GetParams(), Motion::kPosition, 0.0, project);
        const Point p = position.present ? PointValue(position.text, Point{0.5, 0.5}) : Point{0.5, 0.5};
        // A picture resting at the centre needs no effect, and success is reported. The exact
        // comparison works because 0.5 has an exact float form. Any keyframe, even one at the
        // centre, still leads to an effect.
        if (p.x == 0.5 && p.y == 0.5 && position.keyframes.empty())
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Motion::kPositionOperation, 1, 0));
        AddPointParams(composition, layer, *effect, position, 0.5, 0.5, Motion::kPositionX, Motion::kPositionY);
        return true;
    } catch (...) {
        return false;
    }
}

Exporter::HostScale Exporter::ScaleAt(const std::vector<const Element*>& params, const ExportProject& project)
{
    HostScale scale;
    scale.height = ParamAt(params, Motion::kScale, 100.0, project);
    const HostParam uniform = ParamAt(params, Motion::kUniformScale, 0.0, project);
    // kScale serves as the height and, when scaling is uniform or the flag is missing, as the
    // width too. With kScale 50, kScaleWidth 80 and the flag "false" the result is height 50 and
    // width 80; with "true" both are 50.
    scale.horizontal = !uniform.present || uniform.text == u"true" ? scale.height
                                                                   : ParamAt(params, Motion::kScaleWidth, 100.0, project);
    return scale;
}

bool Exporter::ConvertScale(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                            TessAAF::Layer& layer, ExportProject& project)
{
    try {
        // These bind by the order of the members in HostScale, not by their names, so reordering
        // that struct would silently swap the axes.
        const auto [height, horizontal] = ScaleAt(component.GetParams(), project);
        // The effect is left out only when both axes are neutral; if one differs from 100, both
        // parameters are written.
        if (height.IsNeutral(100.0) && horizontal.IsNeutral(100.0))
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Motion::kScaleOperation, 1, 0));
        const auto time = [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); };
        const auto percent = [this](double v) { return ParameterRational(ScaleToAAF(v)); };
        effect->AddParam(MakeValueParam(Motion::kScaleXParam, horizontal, percent, time));
        effect->AddParam(MakeValueParam(Motion::kScaleYParam, height, percent, time));
        return true;
    } catch (...) {
        return false;
    }
}

// wrapped goes by reference into RotationToAAF for each converted value and isn't reset here, so
// the caller must initialise it. A neutral rotation adds no effect and leaves it as it was.
bool Exporter::ConvertRotation(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                               TessAAF::Layer& layer, ExportProject& project, bool& wrapped)
{
    try {
        const HostParam rotation = ParamAt(component.GetParams(), Motion::kRotation, 0.0, project);
        if (rotation.IsNeutral(0.0))
            return true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Motion::kRotateOperation, 1, 0));
        effect->AddParam(MakeValueParam(
            Motion::kRotationParam, rotation,
            [&](double degrees) { return ParameterRational(RotationToAAF(degrees, wrapped)); },
            [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); }));
        return true;
    } catch (...) {
        return false;
    }
}

// Unlike scale and rotation there is no neutral test: the effect is added even when every side is
// 0. zoom is only ever raised to true, so the caller must clear it beforehand.
bool Exporter::ConvertCrop(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                           TessAAF::Layer& layer, ExportProject& project, bool& zoom)
{
    try {
        const auto& params = component.GetParams();
        const HostParam zoomParam = ParamAt(params, Crop::kZoom, 0.0, project);
        if (zoomParam.present && zoomParam.text == u"true")
            zoom = true;
        AAF::Effect* effect = layer.AddEffect(MakeEffect(Crop::kOperation, 1, 0));
        const auto time = [&](int64_t ticks) { return ClipKeyframeTime(ticks, composition, layer); };
        const auto near = [this](double p) { return ParameterRational(LeadingCropToAAF(p)); };
        const auto far = [this](double p) { return ParameterRational(TrailingCropToAAF(p)); };
        // Each side picks the leading or trailing conversion. The two lambdas have different
        // types, so one is wrapped in std::function to give the conditional a common type.
        for (const Crop::Side& side : Crop::kSides)
            effect->AddParam(MakeValueParam(side.param, ParamAt(params, side.position, 0.0, project),
                                            side.leading ? std::function<Rational(double)>(near) : far, time));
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
        AAF::Effect* effect = layer.AddEffect(MakeEffect(CornerPin::kOperation, 1, 0));
        // A corner whose parameter isn't present is written as constants at its own default, c.x
        // and c.y, so a pin with nothing set still yields a full set of corners.
        for (const CornerPin::Corner& c : CornerPin::kCorners)
            AddPointParams(composition, layer, *effect, ParamAt(params, c.position, 0.0, project), c.x, c.y, c.paramX,
                           c.paramY);
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace TessAAFExport
