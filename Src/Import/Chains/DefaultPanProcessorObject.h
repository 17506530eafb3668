// The pan processor of the master mix track, without parameters.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {


class DefaultPanProcessorObject : public ProjectObject {
public:
    explicit DefaultPanProcessorObject(ProjectDocument& importer);
};

} // namespace TessAAFImport
