// The "Bypass" switch of a volume filter.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {


class BypassParamObject : public ProjectObject {
public:
    explicit BypassParamObject(ProjectDocument& importer);
};

} // namespace TessAAFImport
