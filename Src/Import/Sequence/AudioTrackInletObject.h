// The inlet of the master mix track: one "Source" entry per audio clip track.
#pragma once
#include "Import/Objects/ImportObjectHelpers.h"
#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {


class AudioTrackInletObject : public ProjectObject {
public:
    explicit AudioTrackInletObject(ProjectDocument& importer);

    // Appends a "Source" entry for an audio clip track.
    void AddSource(ObjectXml::TextView trackID);
    ObjectXml::Element* GetSourcesElement() const { return mSources; }

private:
    ObjectXml::Element* mSources = nullptr;
};

} // namespace TessAAFImport
