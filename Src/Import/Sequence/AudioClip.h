// An audio clip: of a master clip's media, of a nested sequence, or of a layer on an audio track.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "Import/Sequence/Clip.h"

namespace TessAAF {
class Composition;
class Footage;
class Layer;
}

namespace TessAAFImport {


class AudioClip : public Clip {
public:
    // The audio clip of a master clip: plays the AudioStream that the (written) "Media" refers to.
    AudioClip(ProjectDocument& importer, const TessAAF::Footage& footage, ProjectObject& media);
    // The audio clip that stands for a nested sequence: plays the sequence's
    // audio track group as the written "Sequence" lists it.
    AudioClip(ProjectDocument& importer, const TessAAF::Composition& composition, ProjectObject& sequence);
    // The clip of an audio clip track item. Writes nothing when the layer's media or nested
    // sequence is not known to the importer.
    AudioClip(ProjectDocument& importer, TessAAF::Layer& layer, TessAAF::Composition& composition, uint32_t trackIndex);
    ~AudioClip() override;

    // Writes the "AudioClip" element: the Clip level, then one secondary content per channel,
    // of the clip's own content or, where given, of the channel's (a clip whose channels come
    // from several media).
    void WriteElement(ProjectDocument& importer, const std::vector<uint32_t>& channels,
                      std::optional<kvocore::UTF16String> kind,
                      const std::vector<kvocore::UTF16String>& channelContents = {});
    // Whether the element was written.
    bool IsWritten() const { return mWritten; }

private:
    bool mWritten = false;
};

} // namespace TessAAFImport
