// Markers of sequences and clips: one "Marker" object per marker and the "Markers" list object.
#pragma once
#include <cstdint>

#include "Import/Objects/ProjectObject.h"

namespace TessAAFImport {

// Writes "Marker": Name, Node, Time (ticks), Comments, Duration.
class MarkerObject : public ProjectObject {
public:
    MarkerObject(ProjectDocument& importer, int64_t time, const Text& name, const Text& comments);
    int64_t GetTime() const { return mTime; }

private:
    int64_t mTime;
    Text mName;
    Text mComments;
};

// Writes "Markers" with its Node/Children and its "Markers" list.
class MarkersObject : public ProjectObject {
public:
    explicit MarkersObject(ProjectDocument& importer);
    // A "Child" entry and a "Marker" list entry (First: time, Second: the marker).
    void AddMarker(MarkerObject& marker);

private:
    XmlUtils::Element* mChildren = nullptr;
    XmlUtils::Element* mMarkers = nullptr;
};

} // namespace TessAAFImport
