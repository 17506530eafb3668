/*
 * Reads the header metadata of an MXF file and answers questions about its packages, descriptors,
 * tracks and essence position. A caller opens a path once and passes the resulting reference to
 * the getters, while the essence position look-up takes a path and reads the file itself. The
 * getters rely on walks that follow references from the preface to the content storage and on to
 * packages, descriptors and tracks, and that return null or an empty result where a link is
 * missing. Exceptions end inside the getters as a failure result. The one piece of shared state is
 * the dictionary, which opening loads on demand.
 */
#include "Writer/MXFLookups.h"
#include "Writer/MXFLookupHelpers.h"

#include <cstring>
#include "MXF/MXFDictionary.h"
#include "MXF/MXFHeaderMetadata.h"
#include "MXF/MXFKLV.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"

using MXF::HeaderMetadata;
using MXF::MetadataSet;
using MXF::Prop;
using MXF::SetKind;

namespace {

// Loaded by the first OpenMXFMetadata and kept; used without a lock (export worker only).
MXFDictionaryRef gDictionary;

// Holds only the part of a label that differs between rows; the twelve bytes before it are checked
// once against kCodingPrefix. Several labels may share a code, as both rows with code 1 do.
struct FormatCodeRow {
    uint8_t tail[4]; // bytes 12 to 15 of 06.0e.2b.34.04.01.01.01.04.01.02.02.xx.xx.xx.xx
    int32_t code;
};
// Picture coding labels of D-10 (50, 40, 30 Mbit/s, 625 and 525 lines) and DV (IEC DV and
// DV-based 25, 50, 100 Mbit/s). The odd codes are the 59.94 family.
constexpr FormatCodeRow kFormatCodes[] = {
    {{0x01, 0x02, 0x01, 0x01}, 16}, {{0x01, 0x02, 0x01, 0x02}, 15}, {{0x01, 0x02, 0x01, 0x03}, 14},
    {{0x01, 0x02, 0x01, 0x04}, 13}, {{0x01, 0x02, 0x01, 0x05}, 12}, {{0x01, 0x02, 0x01, 0x06}, 11},
    {{0x02, 0x01, 0x01, 0x00}, 1},  {{0x02, 0x01, 0x02, 0x00}, 2},  {{0x02, 0x02, 0x01, 0x00}, 1},
    {{0x02, 0x02, 0x02, 0x00}, 4},  {{0x02, 0x02, 0x03, 0x00}, 5},  {{0x02, 0x02, 0x04, 0x00}, 6},
    {{0x02, 0x02, 0x05, 0x00}, 9},  {{0x02, 0x02, 0x06, 0x00}, 10}, {{0x02, 0x02, 0x07, 0x00}, 7},
    {{0x02, 0x02, 0x08, 0x00}, 8},
};
constexpr uint8_t kCodingPrefix[12] = {0x06, 0x0E, 0x2B, 0x34, 0x04, 0x01, 0x01, 0x01, 0x04, 0x01, 0x02, 0x02};

// The code of a picture coding label; the comparison is exact, version byte included.
int32_t FormatCodeOf(const MXFLabel& label)
{
    if (std::memcmp(label.data(), kCodingPrefix, sizeof kCodingPrefix) != 0)
        return 0;
    // After the prefix, a tail of 02 02 05 00 gives 9; a tail that is in no row falls through to
    // 0.
    for (const FormatCodeRow& row : kFormatCodes)
        if (std::memcmp(label.data() + 12, row.tail, 4) == 0)
            return row.code;
    return 0;
}

bool IsNullUMID(const MXF::UMID& umid)
{
    for (uint8_t b : umid)
        if (b != 0)
            return false;
    return true;
}

// Accepts a null package so that the result of a package search can be passed in directly; no
// package and a package without a UID both give an empty result.
std::optional<MXF::UMID> PackageUIDOf(const HeaderMetadata& m, const MetadataSet* package)
{
    if (!package)
        return std::nullopt;
    return m.GetUMID(*package, Prop::PackageUID);
}

// Code 0, given for an unknown label, is even and therefore counts as not 59.94.
bool Is5994Code(int32_t code)
{
    return code % 2 == 1;
}

// The file offset where the partition's essence begins: after the pack, its header
// metadata and its index table (counted from the end of the fill that aligns the pack).
uint64_t BodyStart(const MXF::FileSource& file, const MXF::PartitionPack& p)
{
    const uint64_t counted = p.headerByteCount + p.indexByteCount;
    if (counted == 0)
        return p.packEnd;
    const uint64_t start = MXF::SkipFill(file, p.packEnd, file.Size());
    // Comparing with the remaining bytes avoids adding a damaged, very large count to the offset.
    // With a file of 1000 bytes and a start of 200, a count of 900 exceeds the 800 left and the
    // result is clamped to 1000.
    return counted > file.Size() - start ? file.Size() : start + counted;
}

} // namespace

namespace MXFInspection {

// A reference to a set of another kind is treated like a missing one, so callers need only a null
// check.
static const MetadataSet* RefOfKind(const HeaderMetadata& m, const MetadataSet& set, Prop prop, SetKind kind)
{
    const MetadataSet* target = m.GetReference(set, prop);
    return target && target->kind == kind ? target : nullptr;
}

const MetadataSet* ContentStorage(const HeaderMetadata& m)
{
    return RefOfKind(m, m.Preface(), Prop::ContentStorage, SetKind::ContentStorage);
}

std::vector<const MetadataSet*> Packages(const HeaderMetadata& m)
{
    std::vector<const MetadataSet*> packages;
    // Without a content storage the list stays empty, so the searches that loop over it simply
    // find nothing. References to sets that are not packages are dropped here.
    if (const MetadataSet* storage = ContentStorage(m))
        for (const MetadataSet* p : m.GetReferences(*storage, Prop::Packages))
            if (MXF::IsPackage(p->kind))
                packages.push_back(p);
    return packages;
}

const MetadataSet* FindMaterialPackage(const HeaderMetadata& m)
{
    // The primary package may be absent or of another kind, for instance a source package; the
    // storage order decides then.
    if (const MetadataSet* primary = RefOfKind(m, m.Preface(), Prop::PrimaryPackage, SetKind::MaterialPackage))
        return primary;
    for (const MetadataSet* p : Packages(m))
        if (p->kind == SetKind::MaterialPackage)
            return p;
    return nullptr;
}

// The source package linked by the content storage's first essence container data.
const MetadataSet* FindFilePackage(const HeaderMetadata& m)
{
    const MetadataSet* storage = ContentStorage(m);
    if (!storage)
        return nullptr;
    // Only the first entry is considered; if it is of another kind or has no linked UID, later
    // entries are not tried.
    const auto containers = m.GetReferences(*storage, Prop::EssenceContainerDataSets);
    if (containers.empty() || containers.front()->kind != SetKind::EssenceContainerData)
        return nullptr;
    const auto linked = m.GetUMID(*containers.front(), Prop::LinkedPackageUID);
    if (!linked)
        return nullptr;
    // The linked UID holds a value at this point, so a package without a UID compares unequal and
    // can't match by accident.
    for (const MetadataSet* p : Packages(m))
        if (p->kind == SetKind::SourcePackage && m.GetUMID(*p, Prop::PackageUID) == linked)
            return p;
    return nullptr;
}

const MetadataSet* DescriptorOf(const HeaderMetadata& m, const MetadataSet* package)
{
    if (!package)
        return nullptr;
    const MetadataSet* d = m.GetReference(*package, Prop::Descriptor);
    // Accepts only descriptor kinds that the callers can tell apart; any other set counts as no
    // descriptor.
    if (!d || !(d->kind == SetKind::FileDescriptor || d->kind == SetKind::MultipleDescriptor ||
                MXF::IsPictureDescriptor(d->kind) || MXF::IsSoundDescriptor(d->kind)))
        return nullptr;
    return d;
}

// Searches the source packages in storage order without using the essence container link, so the
// descriptor found may belong to a package other than the one FindFilePackage returns.
const MetadataSet* FindPictureDescriptor(const HeaderMetadata& m)
{
    for (const MetadataSet* p : Packages(m)) {
        if (p->kind != SetKind::SourcePackage)
            continue;
        const MetadataSet* d = DescriptorOf(m, p);
        if (!d)
            continue;
        if (d->kind == SetKind::MultipleDescriptor) {
            // A multiple descriptor without a picture sub-descriptor doesn't end the search; the
            // next source package is tried.
            for (const MetadataSet* sub : m.GetReferences(*d, Prop::SubDescriptors))
                if (MXF::IsPictureDescriptor(sub->kind))
                    return sub;
        } else if (MXF::IsPictureDescriptor(d->kind)) {
            return d;
        }
    }
    return nullptr;
}

// Sound timeline track `index` (from 0) of the package.
const MetadataSet* FindTimelineTrack(const HeaderMetadata& m, const MetadataSet* package, uint32_t index)
{
    if (!package)
        return nullptr;
    // Counts sound tracks only, so the index is a position among them and not among all tracks. In
    // a package with a timecode, a picture and two sound tracks, index 1 gives the fourth track.
    uint32_t count = 0;
    for (const MetadataSet* track : m.GetReferences(*package, Prop::Tracks)) {
        if (track->kind != SetKind::TimelineTrack)
            continue;
        bool sound = false;
        if (const MetadataSet* sequence = m.GetReference(*track, Prop::Sequence))
            if (auto dd = m.GetUL(*sequence, Prop::DataDefinition))
                sound = MXF::IsSoundDataDefinition(*dd);
        // The edit rate decides only when the data definition doesn't say sound. 48000/1 passes;
        // 24000/1001 has a large enough numerator but is a frame rate, which the test of the
        // denominator keeps out.
        if (!sound) {
            const auto rate = m.GetRational(*track, Prop::EditRate);
            sound = rate && rate->numerator >= 12000 && rate->denominator == 1;
        }
        // The counter advances only for sound tracks, because the right side of the condition
        // isn't evaluated for others.
        if (sound && count++ == index)
            return track;
    }
    return nullptr;
}

const MetadataSet* SequenceOf(const HeaderMetadata& m, const MetadataSet* track)
{
    return track ? RefOfKind(m, *track, Prop::Sequence, SetKind::Sequence) : nullptr;
}

std::optional<MXF::UMID> GetFirstSourceClipPackageUID(const HeaderMetadata& m, const MetadataSet* track)
{
    const MetadataSet* sequence = SequenceOf(m, track);
    if (!sequence)
        return std::nullopt;
    const auto components = m.GetReferences(*sequence, Prop::StructuralComponents);
    // Only the first component is examined: a sequence that starts with something else, such as
    // filler, gives no package even if a source clip follows.
    if (components.empty() || components.front()->kind != SetKind::SourceClip)
        return std::nullopt;
    auto uid = m.GetUMID(*components.front(), Prop::SourcePackageID);
    // An all-zero package ID in a source clip means that the chain of sources ends here, so it is
    // reported as no package.
    if (!uid || IsNullUMID(*uid))
        return std::nullopt;
    return uid;
}

// The file package's descriptor when it is a sound descriptor.
const MetadataSet* FindSoundDescriptor(const HeaderMetadata& m)
{
    // A multiple descriptor gives null here even when it contains sound; GetMXFPackageUID depends
    // on this to tell a plain sound file from one with several essences.
    const MetadataSet* d = DescriptorOf(m, FindFilePackage(m));
    return d && MXF::IsSoundDescriptor(d->kind) ? d : nullptr;
}

// The sound descriptor of track n (from 1). Among the sub-descriptors of a multiple
// descriptor, the one linked to the track id of the file package's sound track n; track
// ids are not indexes, so n - 1 is only tried when no sub-descriptor names that id.
const MetadataSet* FindSoundDescriptor(const HeaderMetadata& m, uint32_t track)
{
    const MetadataSet* filePackage = FindFilePackage(m);
    const MetadataSet* d = DescriptorOf(m, filePackage);
    if (!d)
        return nullptr;
    // A single sound descriptor describes the whole file package, so it is returned whatever the
    // track number is.
    if (d->kind != SetKind::MultipleDescriptor)
        return MXF::IsSoundDescriptor(d->kind) ? d : nullptr;
    std::vector<const MetadataSet*> sounds;
    for (const MetadataSet* sub : m.GetReferences(*d, Prop::SubDescriptors))
        if (MXF::IsSoundDescriptor(sub->kind))
            sounds.push_back(sub);
    auto linkedTo = [&](uint32_t id) -> const MetadataSet* {
        // A sub-descriptor without a linked track ID never equals the wanted number, so it is
        // passed over.
        for (const MetadataSet* sub : sounds)
            if (m.GetUInt32(*sub, Prop::LinkedTrackID) == id)
                return sub;
        return nullptr;
    };
    // For track 2 this takes the second sound track of the file package; if its track ID is 3, the
    // sub-descriptor linked to 3 is returned. If there is none, the last line looks for one linked
    // to 1.
    if (const MetadataSet* fileTrack = FindTimelineTrack(m, filePackage, track - 1))
        if (auto id = m.GetUInt32(*fileTrack, Prop::TrackID))
            if (const MetadataSet* sub = linkedTo(*id))
                return sub;
    return linkedTo(track - 1);
}


} // namespace MXFInspection

using namespace MXFInspection;

bool LoadMXFDictionary(MXFDictionaryRef& out)
{
    try {
        const kvocore::UTF16String dir = KSL::DirectoryRegistry::FindDirectory(u"dictionaries");
        if (dir.empty())
            return false;
        const kvocore::UTF16String path = KSL::PathUtils::AddTrailingSlash(dir) + u"mxf_file.bin";
        std::string error;
        auto dictionary = MXF::Dictionary::Load(KSL::PathUtils::ToNative(path), error);
        if (!dictionary)
            return false;
        // Assigned only after a successful load, so a failure leaves the caller's reference as it
        // was.
        out = std::move(dictionary);
        return true;
    } catch (...) {
        return false;
    }
}

bool OpenMXFMetadata(const kvocore::UTF16String& path, MXFMetadataRef& out)
{
    try {
        // The result is ignored on purpose of control flow: reading the metadata goes ahead even
        // when no dictionary could be loaded.
        if (!gDictionary)
            LoadMXFDictionary(gDictionary); // a failed load is tried again by the next call
        MXF::FileSource file;
        std::string error;
        // Cleared before the file is opened, so that a failure can't leave the caller with the
        // metadata of an earlier file.
        out.reset();
        if (!file.Open(KSL::PathUtils::ToNative(path), error))
            return false;
        out = HeaderMetadata::Read(file, error);
        return out != nullptr;
    } catch (...) {
        out.reset();
        return false;
    }
}

bool GetMXFMaterialUMID(MXFMetadataRef metadata, MXF::UMID& out)
{
    try {
        if (!metadata)
            return false;
        const auto uid = PackageUIDOf(*metadata, FindMaterialPackage(*metadata));
        if (!uid)
            return false;
        out = *uid;
        return true;
    } catch (...) {
        return false;
    }
}

// Track 0 asks for the picture and tracks from 1 for sound. The output is written only on success.
bool GetMXFPackageUID(MXFMetadataRef metadata, uint32_t track, bool force, MXF::UMID& out)
{
    try {
        if (!metadata)
            return false;
        const HeaderMetadata& m = *metadata;
        std::optional<MXF::UMID> uid;
        if (track == 0) {
            // The file package's UID is given for the picture only if some source package has a
            // picture descriptor; a sound-only file fails here.
            if (FindPictureDescriptor(m))
                uid = PackageUIDOf(m, FindFilePackage(m));
        } else if (!FindSoundDescriptor(m) || force) {
            // Follows the material package's sound track to the package its first source clip
            // names. This is the way when the file package isn't plain sound, or when the caller
            // forces it; track 1 becomes index 0.
            uid = GetFirstSourceClipPackageUID(m, FindTimelineTrack(m, FindMaterialPackage(m), track - 1));
        } else {
            uid = PackageUIDOf(m, FindFilePackage(m));
        }
        if (!uid)
            return false;
        out = *uid;
        return true;
    } catch (...) {
        return false;
    }
}

// Properties that are absent leave the caller's fields unchanged, so the structure should hold its
// defaults on entry. An exception ends the filling quietly and keeps what was set before it.
void GetMXFPictureInfo(MXFMetadataRef metadata, MXFPictureInfo& info)
{
    try {
        if (!metadata)
            return;
        const HeaderMetadata& m = *metadata;
        const MetadataSet* p = FindPictureDescriptor(m);
        if (!p)
            return;
        if (auto label = m.GetUL(*p, Prop::PictureEssenceCoding)) {
            info.is5994 = Is5994Code(FormatCodeOf(*label));
            info.pictureEssenceCoding = *label;
        }
        const auto layout = m.GetUInt8(*p, Prop::FrameLayout);
        // Recorded separately because the value field alone can't distinguish a missing layout
        // from one that was read.
        info.frameLayoutAbsent = !layout;
        if (layout)
            info.frameLayout = *layout;
        if (MXF::IsCDCIDescriptor(p->kind)) {
            if (auto h = m.GetUInt32(*p, Prop::HorizontalSubsampling))
                info.horizontalSubsampling = *h;
            if (auto v = m.GetUInt32(*p, Prop::VerticalSubsampling))
                info.verticalSubsampling = *v;
        }
        // Changes a rectangle only when both dimensions are present, so a lone width or height
        // never produces a half-filled one.
        auto rect = [&](Prop w, Prop h, MXFRect& out) {
            const auto width = m.GetUInt32(*p, w);
            const auto height = m.GetUInt32(*p, h);
            if (width && height)
                out = MXFRect{0, 0, *width, *height};
        };
        rect(Prop::StoredWidth, Prop::StoredHeight, info.stored);
        rect(Prop::SampledWidth, Prop::SampledHeight, info.sampled);
        rect(Prop::DisplayWidth, Prop::DisplayHeight, info.display);
        if (auto aspect = m.GetRational(*p, Prop::AspectRatio))
            info.aspectRatio = Rational{aspect->numerator, aspect->denominator};
        if (auto lines = m.GetInt32Array(*p, Prop::VideoLineMap)) {
            // Takes at most two entries; a shorter array leaves the remaining elements as they
            // were.
            for (size_t i = 0; i < 2 && i < lines->size(); ++i)
                info.videoLineMap[i] = (*lines)[i];
        }
    } catch (...) {
    }
}

// Zero covers every case without a code: no metadata, no picture descriptor, no coding label or a
// label that isn't in the table.
int32_t GetMXFPictureFormatCode(MXFMetadataRef metadata)
{
    try {
        if (!metadata)
            return 0;
        const MetadataSet* p = FindPictureDescriptor(*metadata);
        if (!p)
            return 0;
        const auto label = metadata->GetUL(*p, Prop::PictureEssenceCoding);
        return label ? FormatCodeOf(*label) : 0;
    } catch (...) {
        return 0;
    }
}

// Combines the material package's track, for edit rate and duration, with the file package's
// descriptor, for the sound format. Fields are filled as they are found, so a false result doesn't
// mean that the structure is untouched.
bool GetMXFSoundInfo(MXFMetadataRef metadata, uint32_t track, MXFSoundInfo& info)
{
    try {
        if (!metadata || track == 0)
            return false;
        const HeaderMetadata& m = *metadata;
        const MetadataSet* d = FindSoundDescriptor(m, track);
        const MetadataSet* t = FindTimelineTrack(m, FindMaterialPackage(m), track - 1);
        const MetadataSet* sequence = SequenceOf(m, t);
        if (t) {
            // Must come before the descriptor is handled, because the byte rate below is computed
            // from this numerator.
            if (auto rate = m.GetRational(*t, Prop::EditRate)) {
                info.editRateNumerator = static_cast<uint32_t>(rate->numerator);
                info.editRateDenominator = static_cast<uint32_t>(rate->denominator);
            }
            if (sequence)
                if (auto duration = m.GetInt64(*sequence, Prop::Duration))
                    info.duration = *duration;
        }
        info.held.trackHasSequence = sequence != nullptr;
        bool complete = false;
        if (d) {
            const auto channels = m.GetUInt32(*d, Prop::ChannelCount);
            const auto bits = m.GetUInt32(*d, Prop::QuantizationBits);
            const auto locked = m.GetBool(*d, Prop::Locked);
            const auto refLevel = m.GetInt8(*d, Prop::AudioRefLevel);
            const auto dialNorm = m.GetInt8(*d, Prop::DialNorm);
            const auto esf = m.GetUInt8(*d, Prop::ElectroSpatialFormulation);
            // The held values record what was found one by one, even when the set is incomplete
            // and the main fields stay unchanged.
            info.held.channelCount = channels;
            info.held.quantizationBits = bits;
            info.held.locked = locked;
            info.held.audioRefLevel = refLevel;
            info.held.dialNorm = dialNorm;
            if (esf)
                info.held.electroSpatialFormulation = *esf;
            // All six properties are required together; if one is missing, none of the main fields
            // in this block is written and the call returns false.
            if (channels && bits && locked && refLevel && dialNorm && esf) {
                info.channelCount = *channels;
                info.quantizationBits = *bits;
                info.locked = *locked;
                info.audioRefLevel = *refLevel;
                info.dialNorm = *dialNorm;
                info.electroSpatialFormulation = *esf;
                // With 24 bits and an edit rate of 48000/1 this is 24 / 8 * 48000 = 144000.
                info.bytesPerSecond = *bits / 8 * info.editRateNumerator;
                complete = true;
            }
            if (auto rate = m.GetRational(*d, Prop::AudioSamplingRate))
                info.audioSamplingRate = Rational{rate->numerator, rate->denominator};
            if (MXF::IsWaveDescriptor(d->kind)) {
                if (auto align = m.GetUInt16(*d, Prop::BlockAlign))
                    info.blockAlign = *align;
                if (auto bps = m.GetUInt32(*d, Prop::AvgBps))
                    info.averageBytesPerSecond = *bps;
            }
        }
        // The sampling rate and the wave alignment values are optional and don't affect the
        // result, but a track without a sequence makes it false.
        return complete && sequence != nullptr;
    } catch (...) {
        return false;
    }
}

// Returns the file offset of the first essence element's value and sets the length to that value's
// size. Zero means failure, and the length is then left unwritten.
int64_t GetMXFEssenceBodyPosition(const kvocore::UTF16String& path, int64_t& length)
{
    try {
        MXF::FileSource file;
        std::string error;
        if (!file.Open(KSL::PathUtils::ToNative(path), error))
            return 0;
        const auto metadata = HeaderMetadata::Read(file, error);
        if (!metadata)
            return 0;
        const HeaderMetadata& m = *metadata;
        const auto fileUID = PackageUIDOf(m, FindFilePackage(m));
        if (!fileUID)
            return 0;
        // The body stream ID connects the file package to its partitions: the container data that
        // links to the package names the ID, and the partition packs carry it.
        std::optional<uint32_t> bodySID;
        if (const MetadataSet* storage = ContentStorage(m))
            for (const MetadataSet* ecd : m.GetReferences(*storage, Prop::EssenceContainerDataSets))
                if (ecd->kind == SetKind::EssenceContainerData && m.GetUMID(*ecd, Prop::LinkedPackageUID) == fileUID) {
                    bodySID = m.GetUInt32(*ecd, Prop::BodySID);
                    // The first container data linked to the package settles the matter, even if
                    // it has no body stream ID.
                    break;
                }
        // Zero marks a partition without essence, so searching for it would find a partition that
        // holds only metadata.
        if (!bodySID || *bodySID == 0)
            return 0;
        const MXF::PartitionPack* partition = nullptr;
        for (const MXF::PartitionPack& p : m.Partitions().partitions)
            if (p.bodySID == *bodySID) {
                // Stops at the first match, since the essence begins in the earliest listed
                // partition of the stream.
                partition = &p;
                break;
            }
        if (!partition)
            return 0;
        // The KAG pads with fill items; the essence element is the first KLV after them.
        const uint64_t body = MXF::SkipFill(file, BodyStart(file, *partition), file.Size());
        MXF::KLVHeader klv;
        if (!MXF::ReadKLVHeader(file, body, file.Size(), klv))
            return 0;
        length = static_cast<int64_t>(klv.length);
        // Skips the key and length fields: an element at 16384 with a 20-byte header gives 16404.
        return static_cast<int64_t>(body + klv.headerSize);
    } catch (...) {
        return 0;
    }
}

bool IsMXFPath(const kvocore::UTF16String& path)
{
    if (path.empty())
        return false;
    using kvocore::utility::FoldCase;
    return FoldCase(KSL::PathUtils::GetExtensionPart(path)) == FoldCase(u".mxf");
}

// Empty until an OpenMXFMetadata call has managed to load the dictionary, and again after a reset.
MXFDictionaryRef GetMXFDictionaryForTesting()
{
    return gDictionary;
}

void ResetMXFDictionaryForTesting()
{
    // Releases only this reference; the next OpenMXFMetadata finds it empty and loads the
    // dictionary again.
    gDictionary.reset();
}
