// "Media": one media file (or generated media) of a master clip, with its video and audio streams.
#pragma once
#include <cstdint>
#include <memory>

#include "Import/Objects/ProjectObject.h"

namespace TessAAF {
class Footage;
}

namespace TessAAFImport {

class VideoStreamObject;
class AudioStreamObject;

// The decimal four-character code of a generated media name ("Black Video" -> "1112293707");
// every other text unchanged.
Text GeneratedMediaCode(const Text& path);

class MediaObject : public ProjectObject {
public:
    // audioChannels: the channel count of its audio stream, or 0 for the source's.
    MediaObject(ProjectDocument& importer, const TessAAF::Footage& source, const Text& mediaPath, uint32_t streamNumber,
                uint32_t audioChannels = 0);
    ~MediaObject();

    const Text& GetTitle() const { return mTitle; }
    // Null when the source has no video (no audio).
    VideoStreamObject* GetVideoStream() const { return mVideoStream.get(); }
    AudioStreamObject* GetAudioStream() const { return mAudioStream.get(); }

private:
    Text mTitle;
    std::unique_ptr<VideoStreamObject> mVideoStream;
    std::unique_ptr<AudioStreamObject> mAudioStream;
};

} // namespace TessAAFImport
