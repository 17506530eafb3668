/*
 * Keeps control points in list order and deletes them with the parameter.
 */
#include "Model/AAFVaryingParam.h"

namespace AAF {

VaryingParam::~VaryingParam()
{
    for (ControlPoint* p : mPoints)
        delete p;
}

void VaryingParam::AddControlPoint(ControlPoint* point, int32_t index)
{
    if (!point)
        return;
    // With three points, indexes -1 and 3 both append.
    if (index < 0 || static_cast<size_t>(index) >= mPoints.size())
        mPoints.push_back(point);
    else
        mPoints.insert(mPoints.begin() + index, point);
}

} // namespace AAF
