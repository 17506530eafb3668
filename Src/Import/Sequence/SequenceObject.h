// "Sequence": the host sequence of one composition, with its markers, its two track groups and
// its settings. The composition import adds tracks to the groups and links to the container.
#pragma once
#include <memory>

#include "Import/Objects/MarkersObject.h"
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
}

namespace TessAAFImport {

struct SequenceInfo;
class AudioSettingsObject;
class VideoSettingsObject;
class AudioTrackGroupObject;
class VideoTrackGroupObject;

// The second element child of the root named "Project" (the template's project object), or null.
XmlUtils::Element* FindProjectElement(XmlUtils::Element* root);

class SequenceObject : public ProjectObject {
public:
    // Writes the element and its owned objects; fills the Sequence, AudioTrackGroup and
    // VideoTrackGroup ObjectIDs of the record.
    SequenceObject(ProjectDocument& importer, TessAAF::Composition& composition, SequenceInfo& record);
    ~SequenceObject();

    AudioTrackGroupObject* GetAudioTrackGroup() const { return mAudioTrackGroup.get(); }
    VideoTrackGroupObject* GetVideoTrackGroup() const { return mVideoTrackGroup.get(); }
    XmlUtils::Element* GetElement() const { return mElement; }
    // PersistentGroupContainer/LinkContainer, where the links go.
    XmlUtils::Element* GetLinkContainer() const { return mLinkContainer; }

private:
    std::unique_ptr<MarkersObject> mMarkers;
    std::unique_ptr<AudioSettingsObject> mAudioSettings;
    std::unique_ptr<VideoSettingsObject> mVideoSettings;
    std::unique_ptr<AudioTrackGroupObject> mAudioTrackGroup;
    std::unique_ptr<VideoTrackGroupObject> mVideoTrackGroup;
    XmlUtils::Element* mElement = nullptr;
    XmlUtils::Element* mLinkContainer = nullptr;
};

} // namespace TessAAFImport
