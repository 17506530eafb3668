// The master mix track of an audio track group, with its chain, pan processor and inlet.
#pragma once
#include <memory>

#include "Import/Chains/AudioComponentChain.h"
#include "Import/Sequence/AudioTrackInletObject.h"
#include "Import/Chains/DefaultPanProcessorObject.h"

namespace TessAAFImport {


class AudioMixTrackObject : public ProjectObject {
public:
    explicit AudioMixTrackObject(ProjectDocument& importer);
    ~AudioMixTrackObject();

    AudioTrackInletObject& GetInlet() { return *mInlet; }

private:
    std::unique_ptr<ComponentChain> mChain;
    std::unique_ptr<DefaultPanProcessorObject> mPanner;
    std::unique_ptr<AudioTrackInletObject> mInlet;
};

} // namespace TessAAFImport
