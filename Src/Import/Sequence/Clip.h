// TessAAFImport::Clip: base of every clip element (clips of master clips, clips that stand for a
// nested sequence, clips of track items). Holds the common clip values and writes the "Clip"
// level; the subclasses set their media or sequence source and write their own element through
// WriteElement.
#pragma once
#include <cstdint>
#include <memory>

#include "Import/Objects/MarkersObject.h"
#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Composition;
class Footage;
class Layer;
}

namespace TessAAFImport {

class Clip : public ProjectObject {
public:
    // The clip of a master clip: the footage's marks and ticks per frame, the media object and
    // the ObjectID of its stream.
    Clip(ProjectDocument& importer, const TessAAF::Footage& footage, ProjectObject& media, const Text& streamID);
    // The clip that stands for a nested sequence.
    Clip(ProjectDocument& importer, const TessAAF::Composition& composition);
    // The clip of a track item: the layer's source in and out points.
    Clip(ProjectDocument& importer, const TessAAF::Layer& layer, const TessAAF::Composition& composition);
    virtual ~Clip();

    // Writes the object header and the "Clip" level; kind "Sequence" refers to the sequence
    // source, any other kind to the media source. Returns the object element.
    XmlUtils::Element* WriteElement(ProjectDocument& importer, XmlUtils::TextView elementName,
                                      XmlUtils::TextView classID, XmlUtils::TextView version,
                                      XmlUtils::TextView kind = {});
    void AddMarker(MarkerObject& marker) { mMarkers->AddMarker(marker); }

    const Text& GetMediaSourceID() const { return mMediaSourceID; }
    void SetMediaSourceID(const Text& id) { mMediaSourceID = id; }
    const Text& GetSequenceSourceID() const { return mSequenceSourceID; }
    void SetSequenceSourceID(const Text& id) { mSequenceSourceID = id; }
    void SetInPoint(int64_t ticks) { mInPoint = ticks; }
    void SetOutPoint(int64_t ticks) { mOutPoint = ticks; }
    int64_t GetInPoint() const { return mInPoint; }
    int64_t GetOutPoint() const { return mOutPoint; }
    void SetFrameRate(int64_t ticksPerFrame) { mFrameRate = ticksPerFrame; }
    int64_t GetFrameRate() const { return mFrameRate; }
    void SetMediaID(const Text& id) { mMediaID = id; }
    const Text& GetMediaID() const { return mMediaID; }
    void SetStreamID(const Text& id) { mStreamID = id; }
    const Text& GetStreamID() const { return mStreamID; }
    void SetPlayBackwards(const Text& value) { mPlayBackwards = value; }
    const Text& GetPlayBackwards() const { return mPlayBackwards; }
    void SetPlaybackSpeed(double speed) { mPlaybackSpeed = speed; }
    MarkersObject& GetMarkers() { return *mMarkers; }
    // The "Clip" level, once WriteElement ran.
    XmlUtils::Element* GetClipLevel() const { return mClipLevel; }

protected:
    int64_t mInPoint;
    int64_t mOutPoint;
    int64_t mFrameRate = 0;
    Text mPlayBackwards = u"false";
    double mPlaybackSpeed = 1.0;
    Text mMediaID;
    Text mStreamID;
    Text mMediaSourceID;
    Text mSequenceSourceID;
    std::unique_ptr<MarkersObject> mMarkers;
    XmlUtils::Element* mClipLevel = nullptr;
};

} // namespace TessAAFImport
