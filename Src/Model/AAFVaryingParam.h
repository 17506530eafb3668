// AAF::VaryingParam: a parameter given by control points; owns them.
#pragma once
#include <vector>
#include "Model/AAFControlPoint.h"
#include "Model/AAFParam.h"

namespace AAF {

class VaryingParam : public Param {
public:
    VaryingParam() = default;
    ~VaryingParam() override;

    // Takes ownership. Index -1 appends, 0 inserts at the front, another index inserts
    // before that position (appends when it lies beyond the end). Null is ignored.
    void AddControlPoint(ControlPoint* point, int32_t index = -1);
    const std::vector<ControlPoint*>& GetControlPoints() const { return mPoints; }
    size_t GetControlPointCount() const { return mPoints.size(); }

private:
    std::vector<ControlPoint*> mPoints;
};

} // namespace AAF
