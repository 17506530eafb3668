// AAF::Clip: a track item that plays a source (media or a nested composition);
// owns its effects.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "Model/AAFEffect.h"
#include "Model/AAFTrackItem.h"
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace AAF {

// One channel of a clip that takes each channel from its own source (the inputs of a channel
// combiner): where that channel's source clip leads.
struct ChannelSource {
    MobID sourceMobID{};    // the mob the channel's source clip refers to
    uint32_t sourceSlotID = 0;
    uint32_t channelID = 0; // the channel in that source's media, from 0
    MobID mediaMobID{};     // the source mob behind that slot
    // On export: the id text of the source that the channel plays (the writer's key for its mob),
    // and sourceSlotID its channel there, from 1; empty for the clip's own source.
    kvocore::UTF16String sourceID;
};

class Clip : public TrackItem {
public:
    Clip() = default;
    ~Clip() override;
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;

    // Appends a filter, takes ownership and answers it (null is ignored).
    Effect* AddEffect(std::unique_ptr<Effect> effect);

    const kvocore::UTF16String& GetName() const { return mName; }
    void SetName(const kvocore::UTF16String& name) { mName = name; }
    const kvocore::UTF16String& GetObjectID() const { return mObjectID; }
    void SetObjectID(const kvocore::UTF16String& id) { mObjectID = id; }
    // The id text of the source it plays: a media source's id text or a nested
    // sequence's id; the writer's key for the source.
    const kvocore::UTF16String& GetSourceID() const { return mSourceID; }
    void SetSourceID(const kvocore::UTF16String& id) { mSourceID = id; }

    const MobID& GetSourceMobID() const { return mSourceMobID; }
    void SetSourceMobID(const MobID& id) { mSourceMobID = id; }
    uint32_t GetSourceSlotID() const { return mSourceSlotID; }
    void SetSourceSlotID(uint32_t slot) { mSourceSlotID = slot; }
    const MobID& GetMediaMobID() const { return mMediaMobID; }
    void SetMediaMobID(const MobID& id) { mMediaMobID = id; }

    // Ticks (AAF::TrackItem).
    int64_t GetSourceStart() const { return mSourceStart; }
    void SetSourceStart(int64_t start) { mSourceStart = start; }
    int64_t GetSourceLength() const { return mSourceLength; }
    void SetSourceLength(int64_t length) { mSourceLength = length; }

    Rational GetSpeedRatio() const { return mSpeedRatio; }
    void SetSpeedRatio(Rational ratio) { mSpeedRatio = ratio; }

    uint32_t GetChannelCount() const { return mChannelCount; }
    void SetChannelCount(uint32_t n) { mChannelCount = n; }
    const std::vector<uint32_t>& GetChannelIDs() const { return mChannelIDs; }
    void SetChannelIDs(const std::vector<uint32_t>& ids) { mChannelIDs = ids; }
    // Empty for a clip of one source. Otherwise one entry per channel in channel order; the
    // clip's own source and media mob ids, slot id and channel ids are those of the entries, the
    // first entry's for the ids.
    const std::vector<ChannelSource>& GetChannelSources() const { return mChannelSources; }
    void SetChannelSources(const std::vector<ChannelSource>& channels) { mChannelSources = channels; }

    bool IsNestedSequence() const { return mNestedSequence; }
    void SetNestedSequence(bool nested) { mNestedSequence = nested; }
    bool IsStill() const { return mStill; }
    void SetStill(bool still) { mStill = still; }

    const std::vector<Effect*>& GetEffects() const { return mEffects; }
    uint32_t GetEffectCount() const { return static_cast<uint32_t>(mEffects.size()); }

private:
    kvocore::UTF16String mName;
    kvocore::UTF16String mObjectID;
    kvocore::UTF16String mSourceID;
    MobID mSourceMobID{};
    uint32_t mSourceSlotID = 0;
    MobID mMediaMobID{};
    int64_t mSourceStart = 0;
    int64_t mSourceLength = 0;
    Rational mSpeedRatio{1, 1};
    uint32_t mChannelCount = 0;
    std::vector<uint32_t> mChannelIDs;
    std::vector<ChannelSource> mChannelSources;
    std::vector<Effect*> mEffects;
    std::vector<std::unique_ptr<Effect>> mOwnedEffects;
    bool mNestedSequence = false;
    bool mStill = false;
};

} // namespace AAF
