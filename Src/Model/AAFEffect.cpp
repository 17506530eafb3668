#include "Model/AAFEffect.h"

namespace AAF {

Effect::~Effect()
{
    for (Param* p : mParams)
        delete p;
}

void Effect::AddParam(Param* param)
{
    if (param)
        mParams.push_back(param);
}

Param* Effect::FindParam(const AUID& parameterDefID) const
{
    for (Param* p : mParams)
        if (p->GetParameterDefID() == parameterDefID)
            return p;
    return nullptr;
}

} // namespace AAF
