// TessAAFExport::Exporter: the export converter. It reads the host project (ExportProject and
// its records) and builds the model that the AAF writer writes: one footage per master clip,
// one composition per sequence and per master clip with marks. Its virtual operations are
// where the legacy form (TessAAFExport::LegacyExporter) differs.
//
// Compositions are kept in writing order: subclips, then sequences in dependency order (a
// sequence after every sequence it nests, on video and audio tracks), otherwise in id order.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Export/EffectRecords.h"
#include "Export/ExportProject.h"
#include "Export/SequenceRecords.h"
#include "Core/ExportSettings.h"
#include "Model/TessAAFComposition.h"
#include "Model/TessAAFFootage.h"
#include "Model/AAFVaryingParam.h"
#include "Model/EffectDefinitions.h"
#include "Model/TessAAFLayer.h"
#include "Model/TessAAFTrack.h"
#include "Writer/AAFExporter.h"

class ProgressReporter;

namespace XmlUtils {
class Document;
}

namespace TessAAFExport {

class SourceWriter;

// A host parameter read by position.
struct HostParam {
    bool present = false;
    Text text;
    double value = 0.0;
    std::vector<KeyframeRecord> keyframes;

    // A constant at the effect's neutral value: nothing to write.
    bool IsNeutral(double neutral) const { return value == neutral && keyframes.empty(); }
};

class Exporter : public AAF::Exporter {
public:
    Exporter(const Text& outputPath, const ExportSettings* settings, ProgressReporter* progress);
    virtual ~Exporter();

    bool IsLegacyFormat() override { return false; }

    // Parses the project file and converts it; false when it cannot be parsed, has no root,
    // or the conversion failed or was cancelled.
    bool ConvertProjectFile(const Text& projectPath);
    bool ConvertProject(const XmlUtils::Document& document);
    // The project's video frame rate as the converter's rate, without the set mark.
    bool ReadProjectSettings(ExportProject& project);
    ProgressReporter* GetProgressReporter() const { return mProgress; }
    // The export run's writer of the media sources (not owned; null: none), started by
    // ConvertProject once the media sources are converted, before the sequences.
    void SetSourceWriter(SourceWriter* writer) { mSourceWriter = writer; }

    // Sequences, tracks and clips.
    bool ConvertSequence(const Text& id, TessAAF::Composition& composition, ExportProject& project);
    virtual bool ConvertVideoTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                    ExportProject& project, int32_t targetTrack, int64_t offset, double speed);
    virtual bool ConvertAudioTracks(const SequenceRecord& sequence, TessAAF::Composition& composition,
                                    ExportProject& project, int32_t targetTrack, int64_t offset, double speed);
    bool ConvertVideoClipTiming(const TessAAF::Track& track, TessAAF::Composition& composition,
                                const VideoClipTrackItemRecord& item, const VideoClipRecord& clip,
                                const SubClipRecord& subClip, TessAAF::Layer& layer, int64_t offset, double speed);
    bool ConvertAudioClipTiming(const TessAAF::Track& track, TessAAF::Composition& composition,
                                ExportProject& project, const AudioClipTrackItemRecord& item,
                                const AudioClipRecord& clip, const SubClipRecord& subClip, TessAAF::Layer& layer,
                                int64_t offset, double speed);
    void AudioChannelIndices(const AudioClipRecord& clip, TessAAF::Layer& layer);
    // Takes ownership.
    void AddComposition(std::unique_ptr<TessAAF::Composition> composition);
    bool ConvertMarkedClip(const TessAAF::Footage& footage, TessAAF::Composition& composition);

    // Master clips.
    bool ConvertMasterClip(const MasterClipRecord& record, TessAAF::Footage& footage, ExportProject& project);

    // Effects of a clip: speed, frame hold, each filter component and the head transition. A
    // converted two-sided transition lengthens the clip over it.
    bool ConvertVideoEffects(const VideoClipTrackItemRecord& item, TessAAF::Composition& composition,
                             TessAAF::Track& track, const ClipRecord& clip, TessAAF::Layer& layer,
                             ExportProject& project, double speed);
    bool ConvertAudioEffects(TessAAF::Track& track, const AudioClipTrackItemRecord& item,
                             TessAAF::Composition& composition, const AudioClipRecord& clip, TessAAF::Layer& layer,
                             ExportProject& project);
    virtual bool ConvertSpeed(const ClipRecord& clip, TessAAF::Layer& layer, double factor);
    virtual bool ConvertFrameHold(TessAAF::Composition& composition, const ClipRecord& clip, TessAAF::Layer& layer,
                                  ExportProject& project);
    virtual bool ConvertPosition(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                 TessAAF::Layer& layer, ExportProject& project);
    virtual bool ConvertScale(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                              TessAAF::Layer& layer, ExportProject& project);
    // wrapped: the angle was brought into 0 to 360.
    virtual bool ConvertRotation(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                 TessAAF::Layer& layer, ExportProject& project, bool& wrapped);
    // zoom: the crop's zoom was set and is not exported.
    virtual bool ConvertCrop(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                             TessAAF::Layer& layer, ExportProject& project, bool& zoom);
    virtual bool ConvertCornerPin(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                  TessAAF::Layer& layer, ExportProject& project);
    virtual bool ConvertChromaKey(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                  TessAAF::Layer& layer, ExportProject& project);
    virtual bool ConvertOpacity(TessAAF::Composition& composition, const VideoFilterComponentRecord& component,
                                TessAAF::Layer& layer, ExportProject& project);
    virtual bool ConvertClipGain(TessAAF::Composition& composition, const AudioFilterComponentRecord& component,
                                 TessAAF::Layer& layer, ExportProject& project);
    // Called on every varying parameter once its points are added.
    virtual bool FinishVaryingParam(AAF::VaryingParam&) { return true; }
    virtual bool FinishPictureEffect(AAF::Effect&) { return true; }
    // The denominator of transition Level values.
    virtual int32_t LevelDenominator() { return 1000000000; }
    // A two-sided head transition: adds it to the track, pulls the layer back by its cut point
    // and gives the layer's length plus that cut point. False when no transition was made.
    virtual bool ConvertVideoTransition(TessAAF::Composition& composition, TessAAF::Track& track,
                                        TessAAF::Layer& layer, const VideoClipTrackItemRecord& item,
                                        const VideoTransitionRecord& transition, ExportProject& project,
                                        int64_t& extendedLength);
    // Called once the track's items are placed (its end position is the track's length).
    virtual bool ConvertTrackPan(TessAAF::Composition& composition, const ParamRecord& param, TessAAF::Track& track,
                                 ExportProject& project);
    virtual bool ConvertTrackGain(TessAAF::Composition& composition, const AudioComponentParamsRecord& params,
                                  TessAAF::Track& track, ExportProject& project);

    // The model, in writing order.
    const std::vector<std::unique_ptr<TessAAF::Footage>>& GetMediaSources() const { return mMediaSources; }
    const std::vector<std::unique_ptr<TessAAF::Composition>>& GetCompositions() const { return mCompositions; }
    // The converter's frame rate without the set mark (the project's, before any master clip).
    void SetUnmarkedFrameRate(double rate);

protected:
    // A clip of a master clip written as a subclip composition plays that composition, whose
    // start is the master clip's in point: the source start is counted from there.
    void PlayFromSubclipStart(TessAAF::Layer& layer, const TessAAF::Composition& composition,
                              const Text& masterClipID) const;
    // Offsets the layer's channel ids by the channels of the master clip's audio files before the
    // clip's own.
    void NumberChannelsInMasterClip(TessAAF::Layer& layer, const MasterClipRecord& master, const MediaSource& source,
                                    ExportProject& project) const;
    // Notes where the channels of each of the master clip's audio media sources stand in it.
    void NoteChannelPlaces(const MasterClipRecord& master, ExportProject& project);
    // A clip whose channels come from several media files (its secondary contents name more than
    // one media source): each channel's master clip and its channel there.
    void FindChannelSources(TessAAF::Layer& layer, const AudioClipRecord& clip) const;
    // An audio clip of media: its master clip's slot and channels, source id, channel count and
    // still mark (both forms).
    void PlayAudioMedia(TessAAF::Layer& layer, const MasterClipRecord& master, const MediaSource& media,
                        const AudioClipRecord& clip, ExportProject& project);
    // Sequences in dependency order; a cycle is broken, with a warning, where it closes.
    void OrderCompositions();

    std::vector<std::unique_ptr<TessAAF::Composition>> mCompositions;
    std::map<Text, bool> mStillSources;
    ProgressReporter* mProgress = nullptr;
    SourceWriter* mSourceWriter = nullptr;
    std::vector<std::unique_ptr<TessAAF::Footage>> mMediaSources;
    // Footage that is not written as a media source (duplicates, subclip-only footage).
    std::vector<std::unique_ptr<TessAAF::Footage>> mOtherFootage;
    // The sequences each composition nests, on video and audio tracks.
    std::map<Text, std::vector<Text>> mSequenceUses;
    // The clip in point (ticks) of each master clip written as a subclip composition: clips that
    // play it count their source start from there.
    std::map<Text, int64_t> mSubclipStarts;
    // Each audio media source of a master clip: that master clip and the channels of its audio
    // files before this one.
    struct ChannelPlace {
        Text masterClipID;
        uint32_t before = 0;
    };
    std::map<Text, ChannelPlace> mChannelPlaces;
    // The project's video rate, for sequences without a rate of their own.
    double mProjectFrameRate = 0.0;

    // Effect conversion helpers.
    void EffectWarning(const char* key, const Text& name, const TessAAF::Composition& composition,
                       const TessAAF::Track& track, int32_t trackIndex, int64_t units) const;
    // The parameter at the index of a component's list; absent (the default, no keyframes)
    // when the component has no parameter there.
    static HostParam ParamAt(const std::vector<const Element*>& params, size_t index, double defaultValue,
                             const ExportProject& project);
    // The scale of a motion component, both forms alike: its height, and its horizontal scale (the
    // height when the scale is uniform or the switch is absent, the width otherwise).
    struct HostScale {
        HostParam height;
        HostParam horizontal;
    };
    static HostScale ScaleAt(const std::vector<const Element*>& params, const ExportProject& project);
    // MakeParameterRational, noting a saturated value for the component's warning.
    Rational ParameterRational(double v);
    // A constant parameter, or a varying one (FinishVaryingParam applied) for more than one
    // keyframe; convert gives each value, time each keyframe's control-point time.
    AAF::Param* MakeValueParam(const EffectDefs::Def& def, const HostParam& param,
                               const std::function<Rational(double)>& convert,
                               const std::function<Rational(int64_t)>& time);
    // An x:y parameter as two offsets (PointToAAF); defX, defY is the point of an absent parameter.
    void AddPointParams(TessAAF::Composition& composition, TessAAF::Layer& layer, AAF::Effect& effect,
                        const HostParam& param, double defX, double defY, const EffectDefs::Def& x,
                        const EffectDefs::Def& y);
    bool mValueSaturated = false;

    // Where the items being converted land: ticks divided by mPlaceScale, then mPlaceOffset
    // added (the legacy form's nested sequences; 1 and 0 otherwise).
    int64_t Placed(int64_t ticks) const;
    double mPlaceScale = 1.0;
    int64_t mPlaceOffset = 0;
};

} // namespace TessAAFExport
