// Interfaces of the AAF object model: essence descriptors, locators and essence data.
#include "AAFStore/AAFStoreHelpers.h"

namespace aafstore {

using namespace detail;

// ---- descriptors ----------------------------------------------------------------------------------------------------
AAFRESULT IAAFEssenceDescriptor::CountLocators(aafUInt32* p) { OBJ_OR_FAIL; return CountOf(o, kAAFPid_EssenceDescriptor_Locator, p); }
// Locators form an ordered list, and the position in it is the index GetLocatorAt takes.
AAFRESULT IAAFEssenceDescriptor::AppendLocator(IAAFLocator* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return AppendChild(*mH->file, o, kAAFPid_EssenceDescriptor_Locator, p); }
AAFRESULT IAAFEssenceDescriptor::GetLocatorAt(aafUInt32 index, IAAFLocator** pp) { OBJ_OR_FAIL; return ElementAs(mH->file, o, kAAFPid_EssenceDescriptor_Locator, index, pp); }
AAFRESULT IAAFEssenceDescriptor::GetLocators(IEnumAAFLocators** pp) {
    AAF_CHECK_PTR(pp);
    OBJ_OR_FAIL;
    *pp = EnumOf<IAAFLocator>(mH->file, o, kAAFPid_EssenceDescriptor_Locator);
    return AAFRESULT_SUCCESS;
}

// A property of the descriptor itself, separate from the Length of a component. Setting one does
// not touch the other, and nothing here compares it with the stored essence.
AAFRESULT IAAFFileDescriptor::SetLength(aafLength_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt64(kAAFPid_FileDescriptor_Length, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFFileDescriptor::GetLength(aafLength_t* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_FileDescriptor_Length, p); }
// The codec stays in the dictionary and the descriptor refers to it weakly. The dictionary
// property passed here has to be the one GetCodecDef searches, or the reference would not resolve.
AAFRESULT IAAFFileDescriptor::SetCodecDef(IAAFCodecDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return WeakToDef(*mH->file, o, kAAFPid_FileDescriptor_CodecDefinition, kAAFPid_Dictionary_CodecDefinitions, p);
}
AAFRESULT IAAFFileDescriptor::GetCodecDef(IAAFCodecDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_FileDescriptor_CodecDefinition, kAAFPid_Dictionary_CodecDefinitions, pp);
}
AAFRESULT IAAFFileDescriptor::SetSampleRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_FileDescriptor_SampleRate, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFFileDescriptor::GetSampleRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_FileDescriptor_SampleRate, p); }
// Same scheme as the codec, against the dictionary's container definitions.
AAFRESULT IAAFFileDescriptor::SetContainerFormat(IAAFContainerDef* p) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    return WeakToDef(*mH->file, o, kAAFPid_FileDescriptor_ContainerFormat, kAAFPid_Dictionary_ContainerDefinitions, p);
}
AAFRESULT IAAFFileDescriptor::GetContainerFormat(IAAFContainerDef** pp) {
    OBJ_OR_FAIL;
    return ResolveDefAs(mH->file, o, kAAFPid_FileDescriptor_ContainerFormat, kAAFPid_Dictionary_ContainerDefinitions, pp);
}

AAFRESULT IAAFDigitalImageDescriptor::SetCompression(const aafUID_t& c) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetAuid(kAAFPid_DigitalImageDescriptor_Compression, c); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFDigitalImageDescriptor::GetCompression(aafUID_t* p) { OBJ_OR_FAIL; return GetUid(o, kAAFPid_DigitalImageDescriptor_Compression, p); }
// Height comes before width here and in the sampled and display views. Both arguments have the
// same type, so the compiler does not notice a swap.
AAFRESULT IAAFDigitalImageDescriptor::SetStoredView(aafUInt32 h, aafUInt32 w) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredHeight, h);
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_StoredWidth, w);
    return AAFRESULT_SUCCESS;
}
// Both values are read into locals first, so a descriptor with a height but no width returns an
// error and leaves *h and *w alone.
AAFRESULT IAAFDigitalImageDescriptor::GetStoredView(aafUInt32* h, aafUInt32* w) {
    OBJ_OR_FAIL;
    AAF_CHECK_PTR(h);
    AAF_CHECK_PTR(w);
    aafUInt32 a, b;
    if (AAFRESULT r = GetU(o, kAAFPid_DigitalImageDescriptor_StoredHeight, &a); r < 0) return r;
    if (AAFRESULT r = GetU(o, kAAFPid_DigitalImageDescriptor_StoredWidth, &b); r < 0) return r;
    *h = a;
    *w = b;
    return AAFRESULT_SUCCESS;
}
namespace {
// Common reader for the sampled and display views; the property ids are given in the order height,
// width, x offset, y offset, matching the outputs. All four properties must be present: an absent
// offset is an error and does not default to 0. The outputs are written together at the end, so a
// failure changes none of them.
AAFRESULT GetView(Object* o, uint16_t ph, uint16_t pw, uint16_t px, uint16_t py, aafUInt32* h, aafUInt32* w, aafInt32* x, aafInt32* y) {
    AAF_CHECK_PTR(h); AAF_CHECK_PTR(w); AAF_CHECK_PTR(x); AAF_CHECK_PTR(y);
    aafUInt32 a, b;
    aafInt32 c, d;
    if (AAFRESULT r = GetU(o, ph, &a); r < 0) return r;
    if (AAFRESULT r = GetU(o, pw, &b); r < 0) return r;
    if (AAFRESULT r = GetI(o, px, &c); r < 0) return r;
    if (AAFRESULT r = GetI(o, py, &d); r < 0) return r;
    *h = a; *w = b; *x = c; *y = d;
    return AAFRESULT_SUCCESS;
}
} // namespace
// The offsets are signed and may be negative, while the sizes are unsigned. The rectangle is
// stored as given and is not compared with the stored view.
AAFRESULT IAAFDigitalImageDescriptor::SetSampledView(aafUInt32 h, aafUInt32 w, aafInt32 x, aafInt32 y) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_SampledHeight, h);
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_SampledWidth, w);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_SampledXOffset, x);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_SampledYOffset, y);
    return AAFRESULT_SUCCESS;
}
// The null tests on the four pointers are made inside GetView, before any property is read.
AAFRESULT IAAFDigitalImageDescriptor::GetSampledView(aafUInt32* h, aafUInt32* w, aafInt32* x, aafInt32* y) {
    OBJ_OR_FAIL;
    return GetView(o, kAAFPid_DigitalImageDescriptor_SampledHeight, kAAFPid_DigitalImageDescriptor_SampledWidth,
                   kAAFPid_DigitalImageDescriptor_SampledXOffset, kAAFPid_DigitalImageDescriptor_SampledYOffset, h, w, x, y);
}
// The display view has its own four properties. It is not derived from the sampled view, so a
// caller who wants both sets both.
AAFRESULT IAAFDigitalImageDescriptor::SetDisplayView(aafUInt32 h, aafUInt32 w, aafInt32 x, aafInt32 y) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_DisplayHeight, h);
    o->SetUInt32(kAAFPid_DigitalImageDescriptor_DisplayWidth, w);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_DisplayXOffset, x);
    o->SetInt32(kAAFPid_DigitalImageDescriptor_DisplayYOffset, y);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::GetDisplayView(aafUInt32* h, aafUInt32* w, aafInt32* x, aafInt32* y) {
    OBJ_OR_FAIL;
    return GetView(o, kAAFPid_DigitalImageDescriptor_DisplayHeight, kAAFPid_DigitalImageDescriptor_DisplayWidth,
                   kAAFPid_DigitalImageDescriptor_DisplayXOffset, kAAFPid_DigitalImageDescriptor_DisplayYOffset, h, w, x, y);
}
AAFRESULT IAAFDigitalImageDescriptor::SetFrameLayout(aafFrameLayout_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetEnum(*mH->file, o, kAAFPid_DigitalImageDescriptor_FrameLayout, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFDigitalImageDescriptor::GetFrameLayout(aafFrameLayout_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    // Read as a plain integer and cast without a range test, so a layout number outside the
    // enumeration is passed on to the caller as it stands.
    int64_t v;
    if (AAFRESULT r = GetI(o, kAAFPid_DigitalImageDescriptor_FrameLayout, &v); r < 0) return r;
    *p = aafFrameLayout_t(v);
    return AAFRESULT_SUCCESS;
}
// Replaces the whole map. Entries are packed as 4 bytes each, so two entries make 8 bytes; with n
// equal to 0 the pointer may be null and an empty map is stored.
AAFRESULT IAAFDigitalImageDescriptor::SetVideoLineMap(aafUInt32 n, const aafInt32* p) {
    if (n && !p) return AAFRESULT_NULL_PARAM;
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    Bytes b;
    // The cast keeps the bit pattern of negative entries: -1 is stored as 0xFFFFFFFF, and
    // GetVideoLineMap casts it back to -1.
    for (aafUInt32 i = 0; i < n; ++i) le::Put32(b, uint32_t(p[i]));
    o->SetData(kAAFPid_DigitalImageDescriptor_VideoLineMap, b);
    return AAFRESULT_SUCCESS;
}
// The size is a number of entries, not bytes: 8 stored bytes give 2. That is the unit
// GetVideoLineMap expects for its n. An absent map is an error, while a map that is present but
// empty gives 0.
AAFRESULT IAAFDigitalImageDescriptor::GetVideoLineMapSize(aafUInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_DigitalImageDescriptor_VideoLineMap);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    *p = aafUInt32(d->size() / 4);
    return AAFRESULT_SUCCESS;
}
// n is the capacity in entries. When it is too small nothing is copied; when it is larger the
// remaining entries are left untouched, so the caller needs the count from GetVideoLineMapSize.
AAFRESULT IAAFDigitalImageDescriptor::GetVideoLineMap(aafUInt32 n, aafInt32* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    auto d = o->Data(kAAFPid_DigitalImageDescriptor_VideoLineMap);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    size_t count = d->size() / 4;
    if (n < count) return AAFRESULT_SMALLBUF;
    for (size_t i = 0; i < count; ++i) p[i] = aafInt32(le::Get32(d->data() + 4 * i));
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFDigitalImageDescriptor::SetImageAspectRatio(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_DigitalImageDescriptor_ImageAspectRatio, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFDigitalImageDescriptor::GetImageAspectRatio(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_DigitalImageDescriptor_ImageAspectRatio, p); }

// Writes no properties and only reports whether there is an object behind the interface. Component
// width and subsampling stay absent until their setters are called, and calling this again resets
// nothing.
AAFRESULT IAAFCDCIDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
// The width is a signed property and is read with GetI, while the two subsampling factors are
// unsigned and go through GetU. A setter and its getter have to agree on this.
AAFRESULT IAAFCDCIDescriptor::SetComponentWidth(aafInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt32(kAAFPid_CDCIDescriptor_ComponentWidth, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFCDCIDescriptor::GetComponentWidth(aafInt32* p) { OBJ_OR_FAIL; return GetI(o, kAAFPid_CDCIDescriptor_ComponentWidth, p); }
AAFRESULT IAAFCDCIDescriptor::SetHorizontalSubsampling(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_CDCIDescriptor_HorizontalSubsampling, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFCDCIDescriptor::GetHorizontalSubsampling(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_CDCIDescriptor_HorizontalSubsampling, p); }
AAFRESULT IAAFCDCIDescriptor::SetVerticalSubsampling(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_CDCIDescriptor_VerticalSubsampling, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFCDCIDescriptor::GetVerticalSubsampling(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_CDCIDescriptor_VerticalSubsampling, p); }

AAFRESULT IAAFSoundDescriptor::SetCompression(const aafUID_t& c) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetAuid(kAAFPid_SoundDescriptor_Compression, c); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::SetChannelCount(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_SoundDescriptor_Channels, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::GetChannelCount(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_SoundDescriptor_Channels, p); }
AAFRESULT IAAFSoundDescriptor::SetAudioSamplingRate(const aafRational_t& r) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; SetRat(o, kAAFPid_SoundDescriptor_AudioSamplingRate, r); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::GetAudioSamplingRate(aafRational_t* p) { OBJ_OR_FAIL; return GetRat(o, kAAFPid_SoundDescriptor_AudioSamplingRate, p); }
// Any nonzero argument is stored as true.
AAFRESULT IAAFSoundDescriptor::SetLocked(aafBoolean_t v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetBool(kAAFPid_SoundDescriptor_Locked, v != 0); return AAFRESULT_SUCCESS; }
// Stored in a single signed byte, so the range is -128 to 127; a wider value is already narrowed
// when the caller passes it.
AAFRESULT IAAFSoundDescriptor::SetAudioRefLevel(aafInt8 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt8(kAAFPid_SoundDescriptor_AudioRefLevel, v); return AAFRESULT_SUCCESS; }
// Enumerations go through SetEnum, which also needs the file, and not through one of the plain
// integer setters.
AAFRESULT IAAFSoundDescriptor::SetElectroSpatialFormulation(aafElectroSpatialFormulation_e v) {
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    SetEnum(*mH->file, o, kAAFPid_SoundDescriptor_ElectroSpatial, v);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFSoundDescriptor::SetDialNorm(aafInt8 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetInt8(kAAFPid_SoundDescriptor_DialNorm, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::SetQuantizationBits(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_SoundDescriptor_QuantizationBits, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFSoundDescriptor::GetQuantizationBits(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_SoundDescriptor_QuantizationBits, p); }

// Like the other descriptor initializers, this sets no defaults, so block alignment and average
// rate have to be supplied separately.
AAFRESULT IAAFPCMDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
// A 16-bit property, so 65535 is the largest alignment it can hold. It is not checked against the
// channel count or the quantization bits.
AAFRESULT IAAFPCMDescriptor::SetBlockAlign(aafUInt16 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt16(kAAFPid_PCMDescriptor_BlockAlign, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFPCMDescriptor::GetBlockAlign(aafUInt16* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_PCMDescriptor_BlockAlign, p); }
// Stored exactly as given. It is not computed from block alignment and sampling rate, so a caller
// who changes either of those has to update this value too.
AAFRESULT IAAFPCMDescriptor::SetAverageBPS(aafUInt32 v) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; o->SetUInt32(kAAFPid_PCMDescriptor_AverageBPS, v); return AAFRESULT_SUCCESS; }
AAFRESULT IAAFPCMDescriptor::GetAverageBPS(aafUInt32* p) { OBJ_OR_FAIL; return GetU(o, kAAFPid_PCMDescriptor_AverageBPS, p); }

namespace {
// Shared by the WAVE and AIFC descriptors, which differ only in the property id. The size is in
// bytes, and an absent summary is an error, not a size of 0.
AAFRESULT SummarySize(Object* o, uint16_t pid, aafUInt32* p) {
    AAF_CHECK_PTR(p);
    auto d = o->Data(pid);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    *p = aafUInt32(d->size());
    return AAFRESULT_SUCCESS;
}
// size is the capacity of buf. A summary of 44 bytes needs at least 44: with 40 the call returns
// SMALLBUF and copies nothing, with 64 the last 20 bytes stay as they were. buf may not be null
// even when the summary is empty.
AAFRESULT SummaryGet(Object* o, uint16_t pid, aafUInt32 size, aafMemPtr_t buf) {
    AAF_CHECK_PTR(buf);
    auto d = o->Data(pid);
    if (!d) return AAFRESULT_PROP_NOT_PRESENT;
    if (d->size() > size) return AAFRESULT_SMALLBUF;
    // An empty container may return a null data pointer, and memcpy does not allow null even for
    // zero bytes.
    if (!d->empty()) std::memcpy(buf, d->data(), d->size());
    return AAFRESULT_SUCCESS;
}
// The bytes are copied, so the caller keeps its buffer and may free it afterwards. The content is
// not parsed, and no other descriptor property is brought into line with it.
AAFRESULT SummarySet(Object* o, uint16_t pid, aafUInt32 size, const void* buf) {
    if (size && !buf) return AAFRESULT_NULL_PARAM;
    const uint8_t* b = static_cast<const uint8_t*>(buf);
    // With size 0 the buffer is not looked at, and an empty summary is stored.
    o->SetData(pid, size ? Bytes(b, b + size) : Bytes{});
    return AAFRESULT_SUCCESS;
}
} // namespace
AAFRESULT IAAFWAVEDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
// Call this first to learn how large a buffer GetSummary needs.
AAFRESULT IAAFWAVEDescriptor::GetSummaryBufferSize(aafUInt32* p) { OBJ_OR_FAIL; return SummarySize(o, kAAFPid_WAVEDescriptor_Summary, p); }
AAFRESULT IAAFWAVEDescriptor::GetSummary(aafUInt32 size, aafMemPtr_t p) { OBJ_OR_FAIL; return SummaryGet(o, kAAFPid_WAVEDescriptor_Summary, size, p); }
AAFRESULT IAAFWAVEDescriptor::SetSummary(aafUInt32 size, const void* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return SummarySet(o, kAAFPid_WAVEDescriptor_Summary, size, p); }
AAFRESULT IAAFAIFCDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFAIFCDescriptor::GetSummaryBufferSize(aafUInt32* p) { OBJ_OR_FAIL; return SummarySize(o, kAAFPid_AIFCDescriptor_Summary, p); }
AAFRESULT IAAFAIFCDescriptor::GetSummary(aafUInt32 size, aafMemPtr_t p) { OBJ_OR_FAIL; return SummaryGet(o, kAAFPid_AIFCDescriptor_Summary, size, p); }
AAFRESULT IAAFAIFCDescriptor::SetSummary(aafUInt32 size, const void* p) { OBJ_OR_FAIL; WRITABLE_OR_FAIL; return SummarySet(o, kAAFPid_AIFCDescriptor_Summary, size, p); }
AAFRESULT IAAFTapeDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFImportDescriptor::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }

// ---- locators -----------------------------------------------------------------------------------------------------
AAFRESULT IAAFLocator::SetPath(const aafCharacter* p) {
    // Only null is refused; an empty string is stored like any other.
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    // The path methods sit on the base interface but work only when the object is a network
    // locator. A text locator gets ABSTRACT_CLASS here and carries its text through SetName
    // instead. The class is tested before the write, so a refused call leaves the object
    // unchanged.
    if (!IsA(*mH->file, o, kAAFClassID_NetworkLocator)) return AAFRESULT_ABSTRACT_CLASS;
    o->SetString(kAAFPid_NetworkLocator_URLString, p);
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFLocator::GetPathBufLen(aafUInt32* p) {
    OBJ_OR_FAIL;
    // The same class test as in SetPath, so that asking a text locator for its path gives the
    // class error and not one about an absent property.
    if (!IsA(*mH->file, o, kAAFClassID_NetworkLocator)) return AAFRESULT_ABSTRACT_CLASS;
    return TextBufLen(o, kAAFPid_NetworkLocator_URLString, p, false);
}
AAFRESULT IAAFLocator::GetPath(aafCharacter* b, aafUInt32 n) {
    OBJ_OR_FAIL;
    if (!IsA(*mH->file, o, kAAFClassID_NetworkLocator)) return AAFRESULT_ABSTRACT_CLASS;
    return TextGet(o->String(kAAFPid_NetworkLocator_URLString), b, n, false);
}
AAFRESULT IAAFNetworkLocator::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
AAFRESULT IAAFTextLocator::Initialize() { return mH->obj ? AAFRESULT_SUCCESS : AAFRESULT_INVALID_OBJ; }
// Writes the text locator's own property, which the path methods of IAAFLocator do not read.
AAFRESULT IAAFTextLocator::SetName(const aafCharacter* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    o->SetString(kAAFPid_TextLocator_Name, p);
    return AAFRESULT_SUCCESS;
}
// Supplies the reading side of SetName from the same property id.
TEXT_GETTERS(IAAFTextLocator, Name, kAAFPid_TextLocator_Name, false)

// ---- essence data ------------------------------------------------------------------------------------------------
AAFRESULT IAAFEssenceData::Initialize(IAAFSourceMob* pFileMob) {
    AAF_CHECK_PTR(pFileMob);
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    if (!mH->owned) return AAFRESULT_ALREADY_INITIALIZED; // keyed by the mob id in the content
    aafMobID_t id;
    // The id is fetched before the first write, so a mob that cannot supply one leaves the essence
    // data unchanged.
    if (AAFRESULT r = pFileMob->GetMobID(&id); r < 0) return r;
    o->SetMobID(kAAFPid_EssenceData_MobID, id);
    // An existing stream is kept, so a repeated call discards no data; it only moves the position
    // back to the start.
    if (!o->Stream(kAAFPid_EssenceData_Data)) o->CreateStream(kAAFPid_EssenceData_Data);
    mH->position = 0;
    return AAFRESULT_SUCCESS;
}
AAFRESULT IAAFEssenceData::GetFileMobID(aafMobID_t* p) { OBJ_OR_FAIL; return GetMob(o, kAAFPid_EssenceData_MobID, p); }
AAFRESULT IAAFEssenceData::GetSize(aafLength_t* p) {
    AAF_CHECK_PTR(p);
    OBJ_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    if (!s) return Missing(o, kAAFPid_EssenceData_Data);
    *p = aafLength_t(s->Size());
    return AAFRESULT_SUCCESS;
}
// The position belongs to the handle state and not to a stored property, so moving it needs no
// write access. The end itself is a valid position, which allows appending: with 100 bytes stored,
// 0 to 100 are accepted and 101 gives BADINDEX.
AAFRESULT IAAFEssenceData::SetPosition(aafPosition_t offset) {
    OBJ_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    if (!s) return Missing(o, kAAFPid_EssenceData_Data);
    if (offset < 0 || uint64_t(offset) > s->Size()) return AAFRESULT_BADINDEX;
    mH->position = uint64_t(offset);
    return AAFRESULT_SUCCESS;
}
// Reads the handle state alone, so unlike SetPosition it does not need the stream to exist.
AAFRESULT IAAFEssenceData::GetPosition(aafPosition_t* p) {
    AAF_CHECK_PTR(p);
    *p = aafPosition_t(mH->position);
    return AAFRESULT_SUCCESS;
}
// Reads from the position that Write also uses, so after writing, SetPosition has to go back
// before the data can be read. A short read is a success: if 20 bytes are asked for at position 90
// and 10 arrive, *bytesRead is 10 and the position becomes 100. Callers have to look at
// *bytesRead, which is 0 on failure once its pointer has passed the null test.
AAFRESULT IAAFEssenceData::Read(aafUInt32 bytes, aafMemPtr_t pBuffer, aafUInt32* bytesRead) {
    AAF_CHECK_PTR(bytesRead);
    *bytesRead = 0;
    if (bytes && !pBuffer) return AAFRESULT_NULL_PARAM;
    OBJ_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    if (!s) return Missing(o, kAAFPid_EssenceData_Data);
    size_t got = 0;
    // A failed read returns before the position moves, so it still points to where the read began.
    if (!s->Read(mH->position, pBuffer, bytes, &got)) return AAFRESULT_DATA_CORRUPT;
    mH->position += got;
    *bytesRead = aafUInt32(got);
    return AAFRESULT_SUCCESS;
}
// Writes at the current position, so after SetPosition(0) the new bytes go over the old ones from
// the start. *bytesWritten ends as either 0 or the full count, with no partial result.
AAFRESULT IAAFEssenceData::Write(aafUInt32 bytes, const void* pBuffer, aafUInt32* bytesWritten) {
    AAF_CHECK_PTR(bytesWritten);
    *bytesWritten = 0;
    if (bytes && !pBuffer) return AAFRESULT_NULL_PARAM;
    OBJ_OR_FAIL;
    WRITABLE_OR_FAIL;
    DataStream* s = o->Stream(kAAFPid_EssenceData_Data);
    // The stream is created on demand, so data can be written before Initialize, which later keeps
    // this stream but sets the position to 0.
    if (!s) s = o->CreateStream(kAAFPid_EssenceData_Data);
    s->Write(mH->position, pBuffer, bytes);
    // Moving past the written bytes lets consecutive calls append block after block: two writes of
    // 512 from position 0 end at 1024.
    mH->position += bytes;
    *bytesWritten = bytes;
    return AAFRESULT_SUCCESS;
}

} // namespace aafstore
