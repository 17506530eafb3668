// "MasterClip": the master clip of one source group (its media, video clip, audio clips and
// logging info), registered in the importer's master clip map. ImportedSequence builds the same
// element for a composition.
#pragma once
#include <memory>
#include <vector>

#include "Import/Objects/ClipLoggingInfoObject.h"
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Footage;
}

namespace TessAAFImport {

class MediaObject;
class VideoClip;
class AudioClip;
class SequenceObject;

// The name of a group's project item, master clip and logging info: the first source's name, or,
// for "A Master Mob" with a media path, the file name of that path with its extension.
Text MasterClipName(const std::vector<TessAAF::Footage*>& sources);

class MasterClipObject : public ProjectObject {
public:
    // Builds everything of a non-empty source group and writes the "MasterClip" element.
    MasterClipObject(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources);
    virtual ~MasterClipObject();

    // Writes the "MasterClip" element from the object's state.
    void WriteElement(ProjectDocument& importer);

    const Text& GetName() const { return mName; }
    VideoClip* GetVideoClip() const { return mVideoClip.get(); }
    const std::vector<std::shared_ptr<MediaObject>>& GetMedia() const { return mMedia; }

protected:
    // For subclasses that fill the state themselves.
    MasterClipObject(ProjectDocument& importer, const Text& name);

    Text mName;
    XmlUtils::Element* mChildren = nullptr;
    XmlUtils::Element* mClips = nullptr;
    XmlUtils::Element* mChildClips = nullptr;
    std::unique_ptr<VideoClip> mVideoClip;
    std::vector<std::shared_ptr<AudioClip>> mAudioClips;
    std::unique_ptr<ClipLoggingInfoObject> mLoggingInfo;
    std::unique_ptr<SequenceObject> mSequence;
    std::vector<std::shared_ptr<MediaObject>> mMedia;

private:
    void Register(ProjectDocument& importer, const std::vector<TessAAF::Footage*>& sources);
};

} // namespace TessAAFImport
