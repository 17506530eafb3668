// The writer's frame: the file's creation and closing, the definitions that effects need, and the
// helpers every writing step shares.
#include "Writer/AAFExporter.h"

#include <cstdio>
#include <cstring>

#include "Core/ConversionLog.h"
#include "Core/UserQuestions.h"
#include "Model/AAFLibrary.h"
#include "Model/AAFSource.h"
#include "Model/AudioHeaderCodec.h"
#include "Platform/KSLFile.h"
#include "Platform/KSLPathUtils.h"
#include "Writer/AAFExporterMedia.h"
#include "Writer/AAFExporterState.h"


namespace AAF {

using namespace aafstore;
using namespace AAF::writer;

namespace {

class BridgeMessages final : public ExportMessages {
public:
    void ShowMessage(const UTF16String& title, const UTF16String& text) override
    {
        TessAAF::InstalledUserQuestions().ShowMessage(title, text);
    }
};

// The text of a message key without the line breaks of log entries.
UTF16String NoticeText(const char* key, const UTF16String& value)
{
    UTF16String text = TessAAF::FormatMessage(key, value);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
        text.pop_back();
    return text;
}


} // namespace

ExportMessages& DefaultExportMessages()
{
    static BridgeMessages messages;
    return messages;
}

namespace writer {

// Two lower-case digits per byte, high half first: 0xA5 gives "a5", and 32 bytes give 64
// characters.
UTF16String UMIDText(const std::array<uint8_t, 32>& umid)
{
    static const char16_t kHex[] = u"0123456789abcdef";
    UTF16String text;
    text.reserve(64);
    for (uint8_t b : umid) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 15]);
    }
    return text;
}

// Swaps the label's halves: bytes 8 to 15 are read big-endian into Data1 to Data3, and bytes 0 to
// 7 go unchanged into Data4. A label ending in 0d 01 12 01 01 00 00 00 gives Data1 0x0d011201,
// Data2 0x0100 and Data3 0.
AUID AUIDFromLabel(const std::array<uint8_t, 16>& label)
{
    AUID a;
    a.Data1 = uint32_t(label[8]) << 24 | uint32_t(label[9]) << 16 | uint32_t(label[10]) << 8 | label[11];
    a.Data2 = uint16_t(label[12] << 8 | label[13]);
    a.Data3 = uint16_t(label[14] << 8 | label[15]);
    std::memcpy(a.Data4, label.data(), 8);
    return a;
}

// Builds the header of an AIFC file without sound data: 12 bytes of FORM header, then a COMM chunk
// of 8 plus 38. The rate comes as the 10 bytes of an 80-bit extended number, already big-endian,
// and is copied as it is.
std::vector<uint8_t> AIFCSummary(uint16_t channels, uint32_t frames, uint16_t bits, const uint8_t rate[10])
{
    std::vector<uint8_t> s(58, 0);
    auto be32 = [&](size_t at, uint32_t v) {
        s[at] = uint8_t(v >> 24); s[at + 1] = uint8_t(v >> 16); s[at + 2] = uint8_t(v >> 8); s[at + 3] = uint8_t(v);
    };
    std::memcpy(&s[0], "FORM", 4);
    // Chunk sizes leave out the bytes up to and including the size field: 58 - 8 = 50 here, and 58
    // - 20 = 38 for COMM.
    be32(4, 50);
    std::memcpy(&s[8], "AIFC", 4);
    std::memcpy(&s[12], "COMM", 4);
    be32(16, 38);
    s[20] = uint8_t(channels >> 8);
    s[21] = uint8_t(channels);
    be32(22, frames);
    s[26] = uint8_t(bits >> 8);
    s[27] = uint8_t(bits);
    std::memcpy(&s[28], rate, 10);
    std::memcpy(&s[38], "NONE", 4);
    // The compression name is a counted string; its count byte and 14 characters make 15 bytes, so
    // the zero left at offset 57 pads them to an even length.
    s[42] = 14;
    std::memcpy(&s[43], "Not Compressed", 14);
    return s;
}

std::vector<uint8_t> ConstantAIFCSummary()
{
    static const uint8_t k48000[10] = {0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0};
    return AIFCSummary(0, 0, 16, k48000);
}

std::vector<uint8_t> CanonicalWAVESummary(uint16_t channels, uint32_t sampleRate, uint16_t bits)
{
    std::vector<uint8_t> s(44, 0);
    uint32_t size = 0;
    BuildWAVEHeader(s.data(), 0, bits, channels, sampleRate, size);
    // The data chunk header takes the last 8 of the 44 bytes.
    BuildWAVEDataChunkHeader(s.data() + 36, 0, size);
    return s;
}

} // namespace writer

// Computes in 128 bits, since a 64-bit count times two 32-bit factors can need about 126. From
// 48000/1 to 25/1, 48000 units become 25. A zero denominator or a zero source rate returns the
// units unconverted, and a result beyond 64 bits is clamped to the nearest limit.
int64_t ConvertUnits(int64_t units, Rational from, Rational to)
{
    if (from.numerator == 0 || from.denominator == 0 || to.denominator == 0)
        return units;
    // units x to / from = units x to.num x from.den / (to.den x from.num)
    __int128 num = __int128(units) * to.numerator * from.denominator;
    __int128 den = __int128(to.denominator) * from.numerator;
    // The rounding below adds half the divisor, which works only for a positive one.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // Division cuts toward zero, so a negative count is rounded by its magnitude: 5 units from 2/1
    // to 1/1 are (5 + 1) / 2 = 3, and -5 give -3.
    __int128 q = num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
    if (q > INT64_MAX)
        return INT64_MAX;
    if (q < INT64_MIN)
        return INT64_MIN;
    return int64_t(q);
}

Exporter::Exporter(const UTF16String& path, const ExportSettings& settings)
    : AAFBase(path), mEmbedAudio(settings.GetEmbedAudio()), mDefs(new Definitions)
{
}

Exporter::~Exporter()
{
    mUsedMediaUMIDs.clear();
    mTapeMobIDs.clear();
    mHasVideo.clear();
    mMobIDs.clear();
    delete mDefs;
    mDictionary.reset();
    mHeader.reset();
    if (mFile) {
        // Never closed: the file is incomplete, and the output path stays as it was.
        (void)mFile->Close();
        mFile.reset();
        (void)KSL::File::Delete(mTempPath);
    }
}

ExportMediaQueries& Exporter::Media() const { return mMedia ? *mMedia : DefaultExportMediaQueries(); }

void Exporter::ShowMessage(const UTF16String& title, const UTF16String& text)
{
    (mMessages ? *mMessages : DefaultExportMessages()).ShowMessage(title, text);
}

// The members are set only after every step has succeeded, so after a failure they stay empty and
// the library is unloaded again. After a success the caller has to call CloseFile, or the
// destructor deletes the temporary file.
bool Exporter::CreateFile(const aafProductIdentification_t& identification)
{
    mDictionary.reset();
    mHeader.reset();
    mFile.reset();
    *mDefs = Definitions{};
    (void)LoadAAFLibrary();

    // Written beside the output, which is replaced only by a complete file.
    mTempPath = mPath + u".writing";
    if (KSL::PathUtils::ExistsOnDisk(mTempPath))
        (void)KSL::File::Delete(mTempPath);

    IAAFFile* file = nullptr;
    AAFRESULT hr = AAFFileOpenNewModify(mTempPath.c_str(), 0, &identification, &file);
    Ptr<IAAFFile> filePtr = Ptr<IAAFFile>::Adopt(file);
    Ptr<IAAFHeader> header;
    Ptr<IAAFDictionary> dictionary;
    if (hr >= 0 && filePtr)
        hr = filePtr->GetHeader(&header);
    // Only the current form gets an operational pattern; a header without IAAFHeader2 then fails
    // the whole creation.
    if (hr >= 0 && !IsLegacyFormat()) {
        static constexpr aafUID_t kEditProtocol = {0x0d011201, 0x0100, 0x0000,
                                                   {0x06, 0x0e, 0x2b, 0x34, 0x04, 0x01, 0x01, 0x05}};
        Ptr<IAAFHeader2> header2 = As<IAAFHeader2>(header);
        hr = header2 ? header2->SetOperationalPattern(kEditProtocol) : AAFRESULT_E_NOINTERFACE;
    }
    if (hr >= 0)
        hr = header->GetDictionary(&dictionary);
    if (hr < 0 || !filePtr) {
        // Nothing of a failed creation stays open or on disk.
        if (filePtr)
            (void)filePtr->Close();
        (void)KSL::File::Delete(mTempPath);
        (void)GetAAFLibraryLoader().Unload();
        return false;
    }
    mFile = std::move(filePtr);
    mHeader = std::move(header);
    mDictionary = std::move(dictionary);
    return true;
}

// Saving and closing come first, then the references are dropped, then the temporary file replaces
// the output, and the library is unloaded last. Without an open file only the clean-up and the
// unload happen.
int32_t Exporter::CloseFile()
{
    int32_t first = 0;
    bool wasOpen = mFile != nullptr;
    if (mFile) {
        AAFRESULT saved = mFile->Save();
        // The text has to be fetched while mFile is still held.
        mSaveError = kvocore::utility::UTF8ToUTF16(mFile->GetSaveError());
        // Closing is tried even after a failed save; when both fail, the save's result is the one
        // reported.
        AAFRESULT closed = mFile->Close();
        first = saved < 0 ? saved : (closed < 0 ? closed : 0);
        mFile.reset();
    }
    mHeader.reset();
    mDictionary.reset();
    *mDefs = Definitions{};

    if (wasOpen) {
        if (first < 0) {
            (void)KSL::File::Delete(mTempPath);
        } else if (KSL::PathUtils::IsReadOnly(mPath) || KSL::File::Move(mTempPath, mPath) < 0) {
            // Reached for a read-only output, where no move is tried, and for a move that failed;
            // both give the same notice and the same result.
            ShowMessage(TessAAF::LocalizedText(TessAAF::Msg::AAFExportTitle),
                        NoticeText(TessAAF::Msg::CantOverwriteReadOnly, mPath));
            (void)KSL::File::Delete(mTempPath);
            first = AAFRESULT_WRITE_FAILED;
        }
    }
    int32_t unloaded = GetAAFLibraryLoader().Unload();
    return first < 0 ? first : unloaded;
}

// ---- definitions -----------------------------------------------------------------------------------------

IAAFDataDef* Exporter::DataDef(const UTF16String& kind, bool legacyWhereAsked)
{
    // A kind that is not a picture text is taken as sound. The slot is a reference into mDefs, so
    // a definition once found is not looked up again for this file; the pointer returned is
    // borrowed from there and carries no reference for the caller.
    bool picture = IsPictureText(kind);
    bool legacy = legacyWhereAsked && IsLegacyFormat();
    Ptr<IAAFDataDef>& slot = picture ? (legacy ? mDefs->legacyPicture : mDefs->picture)
                                     : (legacy ? mDefs->legacySound : mDefs->sound);
    if (!slot) {
        const aafUID_t& id = picture ? (legacy ? kAAFDataDef_LegacyPicture : kAAFDataDef_Picture)
                                     : (legacy ? kAAFDataDef_LegacySound : kAAFDataDef_Sound);
        Check(mDictionary->LookupDataDef(id, &slot));
    }
    return slot.get();
}

IAAFDataDef* Exporter::TimecodeDataDef()
{
    if (!mDefs->timecode)
        Check(mDictionary->LookupDataDef(kAAFDataDef_Timecode, &mDefs->timecode));
    return mDefs->timecode.get();
}

// A definition already registered under the id is handed out as it is, and the arguments that
// describe it are then ignored. Either way detach passes a reference to the caller, who has to
// release it. The setters' results are dropped, so 0 comes back even when one of them fails.
int32_t Exporter::RegisterOperationDef(const AUID& id, const UTF16String& name, const UTF16String& description,
                                       uint32_t bypass, bool timeWarp, int32_t numberInputs, const AUID& dataDefID,
                                       IAAFOperationDef** out)
{
    Ptr<IAAFOperationDef> def;
    if (mDictionary->LookupOperationDef(ToLayer(id), &def) >= 0 && def) {
        *out = def.detach();
        return 0;
    }
    def = Create<IAAFOperationDef>(mDictionary, kAAFClassID_OperationDefinition);
    (void)def->Initialize(ToLayer(id), name.c_str(), description.c_str());
    (void)mDictionary->RegisterOperationDef(def.get());
    (void)def->SetIsTimeWarp(timeWarp ? kAAFTrue : kAAFFalse);
    (void)def->SetBypass(bypass);
    (void)def->SetNumberInputs(numberInputs);
    Ptr<IAAFDataDef> dataDef;
    if (mDictionary->LookupDataDef(ToLayer(dataDefID), &dataDef) >= 0)
        (void)def->SetDataDef(dataDef.get());
    *out = def.detach();
    return 0;
}

// Works like RegisterOperationDef: a definition already under the id wins, and the caller owns the
// reference in out.
int32_t Exporter::RegisterParameterDef(const AUID& id, IAAFTypeDef* type, const UTF16String& name,
                                       const UTF16String& description, const UTF16String& displayUnits,
                                       IAAFParameterDef** out)
{
    Ptr<IAAFParameterDef> def;
    if (mDictionary->LookupParameterDef(ToLayer(id), &def) >= 0 && def) {
        *out = def.detach();
        return 0;
    }
    def = Create<IAAFParameterDef>(mDictionary, kAAFClassID_ParameterDefinition);
    (void)def->Initialize(ToLayer(id), name.c_str(), description.c_str(), type);
    (void)def->SetDisplayUnits(displayUnits.c_str());
    (void)mDictionary->RegisterParameterDef(def.get());
    *out = def.detach();
    return 0;
}

// The name and description of a new definition are fixed, so the id has to be that of linear
// interpolation.
void Exporter::RegisterInterpolationDef(const AUID& id, IAAFInterpolationDef** out)
{
    Ptr<IAAFInterpolationDef> def;
    if (mDictionary->LookupInterpolationDef(ToLayer(id), &def) >= 0 && def) {
        *out = def.detach();
        return;
    }
    def = Create<IAAFInterpolationDef>(mDictionary, kAAFClassID_InterpolationDefinition);
    (void)def->Initialize(ToLayer(id), u"LinearInterp", u"Linear keyframe interpolation");
    (void)mDictionary->RegisterInterpolationDef(def.get());
    *out = def.detach();
}

namespace {
// One fixed-array type; elements counts UInt8 items, so it is also the value's size in bytes.
struct AvidArrayType {
    aafUID_t id;
    const char16_t* name;
    uint32_t elements;
};
constexpr AvidArrayType kAvidArrayTypes[] = {
    {{0x8bc4272e, 0x6bab, 0x11d3, {0x80, 0xcf, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}}, u"AvidPosition", 24},
    {{0x8bc42730, 0x6bab, 0x11d3, {0x80, 0xcf, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}}, u"AvidScale", 16},
    {{0x8bc4272f, 0x6bab, 0x11d3, {0x80, 0xcf, 0x00, 0x60, 0x08, 0x14, 0x3e, 0x6f}}, u"AvidCrop", 32},
};
} // namespace

int32_t Exporter::RegisterAvidArrayType(const AUID& typeID, IAAFTypeDef** out)
{
    const AvidArrayType* entry = nullptr;
    for (const AvidArrayType& t : kAvidArrayTypes)
        if (t.id == ToLayer(typeID))
            entry = &t;
    // An id not in the table has no type to register: the registration's failure.
    if (!entry)
        return AAFRESULT_NULL_PARAM;
    // A type registered before is reused, so the call can be repeated for one id.
    Ptr<IAAFTypeDef> registered;
    if (mDictionary->LookupTypeDef(entry->id, &registered) < 0 || !registered) {
        Ptr<IAAFTypeDef> uint8;
        if (AAFRESULT r = mDictionary->LookupTypeDef(kAAFTypeID_UInt8, &uint8); r < 0)
            return r;
        Ptr<IAAFTypeDefFixedArray> array;
        if (AAFRESULT r = mDictionary->CreateMetaInstance(kAAFClassID_TypeDefinitionFixedArray, &array); r < 0)
            return r;
        (void)array->Initialize(entry->id, uint8.get(), entry->elements, entry->name);
        Ptr<IAAFTypeDef> type = As<IAAFTypeDef>(array);
        if (AAFRESULT r = mDictionary->RegisterTypeDef(type.get()); r < 0)
            return r;
        (void)mDictionary->LookupTypeDef(entry->id, &registered);
    }
    // A null out only registers the type.
    if (out)
        *out = registered.detach();
    return 0;
}

// Channels count from 1, and 0 asks for the media path. With 2 channels per file, channels 1 and 2
// give entry 0 and channel 3 gives entry 1; a per-file count of 0 is taken as 1.
const UTF16String& Exporter::ChannelFile(const Source& source, uint32_t channel, uint32_t channelsPerFile) const
{
    const auto& paths = source.GetChannelPaths();
    if (channel == 0 || paths.empty())
        return source.GetMediaPath();
    size_t index = size_t(channel - 1) / (channelsPerFile ? channelsPerFile : 1);
    return index < paths.size() ? paths[index] : paths.back();
}

} // namespace AAF
