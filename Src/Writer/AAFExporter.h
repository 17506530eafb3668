// AAF::Exporter: the writer of one AAF file. It turns the model (media sources, compositions with
// their tracks, clips, transitions, effects and markers) into mobs, in the current or the legacy
// form; a subclass fills the model and says which form to write.
//
// Order of use: construct; CreateFile; RegisterSDKPlugins; WriteSource per media source;
// WriteComposition per composition (subclips first); CloseFile.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "Core/ExportSettings.h"
#include "Model/AAFBase.h"
#include "Model/AAFTypes.h"
#include "Model/MXFMetadataRef.h"
#include "Platform/kvoString.h"

namespace aafstore {
class IAAFCodecDef;
class IAAFDataDef;
class IAAFComponent;
class IAAFDictionary;
class IAAFEssenceDescriptor;
class IAAFFileDescriptor;
class IAAFInterpolationDef;
class IAAFMob;
class IAAFNestedScope;
class IAAFOperationDef;
class IAAFOperationGroup;
class IAAFParameterDef;
class IAAFSegment;
class IAAFSequence;
class IAAFSourceClip;
class IAAFSourceMob;
class IAAFTypeDef;
struct aafProductIdentification_t;
} // namespace aafstore

namespace AAF {

class Clip;
class Composition;
class Effect;
class Marker;
class Source;
class Track;
class Transition;
class ExportMediaQueries;

// Results of the audio embedding.
inline constexpr int32_t kResultCannotOpenAudio = static_cast<int32_t>(0x80120078);
inline constexpr int32_t kResultNotWAVEOrAIFC = static_cast<int32_t>(0x80120097);

// The file kinds of a file source mob.
enum class FileKind : int32_t { kPCM = 0, kAIFC = 1, kWAVE = 2, kPicture = 3 };

// The writer's notices to the user. The default shows them through what the host side installed
// (the dialog bridge); tests install their own.
class ExportMessages {
public:
    virtual ~ExportMessages() = default;
    virtual void ShowMessage(const kvocore::UTF16String& title, const kvocore::UTF16String& text) = 0;
};
ExportMessages& DefaultExportMessages();

class Exporter : public AAFBase {
public:
    Exporter(const kvocore::UTF16String& path, const ExportSettings& settings);
    ~Exporter();
    Exporter(const Exporter&) = delete;
    Exporter& operator=(const Exporter&) = delete;

    // True writes the legacy form.
    virtual bool IsLegacyFormat() = 0;

    // Creates the file, open for writing. It is written beside the output path and replaces it
    // only when CloseFile succeeds; a failed creation leaves nothing behind.
    bool CreateFile(const aafstore::aafProductIdentification_t& identification);
    // Saves and closes the file and moves it over the output path; the first failing result of
    // saving, closing or replacing (the output path is then untouched), else the library unload's.
    int32_t CloseFile();
    // Why the last save failed, in the AAF layer's words; empty when it did not fail.
    const kvocore::UTF16String& GetSaveError() const { return mSaveError; }

    // 0, or the negative result that stopped the writing.
    int32_t WriteSource(Source& source);
    int32_t WriteComposition(Composition& composition);

    int32_t RegisterOperationDef(const AUID& id, const kvocore::UTF16String& name,
                                 const kvocore::UTF16String& description, uint32_t bypass, bool timeWarp,
                                 int32_t numberInputs, const AUID& dataDefID, aafstore::IAAFOperationDef** out);
    int32_t RegisterParameterDef(const AUID& id, aafstore::IAAFTypeDef* type, const kvocore::UTF16String& name,
                                 const kvocore::UTF16String& description, const kvocore::UTF16String& displayUnits,
                                 aafstore::IAAFParameterDef** out);
    void RegisterInterpolationDef(const AUID& id, aafstore::IAAFInterpolationDef** out);
    int32_t RegisterAvidArrayType(const AUID& typeID, aafstore::IAAFTypeDef** out);

    // The mob id each source and composition was written under, by its id text.
    const std::map<kvocore::UTF16String, MobID>& GetMobIDs() const { return mMobIDs; }
    const std::map<kvocore::UTF16String, bool>& GetHasVideo() const { return mHasVideo; }
    const kvocore::UTF16String& GetOutputPath() const { return mPath; }

    // Installs the media look-ups and the notices (not owned); null restores the defaults.
    void SetMediaQueries(ExportMediaQueries* queries) { mMedia = queries; }
    void SetMessages(ExportMessages* messages) { mMessages = messages; }

    // Kind texts of slots and segments.
    static constexpr char16_t kPicture[] = u"Picture";
    static constexpr char16_t kSound[] = u"Sound";

protected:
    // ---- media sources ----------------------------------------------------------------------
    struct SourcePlan;
    int32_t WriteTapeSourceMob(MobID& out, const Source& source, const SourcePlan& plan);
    int32_t WriteImportSourceMob(MobID& out, const Source& source, const kvocore::UTF16String& path, bool video,
                                 const std::vector<uint32_t>& channels);
    int32_t WriteMasterMob(std::vector<MobID>& ids, Source& source, SourcePlan& plan);
    int32_t AppendMasterMobSlot(const std::vector<MobID>& ids, const Source& source, aafstore::IAAFMob* mob,
                                const kvocore::UTF16String& kind, uint32_t& counter, uint32_t channel,
                                size_t target);
    int32_t WriteFileSourceMob(FileKind kind, std::vector<MobID>& ids, const Source& source,
                               const MobID* referenced, uint32_t channel, uint32_t channelsPerFile,
                               const SourcePlan& plan);

    // ---- audio embedding --------------------------------------------------------------------
    struct EmbedPlan;
    bool PlanEmbedding(const Source& source, EmbedPlan& plan);
    int32_t EmbedAudioEssence(aafstore::IAAFMob* masterMob, const Source& source, const EmbedPlan& plan,
                              uint32_t slotID);
    int32_t WriteEmbeddedFileMob(const EmbedPlan& plan, aafstore::IAAFSourceMob** out, const Source& source);

    // ---- compositions -----------------------------------------------------------------------
    int32_t WriteVideoTracks(aafstore::IAAFMob* mob, Composition& composition, uint32_t& counter);
    int32_t WriteAudioTracks(aafstore::IAAFMob* mob, Composition& composition, uint32_t& counter);
    // slotIndex picks the clip's own channel id for this slot of the track; kAllChannels writes
    // every channel of the track in this one slot, a clip of several channels as a channel
    // combiner with an input per channel.
    static constexpr size_t kAllChannels = SIZE_MAX;
    int32_t WriteAudioTrack(aafstore::IAAFMob* mob, Composition& composition, Track& track, uint32_t& counter,
                            uint32_t channel, size_t slotIndex);
    // The edit rate of a track's sound slot: the composition's while every place of the track is
    // a whole unit of it, else the first sample rate of the track's media that holds them all
    // (else the first one).
    Rational SoundSlotRate(const Composition& composition, const Track& track) const;
    int32_t WriteVideoSequence(aafstore::IAAFNestedScope* scope, Track& track, Composition& composition);
    void WriteSequenceItems(aafstore::IAAFSequence* sequence, Track& track, Composition& composition,
                            const kvocore::UTF16String& kind, uint32_t channel, size_t slotIndex);
    int32_t WriteSourceClip(aafstore::IAAFSequence* sequence, Clip& clip, const kvocore::UTF16String& kind,
                            uint32_t channel, uint32_t channelType);
    int32_t SetChannelIDs(aafstore::IAAFSourceClip* sourceClip, Clip& clip, uint32_t channelType,
                          uint32_t channel, bool hasVideo);
    // True when the clip is written as a channel combiner: a sound clip of several channels in a
    // slot that holds all its track's channels.
    bool WritesChannelCombiner(const Clip& clip, const kvocore::UTF16String& kind) const;
    // The "Audio Channel Combiner" group of such a clip: a source clip per channel, each into
    // its own source's mob (AAF::ChannelSource, else the clip's source) at that channel's slot.
    int32_t WriteChannelCombiner(Clip& clip, const kvocore::UTF16String& kind, aafstore::IAAFSegment** out);
    void WriteMarkers(aafstore::IAAFMob* mob, Composition& composition);
    int32_t WriteMarkerSlot(aafstore::IAAFMob* mob, Composition& composition, const Marker& marker,
                            uint32_t slotID);

    // ---- effects ----------------------------------------------------------------------------
    int32_t WriteEffectClip(aafstore::IAAFOperationGroup** holder, aafstore::IAAFSequence* sequence,
                            aafstore::IAAFOperationGroup* group, Clip& clip, Effect& effect,
                            const kvocore::UTF16String& kind, bool isLast, uint32_t channel,
                            uint32_t channelType);
    int32_t WriteEffect(aafstore::IAAFOperationGroup** holder, aafstore::IAAFSegment* input,
                        aafstore::IAAFSegment** out, aafstore::IAAFOperationGroup* group, Track& track,
                        Effect& effect, const kvocore::UTF16String& kind, bool isLast);
    int32_t WriteTransition(aafstore::IAAFSequence* sequence, Transition& transition,
                            const kvocore::UTF16String& kind);
    int32_t AddParameters(aafstore::IAAFOperationGroup* group, aafstore::IAAFOperationDef* operationDef,
                          Effect& effect);
    int32_t AppendScopeReference(aafstore::IAAFSequence* sequence, int64_t length,
                                 const kvocore::UTF16String& kind);

    // ---- slots, locators, media mob ids -----------------------------------------------------
    int32_t AppendTimelineSlot(aafstore::IAAFMob* mob, Rational editRate, aafstore::IAAFSegment* segment,
                               uint32_t& counter, const kvocore::UTF16String& name, uint32_t physical,
                               int64_t markIn, int64_t markOut);
    int32_t WriteTimecodeSlot(aafstore::IAAFMob* mob, uint32_t& counter, Rational editRate, bool dropFrame,
                              int64_t length, const kvocore::UTF16String& name, int32_t startFrame);
    void WritePulldownSlot(aafstore::IAAFDictionary* dictionary, aafstore::IAAFMob* mob, uint32_t slotIndex,
                           int64_t length, const AUID& dataDefID);
    int32_t AppendFiller(aafstore::IAAFSequence* sequence, int64_t length, const kvocore::UTF16String& kind);
    int32_t AppendSourceSlot(bool isPicture, std::vector<MobID>& ids, const Source& source,
                             const MobID* referenced, uint32_t channel, aafstore::IAAFMob* mob,
                             uint32_t& counter, uint32_t referencedSlot);
    void AddNetworkLocator(const Source& source, aafstore::IAAFEssenceDescriptor* descriptor, uint32_t channel,
                           uint32_t channelsPerFile);
    // False when the file gave no id (the mob keeps the one it has).
    bool GetMediaMobID(aafstore::IAAFMob* mob, const Source& source, uint32_t channel, bool material);
    // The same from the metadata of one file: its material package, or the package of its track.
    bool GetMediaMobID(aafstore::IAAFMob* mob, const MXFMetadataRef& metadata, uint32_t track, bool force,
                       bool material);

    // ---- shared helpers ---------------------------------------------------------------------
    // The data definition of a kind text: current, or legacy where the form asks for it.
    aafstore::IAAFDataDef* DataDef(const kvocore::UTF16String& kind, bool legacyWhereAsked);
    aafstore::IAAFDataDef* TimecodeDataDef();
    // The channel file of an audio channel: entry (c - 1) / per file, the last one past the end,
    // the media path without entries.
    const kvocore::UTF16String& ChannelFile(const Source& source, uint32_t channel, uint32_t channelsPerFile) const;
    ExportMediaQueries& Media() const;
    void ShowMessage(const kvocore::UTF16String& title, const kvocore::UTF16String& text);

    // The model's positions are ticks (AAF::TrackItem); the slot being written counts in units of
    // its edit rate (the composition's, or a sound slot's own). A position, and the length of
    // [start, start + length), as those units: lengths are differences of converted ends, so items
    // laid end to end stay so.
    int64_t Units(int64_t ticks) const;
    int64_t UnitsLength(int64_t start, int64_t length) const;

    std::map<kvocore::UTF16String, MobID> mMobIDs;
    std::map<kvocore::UTF16String, bool> mHasVideo;
    // The audio sample rate of each media source written, by its id text.
    std::map<kvocore::UTF16String, Rational> mSampleRates;
    Rational mUnitsRate{25, 1};
    // Set while a slot holding all of its track's channels is written.
    bool mAllChannelsInSlot = false;
    std::map<kvocore::UTF16String, MobID> mTapeMobIDs;
    bool mEmbedAudio = false;
    std::set<kvocore::UTF16String> mUsedMediaUMIDs;

private:
    // Tape mobs are shared by name while the sources agree on rate and slot layout.
    struct TapeMob {
        MobID id;
        Rational editRate;
        bool video = false;
        uint32_t channels = 0;
    };
    std::map<kvocore::UTF16String, std::vector<TapeMob>> mTapeMobs;
    kvocore::UTF16String mTempPath;
    kvocore::UTF16String mSaveError;
    ExportMediaQueries* mMedia = nullptr;
    ExportMessages* mMessages = nullptr;
    struct Definitions;
    Definitions* mDefs = nullptr;
};

// Lengths of a count of units at one rate converted to another, rounded to the nearest unit
// (halves away from zero), exactly.
int64_t ConvertUnits(int64_t units, Rational from, Rational to);

} // namespace AAF
