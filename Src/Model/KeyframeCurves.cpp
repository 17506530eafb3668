/*
 * Combines two time-value curves into one list of pairs, interpolating the value one curve lacks
 * at the other's times. MergeKeyframeCurves first sorts copies of both curves, because
 * CurveValueAt and the bisections rely on ascending time. It appends a pair for each point of the
 * first curve, then inserts the second curve's remaining points among them.
 */
#include "Model/KeyframeCurves.h"

#include <algorithm>
#include <unordered_set>

// Needs a curve in ascending time order. With points (0, 10) and (10, 30), t = 5 gives 10 + 20 * 5
// / 10 = 20.
double CurveValueAt(const std::vector<CurvePoint>& curve, double t, double fallback)
{
    if (curve.empty())
        return fallback;
    if (t <= curve.front().time)
        return curve.front().value;
    if (t >= curve.back().time)
        return curve.back().value;
    for (size_t j = 0; j < curve.size(); ++j) {
        if (curve[j].time == t)
            return curve[j].value;
        // The strict comparisons keep b.time - a.time above zero, so points sharing a time cannot
        // cause a division by zero.
        if (j + 1 < curve.size() && curve[j].time < t && t < curve[j + 1].time) {
            const CurvePoint& a = curve[j];
            const CurvePoint& b = curve[j + 1];
            return a.value + (b.value - a.value) * (t - a.time) / (b.time - a.time);
        }
    }
    return curve.back().value;
}

namespace {
std::vector<CurvePoint> SortedByTime(const std::vector<CurvePoint>& curve)
{
    std::vector<CurvePoint> sorted = curve;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CurvePoint& a, const CurvePoint& b) { return a.time < b.time; });
    return sorted;
}
} // namespace

void MergeKeyframeCurves(bool firstConstant, bool secondConstant, double firstValue,
                         double secondValue, const std::vector<CurvePoint>& firstCurve,
                         const std::vector<CurvePoint>& secondCurve, std::vector<CurvePointPair>& out)
{
    const std::vector<CurvePoint> first = SortedByTime(firstCurve);
    const std::vector<CurvePoint> second = SortedByTime(secondCurve);
    // When both parameters are constant this branch wins, and only the second curve's points are
    // written.
    if (firstConstant) {
        for (const CurvePoint& p : second)
            out.push_back({p.time, firstValue, p.value});
        return;
    }
    if (secondConstant) {
        for (const CurvePoint& p : first)
            out.push_back({p.time, p.value, secondValue});
        return;
    }
    // Pairs already in out before the call stay in front and are kept out of the bisection below.
    const size_t base = out.size();
    std::vector<double> used;
    used.reserve(first.size());
    for (const CurvePoint& p : first) {
        out.push_back({p.time, p.value, CurveValueAt(second, p.time, secondValue)});
        used.push_back(p.time);
    }
    // used is sorted: the first curve is.
    for (const CurvePoint& p : second) {
        if (std::binary_search(used.begin(), used.end(), p.time))
            continue;
        const CurvePointPair pair{p.time, CurveValueAt(first, p.time, firstValue), p.value};
        // The merged range stays in time order, so the first pair after p.time is
        // found by bisection.
        auto at = std::upper_bound(out.begin() + static_cast<std::ptrdiff_t>(base), out.end(), p.time,
                                   [](double t, const CurvePointPair& q) { return t < q.time; });
        out.insert(at, pair);
        // Recording the inserted time also drops repeats within the second curve; repeats within
        // the first are kept.
        used.insert(std::upper_bound(used.begin(), used.end(), p.time), p.time);
    }
}
