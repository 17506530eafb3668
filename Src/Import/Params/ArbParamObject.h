// The one parameter of a flip filter.
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class ArbParamObject : public ProjectObject {
public:
    explicit ArbParamObject(ProjectDocument& importer);
};

} // namespace TessAAFImport
