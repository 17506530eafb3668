// "SubClip": the part of a master clip that one clip track item plays.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {

class SubClipObject : public ProjectObject {
public:
    SubClipObject(ProjectDocument& importer, const Text& name, const Text& masterClipID, const Text& clipID);
};

} // namespace TessAAFImport
