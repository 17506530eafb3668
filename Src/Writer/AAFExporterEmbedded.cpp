// Audio embedding: the WAVE or AIFC file of an audio-only source copied into the AAF file as
// essence data, with a file source mob that describes it and a slot of its own on the master mob.
#include <algorithm>
#include <cstring>
#include <memory>

#include "Core/ConversionLog.h"
#include "Model/AAFSource.h"
#include "Model/AudioHeaderCodec.h"
#include "Model/TimeConversion.h"
#include "Platform/KSLFile.h"
#include "Writer/AAFExporter.h"
#include "Writer/AAFExporterMedia.h"
#include "Writer/AAFExporterState.h"

namespace AAF {

using namespace aafstore;
using namespace AAF::writer;

namespace {

// Decides whether a source's audio file can be embedded and, if so, copies it whole into the AAF
// file. PlanEmbedding runs first: it reads the start of the file and leaves the container kind,
// channel count and header summary in an EmbedPlan. EmbedAudioEssence later opens the file again,
// has WriteEmbeddedFileMob turn that plan into a source mob, streams the bytes into essence data
// and appends a slot for the mob to the master mob. Layer calls that fail throw an int32_t, which
// the two writing methods catch and return.
constexpr uint32_t kCopyBlock = 0x200000;

const UTF16String& ShownName(const Source& source)
{
    return source.GetMediaPath().empty() ? source.GetName() : source.GetMediaPath();
}

uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// The COMM chunk's body (at least 18 bytes) of an AIFC or AIFF header, or null.
const uint8_t* FindCOMM(const uint8_t* bytes, size_t length)
{
    // The walk starts behind the 12 bytes of the FORM header: id, size and form type. A chunk then
    // opens with 8 bytes, its id followed by a big-endian size.
    size_t p = 12;
    while (p + 8 <= length) {
        uint32_t size = BE32(bytes + p + 4);
        // The first COMM decides the result. One that starts at 12 needs a length of at least 38:
        // 12, plus 8 for the chunk header, plus the 18 body bytes the caller reads without a
        // further check.
        if (std::memcmp(bytes + p, "COMM", 4) == 0)
            return size >= 18 && p + 8 + 18 <= length ? bytes + p + 8 : nullptr;
        p += 8 + size + (size & 1);
    }
    return nullptr;
}

// Null stands for an empty path as well as for a failed open, so callers have one thing to test.
std::unique_ptr<KSL::File> OpenForReading(const UTF16String& path)
{
    std::unique_ptr<KSL::File> file;
    if (path.empty() || KSL::File::Create(path, 1, 1, 8, 2, 0, file) < 0)
        file.reset();
    return file;
}

} // namespace

// The plan is filled only on the paths that return true; after false it is as the caller passed
// it. Every false return has put one message in the conversion log.
bool Exporter::PlanEmbedding(const Source& source, EmbedPlan& plan)
{
    const UTF16String& path = source.GetMediaPath();
    std::unique_ptr<KSL::File> file = OpenForReading(path);
    if (!file) {
        TessAAF::AppendToConversionLog(TessAAF::Msg::CantEmbedAudioOpenFileError, ShownName(source),
                                       TessAAF::NumberText(kResultCannotOpenAudio));
        return false;
    }
    auto unsupported = [&]() {
        TessAAF::AppendToConversionLog(TessAAF::Msg::CantEmbedAudioUnsupportedCodec, ShownName(source));
        return false;
    };
    // Tested after the open, so an MXF file that cannot be opened is logged as unopenable and not
    // as an unsupported codec.
    if (Media().IsMXFFile(path))
        return unsupported();
    // Only the first 4096 bytes are examined. A shorter file gives a smaller count in got, and the
    // parsers receive that count, so the zeros behind it are not taken for header bytes.
    std::vector<uint8_t> header(4096, 0);
    uint32_t got = 0;
    if (file->Read(header.data(), uint32_t(header.size()), got) < 0)
        return unsupported();

    uint16_t bits = 0, channels = 0;
    uint32_t rate = 0, dataSize = 0;
    uint64_t dataOffset = 0;
    bool extensible = false;
    // WAVE is tried first. A file that does not parse as WAVE, or has no channels, falls through
    // to the AIFC test below.
    if (ParseWAVEHeader(header.data(), got, bits, channels, rate, dataOffset, dataSize, extensible) == 0 &&
        channels > 0) {
        // The legacy form carries AIFC essence only.
        if (IsLegacyFormat())
            return unsupported();
        // Samples at offset 68 give a 68-byte summary taken from the file. Samples at offset 5000
        // lie beyond the 4096 bytes read, so the summary is built from the parsed values instead.
        plan.wave = true;
        plan.channels = channels;
        // The file's own header up to its samples, else a canonical one of its format.
        if (dataOffset >= 44 && dataOffset <= got)
            plan.summary.assign(header.begin(), header.begin() + long(dataOffset));
        else
            plan.summary = CanonicalWAVESummary(channels, rate, bits);
        return true;
    }
    if (ParseAIFCHeader(header.data(), got, bits, channels, rate, dataOffset, dataSize) == 0 && channels > 0) {
        // The summary needs the frame count and the sample rate in its stored form, which the
        // parser does not hand back, so they are taken from the COMM chunk itself.
        const uint8_t* comm = FindCOMM(header.data(), got);
        if (!comm)
            return unsupported();
        plan.wave = false;
        plan.channels = channels;
        // COMM holds the frame count at offset 2, the sample size at 6 and the 80-bit rate at 8.
        // Bytes 0x00 0x18 at offset 6 give 24 bits.
        plan.summary = AIFCSummary(channels, BE32(comm + 2), uint16_t(comm[6] << 8 | comm[7]), comm + 8);
        return true;
    }
    return unsupported();
}

// On success *out carries a reference that the caller must take over; on failure it is left alone.
// The mob is not added to the header here, so the caller chooses when it enters the file.
int32_t Exporter::WriteEmbeddedFileMob(const EmbedPlan& plan, IAAFSourceMob** out, const Source& source)
{
    try {
        Ptr<IAAFSourceMob> mob = Create<IAAFSourceMob>(mDictionary, kAAFClassID_SourceMob);
        const aafUID_t& classID = plan.wave ? kAAFClassID_WAVEDescriptor : kAAFClassID_AIFCDescriptor;
        const aafUID_t& codecID = plan.wave ? kAAFCodecDef_WAVE : kAAFCodecDef_AIFC;
        const char16_t* codecName = plan.wave ? u"WAVE" : u"AIFC";
        Ptr<IAAFFileDescriptor> descriptor;
        if (plan.wave) {
            Ptr<IAAFWAVEDescriptor> wave = Create<IAAFWAVEDescriptor>(mDictionary, classID);
            Check(wave->SetSummary(uint32_t(plan.summary.size()), plan.summary.data()));
            descriptor = Need<IAAFFileDescriptor>(wave);
        } else {
            Ptr<IAAFAIFCDescriptor> aifc = Create<IAAFAIFCDescriptor>(mDictionary, classID);
            Check(aifc->SetSummary(uint32_t(plan.summary.size()), plan.summary.data()));
            descriptor = Need<IAAFFileDescriptor>(aifc);
        }
        Check(descriptor->SetSampleRate(ToLayer(source.GetSampleRate())));
        // The source's length is in its own edit units, the descriptor's in samples: 250 frames at
        // 25 fps become 480000 at 48000 Hz. A source without a frame rate is counted at the
        // project's.
        Rational from = source.GetFrameRate().numerator ? source.GetFrameRate() : mFrameRateRational;
        Check(descriptor->SetLength(ConvertUnits(source.GetLength(), from, source.GetSampleRate())));
        Ptr<IAAFContainerDef> container;
        Check(mDictionary->LookupContainerDef(kAAFContainerDef_AAF, &container));
        Check(descriptor->SetContainerFormat(container.get()));
        Ptr<IAAFCodecDef> codec;
        // The definition is registered on the first embedding of its kind; later ones find it by
        // the lookup.
        if (mDictionary->LookupCodecDef(codecID, &codec) < 0 || !codec) {
            codec = Create<IAAFCodecDef>(mDictionary, kAAFClassID_CodecDefinition);
            Check(codec->Initialize(codecID, codecName, codecName));
            Check(codec->AddEssenceKind(DataDef(kSound, false)));
            Ptr<IAAFClassDef> classDef;
            Check(mDictionary->LookupClassDef(classID, &classDef));
            Check(codec->SetFileDescriptorClass(classDef.get()));
            Check(mDictionary->RegisterCodecDef(codec.get()));
        }
        Check(descriptor->SetCodecDef(codec.get()));
        Check(mob->SetEssenceDescriptor(Need<IAAFEssenceDescriptor>(descriptor).get()));

        // The clip refers to no other mob, since the embedded essence is the end of the chain.
        aafSourceRef_t ref;
        ref.sourceID = ToLayer(kNoMobID);
        ref.sourceSlotID = 1;
        ref.startTime = 0;
        Ptr<IAAFSourceClip> clip = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
        Check(clip->Initialize(DataDef(kSound, false), source.GetLength(), ref));
        // The slot gets id 1, the id that AppendMasterMobSlot puts in its reference.
        uint32_t counter = 1;
        Check(AppendTimelineSlot(Need<IAAFMob>(mob).get(), source.GetFrameRate(), Need<IAAFSegment>(clip).get(),
                                 counter, source.GetName(), 1, kInvalidTicks, kInvalidTicks));
        *out = mob.detach();
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

int32_t Exporter::EmbedAudioEssence(IAAFMob* masterMob, const Source& source, const EmbedPlan& plan,
                                    uint32_t slotID)
{
    try {
        std::unique_ptr<KSL::File> file = OpenForReading(source.GetMediaPath());
        if (!file) {
            TessAAF::AppendToConversionLog(TessAAF::Msg::CantEmbedAudioOpenFileError, ShownName(source),
                                           TessAAF::NumberText(kResultCannotOpenAudio));
            return kResultCannotOpenAudio;
        }
        IAAFSourceMob* made = nullptr;
        Check(WriteEmbeddedFileMob(plan, &made, source));
        // Takes over the reference that WriteEmbeddedFileMob detached, so a later throw still
        // releases the mob.
        Ptr<IAAFSourceMob> fileMob = Ptr<IAAFSourceMob>::Adopt(made);
        Ptr<IAAFEssenceData> essence = Create<IAAFEssenceData>(mDictionary, kAAFClassID_EssenceData);
        Check(essence->Initialize(fileMob.get()));

        // Copied block by block; neither the mob nor the data enters the file unless the whole
        // file was read.
        std::vector<uint8_t> block(kCopyBlock);
        int64_t written = 0;
        // The copy starts at byte 0, so the essence holds the file's header as well as its
        // samples.
        if (file->SetFilePointer(0, KSL::File::kSeek_Begin) < 0)
            throw int32_t(AAFRESULT_EOF);
        for (;;) {
            uint32_t got = 0;
            KSL::FileResult r = file->Read(block.data(), kCopyBlock, got);
            if (r < 0)
                throw int32_t(r);
            // Only an empty read ends the loop, not a short one. A 5 MiB file read in full blocks
            // takes reads of 2, 2 and 1 MiB and then a fourth that returns nothing.
            if (got == 0)
                break;
            Check(essence->SetPosition(written));
            uint32_t put = 0;
            Check(essence->Write(got, block.data(), &put));
            written += put;
        }
        Ptr<IAAFMob> asMob = Need<IAAFMob>(fileMob);
        Check(mHeader->AddMob(asMob.get()));
        Check(mHeader->AddEssenceData(essence.get()));

        aafMobID_t id;
        Check(asMob->GetMobID(&id));
        // The list has one id because the call below uses target 0. The slot id goes through a
        // local counter, which the append advances without touching the caller's.
        std::vector<MobID> ids{ToModel(id)};
        uint32_t counter = slotID;
        Check(AppendMasterMobSlot(ids, source, masterMob, kSound, counter, 1, 0));
        return 0;
    } catch (int32_t r) {
        // A file that could not be opened has already returned with its own message, so this one
        // covers the failures after that.
        TessAAF::AppendToConversionLog(TessAAF::Msg::CantEmbedAudioErrorWritingEssence, ShownName(source),
                                       TessAAF::NumberText(r));
        return r;
    }
}

} // namespace AAF
