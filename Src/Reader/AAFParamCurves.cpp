// Pairing two parameter curves of an effect into one curve of value pairs.
#include <algorithm>
#include <optional>

#include "Model/AAFConstantParam.h"
#include "Model/AAFControlPoint.h"
#include "Reader/AAFImporter.h"
#include "Model/AAFVaryingParam.h"
#include "Model/KeyframeCurves.h"
#include "Model/ParamValueCodec.h"

namespace AAF {

namespace {

// The Rational in the first 8 bytes as a number; none when shorter or with a zero denominator.
std::optional<double> RationalValue(const std::vector<uint8_t>& bytes)
{
    return DecodeRationalValueNumber(bytes.data(), bytes.size());
}

// A null curve gives no points, and a point whose time has a zero denominator or whose value does
// not decode is left out.
std::vector<CurvePoint> CurveOf(const VaryingParam* varying)
{
    std::vector<CurvePoint> points;
    if (!varying)
        return points;
    for (const ControlPoint* p : varying->GetControlPoints()) {
        Rational t = p->GetTime();
        std::optional<double> v = RationalValue(p->GetValueBytes());
        if (t.denominator == 0 || !v)
            continue;
        points.push_back(CurvePoint{double(t.numerator) / double(t.denominator), *v});
    }
    // A stable sort keeps points of equal time in their stored order.
    std::stable_sort(points.begin(), points.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.time < b.time; });
    return points;
}

} // namespace

// Samples both curves at every time that either one has. Times 0 and 2 in A with 1 and 2 in B
// append pairs at 0, 1 and 2. Nothing clears out first, and without any curve points no pair is
// appended, even when constants are given.
void MergeParamCurves(const ConstantParam* constantA, const ConstantParam* constantB, const VaryingParam* varyingA,
                      const VaryingParam* varyingB, std::vector<CurvePointPair>& out)
{
    std::vector<CurvePoint> a = CurveOf(varyingA), b = CurveOf(varyingB);
    double a0 = 0.0, b0 = 0.0;
    if (constantA)
        a0 = RationalValue(constantA->GetValueBytes()).value_or(0.0);
    if (constantB)
        b0 = RationalValue(constantB->GetValueBytes()).value_or(0.0);
    std::vector<double> times;
    for (const auto& p : a)
        times.push_back(p.time);
    for (const auto& p : b)
        times.push_back(p.time);
    std::sort(times.begin(), times.end());
    // Exact comparison is enough for equal fractions: 1/2 and 2/4 both divide to 0.5.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    for (double t : times)
        out.push_back(CurvePointPair{t, CurveValueAt(a, t, a0), CurveValueAt(b, t, b0)});
}

} // namespace AAF
