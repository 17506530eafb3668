// The video track group of a sequence.
#pragma once
#include "Import/Objects/ImportObjectHelpers.h"
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
}

namespace TessAAFImport {


// The composition is used only while constructing; later calls need just the IDs.
class VideoTrackGroupObject : public ProjectObject {
public:
    VideoTrackGroupObject(ProjectDocument& importer, const TessAAF::Composition& composition);

    void AddChild(ObjectXml::TextView id);
    void AddTrack(ObjectXml::TextView id);

private:
    // Both point into the element written by the constructor, which sets them before an Add method
    // can run.
    ObjectXml::Element* mChildren = nullptr;
    ObjectXml::Element* mTracks = nullptr;
};

} // namespace TessAAFImport
