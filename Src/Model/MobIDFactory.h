// New mob ids from SMPTE basic UMIDs.
#pragma once
#include "MXF/MXFUMID.h"
#include "Model/AAFTypes.h"

// A new mob id: a basic UMID (material type 13, SMPTE material number, pseudo-random
// instance number), with the material number's first three fields turned into the
// GUID's machine byte order.
MobID NewMobID();
// The same byte-order change for any UMID (bytes 16-19 reversed, 20-21 and 22-23 swapped).
MobID MobIDFromUMID(const MXF::UMID& umid);
