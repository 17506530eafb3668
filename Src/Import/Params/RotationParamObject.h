// The "Rotation" of the motion filter.
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class RotationParamObject : public ProjectObject {
public:
    RotationParamObject(ProjectDocument& importer, const KeyframeList* list);
};

} // namespace TessAAFImport
