// AAF::Importer: the reader of one AAF file. It walks the master mobs into media sources and the
// composition mobs into compositions and hands them to a subclass through virtual hooks.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Core/UserQuestions.h"
#include "Model/AAFBase.h"
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"
#include "Reader/AAFMediaLocator.h"

struct CurvePointPair;

namespace aafstore {
class IAAFComponent;
class IAAFHeader;
class IAAFPulldown;
class IAAFConstantValue;
class IAAFEssenceDescriptor;
class IAAFEventMobSlot;
class IAAFCommentMarker;
class IAAFLocator;
class IAAFMob;
class IAAFMobSlot;
class IAAFNestedScope;
class IAAFOperationGroup;
class IAAFProperty;
class IAAFSegment;
class IAAFSequence;
class IAAFSourceClip;
class IAAFSourceMob;
class IAAFTimelineMobSlot;
class IAAFVaryingValue;
} // namespace aafstore

class ScopeStack;

namespace TessAAF {
class Footage;
}

namespace AAF {

class Clip;
struct ChannelSource;
class Composition;
class Effect;
class MasterMob;
class Source;
class SourceHandOver;
class Track;
class Transition;
class TrackItem;
struct EmbeddedEssence;

// Result codes of the reader besides the layer's own negative results.
inline constexpr int32_t kResultNoEmbeddedSound = static_cast<int32_t>(0x80120078);
inline constexpr int32_t kResultAudioConfigurationNotSupported = static_cast<int32_t>(0x80004001);
inline constexpr int32_t kResultEmbeddedFormatsDiffer = static_cast<int32_t>(0x801200B1);
inline constexpr int32_t kResultCannotCreateAudioFile = static_cast<int32_t>(0x80120017);
inline constexpr int32_t kResultEssenceTooLarge = static_cast<int32_t>(0x80120169);
inline constexpr int32_t kResultNothingFound = static_cast<int32_t>(0x80120106);
inline constexpr int32_t kResultNoTimecode = static_cast<int32_t>(0x801200FF);
// The master-mob pass of a reader whose file is not open.
inline constexpr int32_t kResultFileNotOpen = static_cast<int32_t>(0x80120306);

// The reader's questions to the user. The default answers through what the host side installed
// (the dialog bridge); tests and hosts without a user interface install their own.
using ImportQuestions = TessAAF::UserQuestions;

// The installed answers (TessAAF::InstalledUserQuestions).
ImportQuestions& DefaultImportQuestions();

class Importer : public AAFBase {
public:
    explicit Importer(const kvocore::UTF16String& path);
    virtual ~Importer();
    Importer(const Importer&) = delete;
    Importer& operator=(const Importer&) = delete;

    // Factory hooks: the only way in which the reader creates model objects.
    virtual std::unique_ptr<Source> NewSource();
    virtual std::unique_ptr<Composition> NewComposition();
    virtual std::unique_ptr<Clip> NewClip();
    virtual std::unique_ptr<Track> NewTrack();
    virtual std::unique_ptr<Transition> NewTransition();
    // Hand-over hooks. The base takes ownership of what reaches it.
    virtual void AddSources(const std::vector<Source*>& sources);
    virtual void AddComposition(Composition* composition);
    // True when the master-mob pass may call AddSources on a helper thread while it reads the
    // next master mobs: the hook then touches nothing of the reader but the sources it is given
    // and the base hook. The calls keep the order of the master mobs either way. False here.
    virtual bool AddSourcesMayRunApart() const;
    // Asked before an existing media file with an OMF extension is used.
    virtual bool AcceptOMFMedia();
    // Asked for an essence group; one empty text per choice; the zero-based choice to follow.
    virtual uint32_t ChooseEssenceGroupChoice(const std::vector<kvocore::UTF16String>& choices);

    // Opens the file for reading and builds the drive map; false when the file is not open.
    bool OpenFile();
    // The master-mob pass; negative when the file is not open or the mob enumeration fails.
    int32_t ReadMasterMobs();
    // The two composition passes; 0 or the failing result of the enumeration.
    int32_t ReadCompositions();
    // Releases the layer's interfaces and unloads the library; may be called more than once.
    void CloseFile();
    // Waits until the memory of the closed file is handed back to the system (that goes on off
    // this thread after CloseFile).
    void AwaitFileRelease();
    // Frees the model that the reader built (sources, compositions) and its caches, once nothing
    // reads them any more; the format values stay. May be called more than once.
    void ReleaseModel();

    // "1", "2", ...: one sequence for the whole import.
    kvocore::UTF16String NextSerialText();
    const std::vector<Composition*>& GetCompositions() const { return mCompositions; }

    // The volume map of OpenFile (volume name -> mount point); replaceable, for hosts that know
    // their volumes otherwise.
    // Audio channel count of every master mob and clip composition read.
    const std::map<MobID, uint32_t, MobIDOrder>& GetChannelCountMap() const { return mChannelCounts; }
    // Installs the question answerer (not owned); null restores the dialog bridge.
    void SetQuestions(ImportQuestions* questions) { mQuestions = questions; }
    // Asked before each master mob: once it answers true, the master-mob pass stops there with
    // result 0 (the caller then ends the run as cancelled).
    void SetCancelCheck(std::function<bool()> cancelled) { mCancelled = std::move(cancelled); }

protected:
    // ---- master-mob pass ----------------------------------------------------------------------
    // One master mob: read, handed over, or skipped with a warning.
    void ReadOneMasterMob(aafstore::IAAFMob* mob);
    // The sources of one master mob to AddSources: at once, or in turn on the pass's helper.
    void HandOverSources(std::vector<Source*> sources);
    int32_t ReadMasterMob(aafstore::IAAFMob* mob, MasterMob& master);
    struct SlotContext;
    void ReadMasterMobSlot(aafstore::IAAFMob* mob, aafstore::IAAFMobSlot* slot,
                           aafstore::IAAFTimelineMobSlot* timelineSlot, const kvocore::UTF16String& mobName,
                           MasterMob& master);
    Source* CreateMediaSource(SlotContext& ctx, MasterMob& master);
    int32_t FindSourceClip(aafstore::IAAFSegment* segment, aafstore::IAAFSourceClip** clip,
                           uint32_t* choice, int depth = 0);
    MobID FindSlotSourceMobID(const MobID& masterMobID, uint32_t slotID);
    int32_t ReadSourceStart(aafstore::IAAFMob* sourceMob, int64_t& start);
    int32_t FollowSourceClip(aafstore::IAAFMob* mob, aafstore::IAAFMob** next, const kvocore::UTF16String& kind);
    int32_t ReadMediaLength(aafstore::IAAFMob* mob, int64_t& length);
    void ReadTapeName(aafstore::IAAFMob* sourceMob, const kvocore::UTF16String& kind, Source& source);
    std::vector<uint32_t> ReadChannelIDs(aafstore::IAAFSourceClip* clip, aafstore::IAAFMob* sourceMob,
                                         uint32_t defaultCount);

    // ---- media location -----------------------------------------------------------------------
    void ResolveLocator(aafstore::IAAFMob* sourceMob, aafstore::IAAFLocator* locator,
                        const kvocore::UTF16String& kind, kvocore::UTF16String& path);
    int32_t FindLocatorInChain(aafstore::IAAFMob* mob, kvocore::UTF16String& path, const kvocore::UTF16String& kind);
    void RelinkMissingMedia(kvocore::UTF16String& path);
    kvocore::UTF16String FindMediaInFolder(const kvocore::UTF16String& name, const kvocore::UTF16String& folder);

    // ---- embedded audio -----------------------------------------------------------------------
    int32_t ReadEmbeddedAudioMasterMob(aafstore::IAAFMob* mob);
    bool CollectEmbeddedEssence(aafstore::IAAFMob* mob, std::vector<EmbeddedEssence>& records, bool stopAtPicture);
    int32_t ExtractEmbeddedAudio(std::vector<EmbeddedEssence>& records, Source& source,
                                 const kvocore::UTF16String& codec, const kvocore::UTF16String& mobName,
                                 const kvocore::UTF16String& mobIDText);

    // ---- composition passes -------------------------------------------------------------------
    bool IsCompositionMob(aafstore::IAAFMob* mob);
    bool IsClipComposition(aafstore::IAAFMob* mob);
    bool IsSubclipComposition(aafstore::IAAFMob* mob, int64_t& start);
    bool IsAdjustedClipComposition(aafstore::IAAFMob* mob);
    bool ReadMobInOut(aafstore::IAAFMob* mob, uint32_t& in, uint32_t& out);
    uint32_t ReadIntegerAttribute(aafstore::IAAFProperty* property, bool& found);
    void ReadClipComposition(aafstore::IAAFMob* mob, const MobID& id, int64_t start);
    void ReadCompositionMob(aafstore::IAAFMob* mob);
    int32_t ReadCommentMarker(Composition& composition, aafstore::IAAFEventMobSlot* slot,
                              aafstore::IAAFCommentMarker* marker);

    // ---- track walk ---------------------------------------------------------------------------
    int32_t ReadSequence(aafstore::IAAFSequence* sequence, Composition& composition,
                         const kvocore::UTF16String& kind, int32_t& largest);
    int32_t ReadSequenceComponent(Composition& composition, const kvocore::UTF16String& kind,
                                  aafstore::IAAFComponent* component, Track& track, int32_t& channels,
                                  int32_t& second, Clip* clip);
    void ReadSegment(Composition& composition, const kvocore::UTF16String& kind, aafstore::IAAFSegment* segment,
                     int64_t length, Track& track, int32_t& channels, int32_t& second, Clip* clip);
    int32_t ReadNestedScope(aafstore::IAAFNestedScope* scope, Composition& composition,
                            const kvocore::UTF16String& kind);
    int32_t ReadSourceClip(aafstore::IAAFSourceClip* sourceClip, Clip& clip, Track& track,
                           const kvocore::UTF16String& kind, int32_t& channels);
    void FindSlotSourceClip(aafstore::IAAFMob* mob, uint32_t slotID, aafstore::IAAFSourceClip** clip);
    // The edit rate of a timeline slot of the mob, snapped and reduced; the slot being read's
    // when the mob has no such slot.
    Rational SlotEditRate(aafstore::IAAFMob* mob, uint32_t slotID) const;

    // ---- operation groups ---------------------------------------------------------------------
    int32_t ReadOperationGroupInputs(aafstore::IAAFOperationGroup* group, Composition& composition,
                                     const kvocore::UTF16String& kind, Track& track, int32_t& skip);
    void ReadOperationGroupInput(aafstore::IAAFSegment* segment, bool last, aafstore::IAAFOperationGroup* group,
                                 Composition& composition, const kvocore::UTF16String& kind, Track& track,
                                 int32_t& skip);
    int32_t ReadOperationGroup(aafstore::IAAFOperationGroup* group, Clip& clip, Composition& composition,
                               const kvocore::UTF16String& kind, int32_t& second, Track& track, int32_t& channels);
    // A channel combiner whose inputs are each one channel of a source becomes one clip with those
    // channels; false (nothing read) for any other combiner.
    bool ReadChannelCombiner(aafstore::IAAFOperationGroup* group, Clip& clip, Track& track,
                             const kvocore::UTF16String& kind, int32_t& channels);
    // Where one combiner input leads; false when it is not one channel of a master mob's source.
    bool ResolveChannelSource(aafstore::IAAFSourceClip* sourceClip, ChannelSource& channel);
    void ReadClipEffectInput(aafstore::IAAFSegment* segment, bool last, aafstore::IAAFOperationGroup* group,
                             Clip& clip, Composition& composition, const kvocore::UTF16String& kind,
                             int32_t& second, Track& track, int32_t& channels);
    int32_t ReadEffectSequence(aafstore::IAAFSequence* sequence, Composition& composition,
                               const kvocore::UTF16String& kind, int32_t& counter, Track*& track, Clip* clip);
    int32_t AddClipEffect(Clip& clip, aafstore::IAAFOperationGroup* group);
    int32_t AddTrackEffect(Track& track, aafstore::IAAFOperationGroup* group);
    int32_t ReadParameters(aafstore::IAAFOperationGroup* group, Effect& effect);

private:
    struct WalkState;
    bool AskQuestion(const kvocore::UTF16String& title, const kvocore::UTF16String& text);
    kvocore::UTF16String ChooseAudioSaveFile(const kvocore::UTF16String& title, const kvocore::UTF16String& format);
    // Track positions: the cursor of a track in the slot's edit units; the track's end position
    // and every position of the model are its ticks.
    int64_t TrackCursor(const Track& track) const;
    void SetTrackCursor(Track& track, int64_t cursor);
    bool KnownMasterMob(const MobID& id);
    // A slot position, and the length of [position, position + length), in ticks.
    int64_t SlotTicks(int64_t slotPosition) const;
    int64_t SlotLengthTicks(int64_t slotPosition, int64_t length) const;
    void AddTrackToComposition(Composition& composition, const kvocore::UTF16String& kind, std::unique_ptr<Track> track);

    std::map<MobID, uint32_t, MobIDOrder> mChannelCounts;
    // The channel, in its source's media, of each master mob slot that is one sound channel.
    std::map<MobID, std::map<uint32_t, uint32_t>, MobIDOrder> mSlotChannels;
    uint32_t mSerial = 0;
    std::unique_ptr<ScopeStack> mScopeStack;
    std::vector<Source*> mSources;
    std::vector<Composition*> mCompositions;
    std::map<kvocore::UTF16String, Source*> mPathMap;
    bool mRelinkAnswer = false;
    bool mRelinkAsked = false;
    DriveMap mDriveMap;
    // Listings of the folder trees searched for missing media, by the listed folder's folded path:
    // each file's folded name to its path (the first in listing order).
    std::map<kvocore::UTF16String, std::map<kvocore::UTF16String, kvocore::UTF16String>> mFolderCache;
    // The file checks of the locators' paths and of the search.
    MediaFileChecks mFileChecks;
    Rational mSlotEditRate{0, 1};
    std::map<MobID, std::vector<TessAAF::Footage*>, MobIDOrder> mClipCompositions;

    ImportQuestions* mQuestions = nullptr;
    std::function<bool()> mCancelled;
    std::unique_ptr<WalkState> mWalk;
    std::unique_ptr<SourceHandOver> mHandOver; // while the master-mob pass runs
};

class ConstantParam;
class VaryingParam;

// Pairs two parameter curves (a constant or control points each) into one curve of value pairs,
// sorted by time. A value shorter than a Rational or with a zero denominator counts as absent.
void MergeParamCurves(const ConstantParam* constantA, const ConstantParam* constantB,
                      const VaryingParam* varyingA, const VaryingParam* varyingB,
                      std::vector<CurvePointPair>& out);

// Free look-ups of the master-mob pass, also used by the composition passes.
// The source clip of a segment: the segment itself, the input of a Pulldown, or the first
// component of a Sequence; the Pulldown passed through, when asked for.
int32_t FindSourceClipInSegment(aafstore::IAAFSegment* segment, aafstore::IAAFSourceClip** clip,
                                aafstore::IAAFPulldown** pulldown);
// The source clip that a mob's slot plays, for the walks along a source chain: as above, and
// through an operation group (or a sequence of that one group) its first input, group by group.
int32_t FindChainSourceClip(aafstore::IAAFSegment* segment, aafstore::IAAFSourceClip** clip);
bool MobHasPulldown(aafstore::IAAFMob* mob);
struct TimecodeInfo {
    int64_t startFrame = 0;
    int32_t drop = 0;
    uint16_t fps = 0;
};
// The first timecode of a mob or, through its source clips, of the mobs it refers to.
int32_t FindMobTimecode(aafstore::IAAFHeader* header, aafstore::IAAFMob* mob, TimecodeInfo& timecode);
// Channel ids (slot positions from 1) mapped to the physical track numbers minus 1 of the
// mob's slots; ids that name no slot and slots without a usable number are passed over.
void ChannelIDsToTrackNumbers(const std::vector<uint32_t>& channelIDs, aafstore::IAAFMob* mob,
                              std::vector<uint32_t>& out);
void GetMobName(aafstore::IAAFMob* mob, kvocore::UTF16String& name);
void GetMobSlotName(aafstore::IAAFMobSlot* slot, kvocore::UTF16String& name);
// True for a plain WAVE or an AIFC/AIFF file with more than two channels.
bool IsMultichannelAudioFile(const kvocore::UTF16String& path);

} // namespace AAF
