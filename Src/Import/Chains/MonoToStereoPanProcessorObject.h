// The pan processor of a mono track: one Pan parameter from the track's pan effects.
#pragma once
#include <memory>

#include "Import/Params/PanParamObject.h"

namespace TessAAFImport {


class MonoToStereoPanProcessorObject : public ProjectObject {
public:
    MonoToStereoPanProcessorObject(ProjectDocument& importer, const TessAAF::Composition& composition, const AAF::Track* track);

private:
    std::unique_ptr<PanParamObject> mPan;
};

} // namespace TessAAFImport
