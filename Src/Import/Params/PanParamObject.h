// The "Pan" of a mono or 5.1 track's pan processor, from the track's Mono Audio Pan effects.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace AAF {
class Track;
}
namespace TessAAF {
class Composition;
}

namespace TessAAFImport {


class PanParamObject : public ProjectObject {
public:
    PanParamObject(ProjectDocument& importer, const TessAAF::Composition& composition, const AAF::Track* track);
};

} // namespace TessAAFImport
