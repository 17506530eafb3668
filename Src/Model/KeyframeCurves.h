// Merging two keyframe curves (for instance horizontal and vertical scale) into
// one curve of value pairs.
#pragma once
#include <vector>

struct CurvePoint {
    double time = 0.0;
    double value = 0.0;
};

struct CurvePointPair {
    double time = 0.0;
    double first = 0.0;
    double second = 0.0;
};

// Appends to out the merged pairs, in time order. A constant parameter gives its
// value at every point of the other curve. Where one curve is read at a time
// outside its span, its first value is used before its first point and its last
// value after its last point; a curve without points gives the parameter's
// constant value. A time of the second curve that the first curve also has is not
// repeated.
void MergeKeyframeCurves(bool firstConstant, bool secondConstant, double firstValue,
                         double secondValue, const std::vector<CurvePoint>& first,
                         const std::vector<CurvePoint>& second, std::vector<CurvePointPair>& out);

// The value of a curve at a time: exact point, linear between neighbours, first
// or last value outside the span, fallback for an empty curve.
double CurveValueAt(const std::vector<CurvePoint>& curve, double time, double fallback);
