// A percentage slider parameter (crop sides) from a keyframe list.
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class PercentParamObject : public ProjectObject {
public:
    PercentParamObject(ProjectDocument& importer, std::u16string_view name, const KeyframeList* list);
};

} // namespace TessAAFImport
