// The video stream of a media.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Footage;
}

namespace TessAAFImport {


class VideoStreamObject : public ProjectObject {
public:
    VideoStreamObject(ProjectDocument& importer, const TessAAF::Footage& footage);
};

} // namespace TessAAFImport
