// The video transition track item of one imported transition.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
class Transition;
}

namespace TessAAFImport {


class VideoTransitionObject : public ProjectObject {
public:
    VideoTransitionObject(ProjectDocument& importer, const TessAAF::Composition& composition,
                          const TessAAF::Transition& transition);
};

} // namespace TessAAFImport
