// The "Level" of a clip's volume filter, from the layer's level keyframes.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class LevelParamObject : public ProjectObject {
public:
    LevelParamObject(ProjectDocument& importer, TessAAF::Layer& layer);
};

} // namespace TessAAFImport
