// Private state of AAF::Importer while it walks a composition, and the reader's own constants.
#pragma once
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "AAFStore/AAF.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFReaderSupport.h"
#include "Reader/AAFReaderTime.h"

namespace AAF {

struct Importer::WalkState {
    // Cursor of each track being filled, in the slot's edit units.
    std::map<const Track*, int64_t> cursors;
    // Slot-unit lengths of clips made by the walk before they are placed.
    std::map<const Clip*, int64_t> clipLengths;
    // Clips already appended to a track.
    std::set<const Clip*> placed;
    // Scope slots whose segments are being read through a scope reference: (entry, slot).
    std::set<std::pair<size_t, uint32_t>> visiting;
    // Edit rate of the slot being read: its positions become ticks at this rate.
    Rational slotRate{0, 1};
    // The composition mob being read (for warnings).
    Composition* composition = nullptr;
    // Master mob ids of the owned sources (the first knownMastersCount of them).
    std::set<MobID, MobIDOrder> knownMasters;
    size_t knownMastersCount = 0;

    void Reset()
    {
        cursors.clear();
        clipLengths.clear();
        placed.clear();
        visiting.clear();
        composition = nullptr;
    }
};

namespace ids {
using aafstore::aafUID_t;
inline constexpr aafUID_t kUsageLowerLevel = {0x0D010102, 0x0101, 0x0800, {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01}};
inline constexpr aafUID_t kUsageSubClip = {0x0D010102, 0x0101, 0x0500, {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01}};
inline constexpr aafUID_t kUsageAdjustedClip = {0x0D010102, 0x0101, 0x0600, {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01}};
inline constexpr aafUID_t kClassCompositionMob = {0x0D010101, 0x0101, 0x3500, {0x06, 0x0E, 0x2B, 0x34, 0x02, 0x06, 0x01, 0x01}};
inline constexpr aafUID_t kTypeInt64 = {0x01010800, 0x0000, 0x0000, {0x06, 0x0E, 0x2B, 0x34, 0x01, 0x04, 0x01, 0x01}};
inline constexpr aafUID_t kSubclipBegin = {0xAA24B657, 0xFCBB, 0x4921, {0x95, 0x1D, 0x3A, 0x20, 0x38, 0x39, 0x67, 0x22}};
inline constexpr aafUID_t kCodecWAVE = {0x820F09B1, 0xEB9B, 0x11D2, {0x80, 0x9F, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F}};
inline constexpr aafUID_t kCodecAIFC = {0x4B1C1A45, 0x03F2, 0x11D4, {0x80, 0xFB, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F}};
inline constexpr aafUID_t kCodecPCM = {0x90AC17C8, 0xE3E2, 0x4596, {0x9E, 0x9E, 0xA6, 0xDD, 0x1C, 0x70, 0xC8, 0x92}};
inline constexpr aafUID_t kOpFirstSourceA = {0xF1DB0F46, 0x8D64, 0x11D3, {0x80, 0xDF, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F}};
inline constexpr aafUID_t kOpFirstSourceB = {0xF1DB0F40, 0x8D64, 0x11D3, {0x80, 0xDF, 0x00, 0x60, 0x08, 0x14, 0x3E, 0x6F}};
// The "Audio Channel Combiner" of multi-mono clips: one input per channel.
inline constexpr aafUID_t kOpChannelCombiner = {0x6B46DD7A, 0x132D, 0x4856, {0xAB, 0x21, 0x8B, 0x75, 0x1D, 0x84, 0x62, 0xEC}};
inline constexpr aafUID_t kOpSecondInput = {0x2D6C555B, 0xB259, 0x11D3, {0xA0, 0x64, 0x00, 0x60, 0x94, 0xEB, 0x75, 0xCB}};
} // namespace ids

// "Picture" or "Sound".
inline const kvocore::UTF16String kPictureKind = u"Picture";
inline const kvocore::UTF16String kSoundKind = u"Sound";
inline bool IsPictureText(const kvocore::UTF16String& kind) { return kind == kPictureKind; }

// Data definition tests of a component; false when the definition cannot be read.
struct DataKind {
    bool picture = false;
    bool sound = false;
    bool timecode = false;
};
DataKind ReadDataKind(aafstore::IAAFComponent* component);
// The same, throwing a failure to read the definition.
DataKind RequireDataKind(aafstore::IAAFComponent* component);

// Follows a mob's chain of source clips with follow(mob, &next), each mob once, handing every
// next mob to visit until visit returns true. 0 at the end of the chain or when visit stops,
// kResultNothingFound when the chain leads back to a mob already visited; a failure is thrown.
template <class Follow, class Visit> int32_t WalkSourceChain(aafstore::IAAFMob* mob, Follow follow, Visit visit)
{
    std::vector<aafstore::aafMobID_t> visited;
    aafstore::aafMobID_t id;
    detail::Check(mob->GetMobID(&id));
    visited.push_back(id);
    aafstore::Ptr<aafstore::IAAFMob> current(mob);
    for (;;) {
        aafstore::Ptr<aafstore::IAAFMob> next;
        if (follow(current.get(), &next) < 0 || !next)
            return 0;
        detail::Check(next->GetMobID(&id));
        for (const auto& v : visited)
            if (std::memcmp(&v, &id, sizeof id) == 0)
                return kResultNothingFound;
        visited.push_back(id);
        if (visit(next))
            return 0;
        current = next;
    }
}

// The reader's own warnings (not in the shared message table).
void WarnMasterMobSkipped(const kvocore::UTF16String& name, const MobID& id, int32_t result);
void WarnCompositionMobSkipped(const kvocore::UTF16String& name, const MobID& id, int32_t result);
void WarnExtractionFailed(const kvocore::UTF16String& name, const kvocore::UTF16String& mobIDText,
                          const kvocore::UTF16String& path, int32_t result);
kvocore::UTF16String ResultText(int32_t result);

} // namespace AAF
