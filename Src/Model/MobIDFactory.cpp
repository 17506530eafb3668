#include "Model/MobIDFactory.h"

#include <algorithm>

MobID MobIDFromUMID(const MXF::UMID& umid)
{
    uint8_t bytes[32];
    std::copy(umid.begin(), umid.end(), bytes);
    // The material number's first three fields become the GUID's machine byte order.
    std::reverse(bytes + 16, bytes + 20);
    std::swap(bytes[20], bytes[21]);
    std::swap(bytes[22], bytes[23]);
    return MobIDFromBytes(bytes);
}

MobID NewMobID()
{
    return MobIDFromUMID(MXF::GenerateBasicUMID(MXF::kMaterialTypeGroupOfComponents,
                                                MXF::kMaterialNumberSMPTE,
                                                MXF::kInstanceNumberPseudoRandom, 1, 0));
}
