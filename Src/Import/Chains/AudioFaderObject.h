// The fader of an audio track chain: Mute and Volume.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace AAF {
class Track;
}

namespace TessAAFImport {


class AudioFaderObject : public ProjectObject {
public:
    // The track (or none, for the mix track) supplies the Volume.
    AudioFaderObject(ProjectDocument& importer, const AAF::Track* track, uint32_t channelType);
};

} // namespace TessAAFImport
