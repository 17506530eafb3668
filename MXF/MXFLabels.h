// The keys and labels the header reader knows: partition packs, the primer, fill, the
// structural metadata sets it follows and their properties, data definitions.
#pragma once
#include <array>
#include <cstdint>
#include <optional>

namespace MXF {

using UL = std::array<uint8_t, 16>;
// An instance id (UUID) as the file holds it.
using UUID = std::array<uint8_t, 16>;

// Byte 7 of a label is the registry version; two labels that differ only there are one.
inline constexpr size_t kVersionByte = 7;
bool EqualIgnoringVersion(const uint8_t* a, const uint8_t* b);

// Partition packs: 06.0e.2b.34.02.05.01.01.0d.01.02.01.01.kk.ss.00, kk the kind, ss the status.
enum class PartitionKind : uint8_t { Header = 2, Body = 3, Footer = 4 };
bool IsPartitionPackKey(const uint8_t* key);
bool IsPrimerPackKey(const uint8_t* key);
bool IsRandomIndexPackKey(const uint8_t* key);
bool IsFillKey(const uint8_t* key);
// A local set with 2-byte tags and 2-byte lengths.
bool IsLocalSetKey(const uint8_t* key);

// The sets whose contents the look-ups follow.
enum class SetKind : uint8_t {
    Preface,
    ContentStorage,
    EssenceContainerData,
    MaterialPackage,
    SourcePackage,
    TimelineTrack,
    EventTrack,
    StaticTrack,
    Sequence,
    SourceClip,
    TimecodeComponent,
    FileDescriptor,
    GenericPictureDescriptor,
    CDCIDescriptor,
    MPEG2VideoDescriptor, // a CDCI descriptor (D-10 files carry it)
    RGBADescriptor,
    GenericSoundDescriptor,
    WaveAudioDescriptor,
    AES3AudioDescriptor,  // a WAVE descriptor
    MultipleDescriptor,
};
// The kind of a local set key, none for every other set.
std::optional<SetKind> SetKindOfKey(const uint8_t* key);
const char* SetKindName(SetKind kind);

bool IsPackage(SetKind kind);
bool IsTrack(SetKind kind);
bool IsPictureDescriptor(SetKind kind);
bool IsCDCIDescriptor(SetKind kind);
bool IsSoundDescriptor(SetKind kind);
bool IsWaveDescriptor(SetKind kind);

// The properties the look-ups read.
enum class Prop : uint8_t {
    InstanceUID,
    // Preface
    ContentStorage, PrimaryPackage, OperationalPattern,
    // ContentStorage
    Packages, EssenceContainerDataSets,
    // EssenceContainerData
    LinkedPackageUID, IndexSID, BodySID,
    // Packages
    PackageUID, PackageName, Tracks, Descriptor,
    // Tracks
    TrackID, TrackNumber, TrackName, EditRate, Origin, Sequence,
    // Components
    DataDefinition, Duration, StructuralComponents, StartPosition, SourcePackageID, SourceTrackID,
    StartTimecode, RoundedTimecodeBase, DropFrame,
    // File descriptors
    LinkedTrackID, SampleRate, ContainerDuration, EssenceContainer, SubDescriptors,
    // Picture descriptors
    PictureEssenceCoding, FrameLayout, StoredWidth, StoredHeight, SampledWidth, SampledHeight,
    DisplayWidth, DisplayHeight, AspectRatio, VideoLineMap, HorizontalSubsampling, VerticalSubsampling,
    ComponentDepth,
    // Sound descriptors
    AudioSamplingRate, Locked, AudioRefLevel, ElectroSpatialFormulation, ChannelCount, QuantizationBits,
    DialNorm, BlockAlign, AvgBps,
    Count
};
// The property of a primer's label, none for labels the reader does not read.
std::optional<Prop> PropOfLabel(const uint8_t* label);
// Properties whose value is one strong or weak reference, or a batch of them.
bool IsReferenceProp(Prop prop);
bool IsStrongReferenceProp(Prop prop);

// Data definitions of tracks.
bool IsPictureDataDefinition(const UL& label);
bool IsSoundDataDefinition(const UL& label);
bool IsTimecodeDataDefinition(const UL& label);

} // namespace MXF
