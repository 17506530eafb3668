// The "Anchor Point" of the motion filter, always the centre.
#pragma once
#include "Import/Objects/ProjectObject.h"

class KeyframeList;

namespace TessAAF {
class Layer;
}

namespace TessAAFImport {


class AnchorPointParamObject : public ProjectObject {
public:
    explicit AnchorPointParamObject(ProjectDocument& importer);
};

} // namespace TessAAFImport
