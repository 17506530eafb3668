// TessAAFExport::LegacyExporter: the export converter of the legacy form (older picture and
// sound data definitions, no operational pattern, markers past the end dropped). Position, scale
// and crop of a clip go into one "Picture-In-Picture" effect with Avid blobs; speed, frame hold,
// opacity and clip gain take their Avid effects; rotation, corner pin, chroma key, track volume
// and track pan are left out with a warning. Nested sequences are flattened into the tracks of
// the sequence that plays them.
#pragma once
#include <map>
#include <vector>

#include "Export/TessAAFExporter.h"

namespace TessAAFExport {

class LegacyExporter : public Exporter {
public:
    using Exporter::Exporter;
    bool IsLegacyFormat() override { return true; }

    // Nested sequences are placed as their contents: targetTrack is the composition track that
    // takes the sequence's first track, offset (ticks) is added to every position after it is
    // divided by the size of speed.
    bool ConvertVideoTracks(const SequenceRecord& sequence, TessAAF::Composition& composition, ExportProject& project,
                            int32_t targetTrack, int64_t offset, double speed) override;
    bool ConvertAudioTracks(const SequenceRecord& sequence, TessAAF::Composition& composition, ExportProject& project,
                            int32_t targetTrack, int64_t offset, double speed) override;

    bool ConvertSpeed(const ClipRecord& clip, TessAAF::Layer& layer, double factor) override;
    bool ConvertFrameHold(TessAAF::Composition& composition, const ClipRecord& clip, TessAAF::Layer& layer,
                          ExportProject& project) override;
    bool ConvertPosition(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                         TessAAF::Layer& layer, ExportProject& project) override;
    bool ConvertScale(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                      TessAAF::Layer& layer, ExportProject& project) override;
    bool ConvertRotation(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                         TessAAF::Layer& layer, ExportProject& project, bool& wrapped) override;
    bool ConvertCrop(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                     TessAAF::Layer& layer, ExportProject& project, bool& zoom) override;
    bool ConvertCornerPin(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                          TessAAF::Layer& layer, ExportProject& project) override;
    bool ConvertChromaKey(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                          TessAAF::Layer& layer, ExportProject& project) override;
    bool ConvertOpacity(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                        TessAAF::Layer& layer, ExportProject& project) override;
    bool ConvertClipGain(TessAAF::Composition& composition, const AudioFilterComponentRecord& component,
                         TessAAF::Layer& layer, ExportProject& project) override;
    bool ConvertTrackGain(TessAAF::Composition& composition, const AudioComponentParamsRecord& params,
                          TessAAF::Track& track, ExportProject& project) override;
    bool ConvertTrackPan(TessAAF::Composition& composition, const ParamRecord& param, TessAAF::Track& track,
                         ExportProject& project) override;
    // A first control point after time 0 is repeated at 0/1.
    bool FinishVaryingParam(AAF::VaryingParam& param) override;
    // The default "AvidScale" (1, 1) of a picture effect that got no scale.
    bool FinishPictureEffect(AAF::Effect& effect) override;
    int32_t LevelDenominator() override { return 1073741824; }

    // The layer's "Picture-In-Picture" effect, made (with its byte order) and appended when the
    // layer has none yet.
    bool GetPictureInPictureEffect(TessAAF::Layer& layer);
    bool AddPositionParams(TessAAF::Composition& composition, TessAAF::Layer& layer, AAF::Effect& picture,
                           const HostParam& position);
    bool ConvertAvidScale(TessAAF::Composition& composition, TessAAF::Layer& layer, AAF::Effect& picture,
                          const HostParam& horizontal, const HostParam& vertical);

    enum class TrackKind { kVideo, kAudio };

private:
    // What a clip that is not placed on its track stands for: a nested sequence (null when it
    // has none that can be flattened), its start and speed there, and the item's name.
    struct NestedClip {
        const Element* sequence = nullptr;
        int64_t start = 0;
        double speed = 1.0;
        bool zeroSpeed = false;
        Text itemName;
    };
    // The tracks of one kind of the sequence, nested sequences flattened into them.
    bool ConvertTracks(TrackKind kind, const SequenceRecord& sequence, TessAAF::Composition& composition,
                       ExportProject& project, int32_t targetTrack, int64_t offset, double speed);
    // Places one clip on the converted track; false when it is a nested sequence or cannot be
    // placed (nested says which).
    bool ConvertVideoItem(const Element* itemElement, TessAAF::Track& converted, size_t target,
                          TessAAF::Composition& composition, ExportProject& project, int64_t offset, double scale,
                          NestedClip& nested);
    bool ConvertAudioItem(const Element* itemElement, TessAAF::Track& converted, size_t target,
                          TessAAF::Composition& composition, ExportProject& project, int64_t offset, double scale,
                          NestedClip& nested);

    // Moves the items of a converted track onto the composition's tracks from index target up:
    // items that overlap one another (a clip with its transitions) stay together and go to the
    // first track where they overlap nothing placed before.
    void PlaceItems(TessAAF::Track& converted, TessAAF::Composition& composition, size_t target, bool audio);
    // The composition's track at index, with new tracks like model added up to it.
    TessAAF::Track& TrackAt(TessAAF::Composition& composition, size_t index, bool audio, const TessAAF::Track& model);
    // A warning about a dropped component of the clip being converted.
    void DroppedEffectWarning(const char* key, const Text& name, const TessAAF::Composition& composition,
                              const TessAAF::Layer& layer) const;

    // The sequences being flattened, outermost first: a nested clip of one of them is a cycle.
    std::vector<Text> mFlattening;
    // The track and track number of the clip being converted, for warnings from the slots.
    const TessAAF::Track* mWarningTrack = nullptr;
    int32_t mWarningTrackIndex = 0;
    // The spans (start to end, ticks) taken on each composition track.
    std::map<const AAF::Track*, std::map<int64_t, int64_t>> mTaken;
};

} // namespace TessAAFExport
