// A checkbox parameter without name or keyframes (uniform scale, crop zoom).
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class CheckboxParamObject : public ProjectObject {
public:
    CheckboxParamObject(ProjectDocument& importer, std::u16string_view value);
};

} // namespace TessAAFImport
