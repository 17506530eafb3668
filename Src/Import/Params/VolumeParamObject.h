// The "Volume" of a track fader, from the track's Mono Audio Gain effect: a constant, or the
// keyframes of a varying Amplitude.
#pragma once
#include "Import/Objects/ProjectObject.h"

namespace AAF {
class Effect;
class Track;
class VaryingParam;
}

namespace TessAAFImport {


class VolumeParamObject : public ProjectObject {
public:
    // What the first Mono Audio Gain effect of a track holds as its Amplitude.
    struct TrackGain {
        const AAF::Effect* effect = nullptr;  // the first Mono Audio Gain effect, if any
        bool found = false;                   // a usable constant Amplitude
        const AAF::VaryingParam* varying = nullptr;  // a varying Amplitude, read as keyframes
        double gain = 1.0;
    };
    static TrackGain ReadTrackGain(const AAF::Track* track);

    VolumeParamObject(ProjectDocument& importer, const AAF::Track* track);
};

} // namespace TessAAFImport
