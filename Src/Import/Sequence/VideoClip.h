// A video clip: of a master clip's media, of a nested sequence, or of a layer on a video track.
#pragma once
#include <cstdint>
#include <optional>

#include "Import/Sequence/Clip.h"

namespace TessAAF {
class Composition;
class Footage;
class Layer;
}

namespace TessAAFImport {


class VideoClip : public Clip {
public:
    // The video clip of a master clip: plays the VideoStream that the (written) "Media" refers to.
    VideoClip(ProjectDocument& importer, const TessAAF::Footage& footage, ProjectObject& media);
    // The video clip that stands for a nested sequence: plays the sequence's
    // video track group as the written "Sequence" lists it.
    VideoClip(ProjectDocument& importer, const TessAAF::Composition& composition, ProjectObject& sequence);
    // The clip of a video clip track item. Writes nothing when the layer's media or nested
    // sequence is not known to the importer.
    VideoClip(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition);
    ~VideoClip() override;

    // Writes the "VideoClip" element: the Clip level, then the frame hold and display values.
    void WriteElement(ProjectDocument& importer, std::optional<kvocore::UTF16String> kind);
    bool IsWritten() const { return mWritten; }

    int32_t GetFrameHold() const { return mFrameHold; }
    void SetFrameHold(int32_t frameHold) { mFrameHold = frameHold; }

private:
    int32_t mFrameHold = 0;
    bool mWritten = false;
};

} // namespace TessAAFImport
