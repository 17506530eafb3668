/*
 * Deletes each listed parameter on destruction, so a heap-allocated parameter may be added only
 * once.
 */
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

} // namespace AAF
