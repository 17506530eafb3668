/*
 * Sets the parameter definition id from four words packed by MakeAUID.
 */
#include "Model/AAFParam.h"

namespace AAF {

void Param::SetParameterDefID(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    mParameterDefID = MakeAUID(w0, w1, w2, w3);
}

} // namespace AAF
