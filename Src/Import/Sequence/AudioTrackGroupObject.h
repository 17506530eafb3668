// The audio track group of a sequence, with its master mix track.
#pragma once
#include <memory>

#include "Import/Sequence/AudioMixTrackObject.h"

namespace TessAAFImport {


class AudioTrackGroupObject : public ProjectObject {
public:
    explicit AudioTrackGroupObject(ProjectDocument& importer);
    ~AudioTrackGroupObject();

    // A "Child" entry in TrackGroup/Node/Children.
    void AddChild(ObjectXml::TextView id);
    // A "Track" entry in TrackGroup/Tracks.
    void AddTrack(ObjectXml::TextView id);
    // A "Source" entry in the mix-track inlet's Sources.
    void AddInletSource(ObjectXml::TextView trackID) { mMixTrack->GetInlet().AddSource(trackID); }

private:
    ObjectXml::Element* mChildren = nullptr;
    ObjectXml::Element* mTracks = nullptr;
    std::unique_ptr<AudioMixTrackObject> mMixTrack;
};

} // namespace TessAAFImport
