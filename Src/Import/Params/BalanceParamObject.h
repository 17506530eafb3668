// The "Balance" of a stereo-to-stereo pan processor.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {


class BalanceParamObject : public ProjectObject {
public:
    explicit BalanceParamObject(ProjectDocument& importer);
};

} // namespace TessAAFImport
