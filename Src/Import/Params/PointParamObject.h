// A point parameter from a keyframe list ("Position", corner pin corners).
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class PointParamObject : public ProjectObject {
public:
    PointParamObject(ProjectDocument& importer, const KeyframeList* list, std::u16string_view name);
};

} // namespace TessAAFImport
