// The "Mute" switch of a track fader.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {


class MuteParamObject : public ProjectObject {
public:
    explicit MuteParamObject(ProjectDocument& importer);
};

} // namespace TessAAFImport
