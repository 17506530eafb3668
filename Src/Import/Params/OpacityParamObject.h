// The "Opacity" of a clip's opacity filter, from the layer's opacity keyframes.
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class OpacityParamObject : public ProjectObject {
public:
    OpacityParamObject(ProjectDocument& importer, TessAAF::Layer& layer);
};

} // namespace TessAAFImport
