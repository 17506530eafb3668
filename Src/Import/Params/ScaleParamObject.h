// A scale slider parameter of the motion filter ("Scale", "Scale Height", "Scale Width").
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class ScaleParamObject : public ProjectObject {
public:
    ScaleParamObject(ProjectDocument& importer, std::u16string_view name, const KeyframeList* list);
};

} // namespace TessAAFImport
