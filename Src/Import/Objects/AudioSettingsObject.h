// The audio settings of a sequence.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
}

namespace TessAAFImport {


class AudioSettingsObject : public ProjectObject {
public:
    AudioSettingsObject(ProjectDocument& importer, const TessAAF::Composition& composition);

    int64_t GetFrameRate() const { return mFrameRate; }

private:
    int64_t mFrameRate = 0;
};

} // namespace TessAAFImport
