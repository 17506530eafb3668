// The pan processor of a 5.1 track: one Pan parameter from the track's pan effects.
#pragma once
#include <memory>

#include "Import/Params/PanParamObject.h"

namespace TessAAFImport {


class S51ToStereoPanProcessorObject : public ProjectObject {
public:
    S51ToStereoPanProcessorObject(ProjectDocument& importer, const TessAAF::Composition& composition, const AAF::Track* track);

private:
    std::unique_ptr<PanParamObject> mPan;
};

} // namespace TessAAFImport
