// The component chain of an audio track: fader and meter.
#pragma once
#include <cstdint>
#include <memory>

#include "Import/Chains/AudioFaderObject.h"
#include "Import/Chains/AudioMeterObject.h"
#include "Import/Chains/ComponentChain.h"

namespace TessAAFImport {


class AudioComponentChain : public ComponentChain {
public:
    // The track (none for the master mix track) supplies the fader's Volume.
    AudioComponentChain(ProjectDocument& importer, const AAF::Track* track, uint32_t channelType);
    ~AudioComponentChain() override;

private:
    std::unique_ptr<AudioFaderObject> mFader;
    std::unique_ptr<AudioMeterObject> mMeter;
};

} // namespace TessAAFImport
