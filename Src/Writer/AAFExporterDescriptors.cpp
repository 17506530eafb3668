// File source mobs and their essence descriptors: CDCI for pictures, PCM for MXF audio, WAVE and
// AIFC for audio files.
#include <cstring>

#include "Model/AAFSource.h"
#include "Writer/AAFExporter.h"
#include "Writer/AAFExporterMedia.h"
#include "Writer/AAFExporterState.h"

namespace AAF {

using namespace aafstore;
using namespace AAF::writer;

namespace {

// Identifies the property that the PCM case looks up on the PCM descriptor class, and registers
// there as an optional Int32 called "DataOffset" when the dictionary does not know it yet.
constexpr aafUID_t kDataOffsetProperty = {0xbb3fabdd, 0xfcc0, 0x43a8, {0x97, 0x59, 0xc7, 0x27, 0x77, 0x1f, 0xcc, 0x4a}};

// A sound descriptor's length: the source's length in samples.
int64_t SoundLength(const Source& source, Rational projectRate)
{
    // A frame rate with a zero numerator counts as absent, and the length is then taken to be in
    // project frames. A length of 50 at 25/1 with a sample rate of 48000/1 gives 96000.
    Rational from = source.GetFrameRate().numerator ? source.GetFrameRate() : projectRate;
    return ConvertUnits(source.GetLength(), from, source.GetSampleRate());
}

uint32_t SampleRateInteger(const Source& source)
{
    // The division drops the fraction: 48000/1 gives 48000, but 44100000/1001 gives 44055. A zero
    // denominator gives 0 instead of a division by zero.
    Rational r = source.GetSampleRate();
    return r.denominator ? uint32_t(r.numerator / r.denominator) : 0;
}

// The "RIFF" header inside "omfi" chunk data, when it fits within the bytes read.
bool SummaryFromOmfi(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& summary)
{
    // Each position tried must have eight bytes left, four for the tag and four for the size.
    // Adding to p, rather than subtracting 8 from the size, keeps the test right for buffers
    // shorter than eight bytes.
    for (size_t p = 0; p + 8 <= bytes.size(); ++p) {
        if (std::memcmp(&bytes[p], "RIFF", 4) != 0)
            continue;
        // The size is stored lowest byte first. Each byte is widened to 64 bits before its shift,
        // so the top byte cannot run into a sign bit and the addition below cannot wrap.
        uint64_t size = uint64_t(bytes[p + 4]) | uint64_t(bytes[p + 5]) << 8 | uint64_t(bytes[p + 6]) << 16 |
                        uint64_t(bytes[p + 7]) << 24;
        // A RIFF size leaves out the tag and the size field itself. A stored size of 36 therefore
        // means 44 bytes to copy.
        size += 8;
        // The first tag found decides the result: when its data runs past the buffer the search
        // stops, and later tags are not tried. The caller's summary is then left as it was.
        if (size > bytes.size() - p)
            return false;
        summary.assign(bytes.begin() + long(p), bytes.begin() + long(p + size));
        return true;
    }
    return false;
}

// The sound values of the track that holds channel c (from 1) of the file: track c when the file
// has one, else the track whose channels, counted from the first track on, include c (a stereo
// track in OP1a, four AES3 channels in D-10).
bool SoundValuesOfChannel(ExportMediaQueries& media, const MXFMetadataRef& metadata, uint32_t channel,
                          ExportSoundValues& values)
{
    if (media.SoundValues(metadata, channel, values))
        return true;
    // Holds the number of the first channel in the track being looked at. With one stereo track
    // and channel 2, track 2 is not found above, so track 1 is tried here: 2 is less than 1 + 2,
    // and its values are used.
    uint32_t first = 1;
    // Stopping before track number c is enough. Each track passed holds at least one channel, so
    // channel c cannot lie beyond track c, which was already asked for.
    for (uint32_t track = 1; track < channel; ++track) {
        ExportSoundValues held;
        // A gap or a track without channels makes the count of the channels after it meaningless,
        // so the walk gives up.
        if (!media.SoundValues(metadata, track, held) || held.channelCount == 0)
            return false;
        if (channel < first + held.channelCount) {
            values = held;
            return true;
        }
        first += held.channelCount;
    }
    return false;
}

} // namespace

// Builds one mob in steps that depend on each other: the descriptor for the kind, its container
// and codec, the mob's identity and name, then its slot and locator. The helpers' failures arrive
// as a thrown int32_t, which becomes the return value; 0 means success. Definitions registered
// before a failure are not taken back.
int32_t Exporter::WriteFileSourceMob(FileKind kind, std::vector<MobID>& ids, const Source& source,
                                     const MobID* referenced, uint32_t channel, uint32_t channelsPerFile,
                                     const SourcePlan& plan)
{
    try {
        ExportMediaQueries& media = Media();
        const MXFMetadataRef& metadata = source.GetMXFMetadata();
        bool mxf = media.IsMXFFile(source.GetMediaPath());
        bool rate5994 = metadata ? (media.PictureFormatCode(metadata) & 1) != 0 : false;

        Ptr<IAAFSourceMob> mob = Create<IAAFSourceMob>(mDictionary, kAAFClassID_SourceMob);
        Ptr<IAAFFileDescriptor> descriptor;
        aafUID_t descriptorClass{};
        const aafUID_t* codecID = nullptr;
        const char16_t* codecName = nullptr;
        // The kind really written, which differs from the one asked for when PCM falls back to
        // AIFC. The container choice reads this variable, while the data definition of the codec
        // and the mob's name still go by kind.
        FileKind written = kind;
        // The file of an MXF audio channel that is not the media path, and the channel's track in it.
        MXFMetadataRef channelMetadata;
        uint32_t channelTrack = channel;

        // Shared by the AIFC case and the PCM fallback. It sets the descriptor, its class and the
        // written kind but leaves codecID alone, so a plain AIFC mob gets no codec definition and
        // the fallback has to name one itself.
        auto makeAIFC = [&]() {
            Ptr<IAAFAIFCDescriptor> aifc = Create<IAAFAIFCDescriptor>(mDictionary, kAAFClassID_AIFCDescriptor);
            descriptor = Need<IAAFFileDescriptor>(aifc);
            descriptorClass = kAAFClassID_AIFCDescriptor;
            Check(descriptor->SetSampleRate(ToLayer(source.GetSampleRate())));
            Check(descriptor->SetLength(SoundLength(source, mFrameRateRational)));
            std::vector<uint8_t> summary = ConstantAIFCSummary();
            Check(aifc->SetSummary(uint32_t(summary.size()), summary.data()));
            written = FileKind::kAIFC;
        };

        switch (kind) {
        case FileKind::kPicture: {
            Ptr<IAAFCDCIDescriptor> cdci = Create<IAAFCDCIDescriptor>(mDictionary, kAAFClassID_CDCIDescriptor);
            descriptor = Need<IAAFFileDescriptor>(cdci);
            descriptorClass = kAAFClassID_CDCIDescriptor;
            codecID = &kAAFCodecDef_CDCI;
            codecName = u"CDCI";
            Check(descriptor->SetSampleRate(ToLayer(source.GetFrameRate())));
            // A still has a length of one frame, whatever length its source reports.
            Check(descriptor->SetLength(source.IsStill() ? 1 : source.GetLength()));
            if (mxf) {
                // Values the file does not give stay unset in v, and the value_or calls below
                // replace them. The same path therefore serves an MXF file whose metadata is
                // missing or unreadable.
                ExportPictureValues v;
                bool found = metadata && media.PictureValues(metadata, v);
                if (found && v.codingLabel)
                    rate5994 = (media.PictureFormatCode(metadata) & 1) != 0;
                Check(cdci->SetHorizontalSubsampling(v.horizontalSubsampling.value_or(4)));
                if (!rate5994)
                    Check(cdci->SetVerticalSubsampling(v.verticalSubsampling.value_or(2)));
                // The file's own coding label; none written without one.
                if (v.codingLabel)
                    Check(cdci->SetCompression(ToLayer(AUIDFromLabel(*v.codingLabel))));
                std::array<int32_t, 2> lineMap = v.videoLineMap.value_or(std::array<int32_t, 2>{0, 0});
                Check(cdci->SetVideoLineMap(2, lineMap.data()));
                // The ratio comes from the first of three places that has one: the file's own
                // ratio if its denominator is not zero, the stored size, then the source's size.
                // The sizes are used unreduced, such as 1920/1080, and a source height of 0
                // becomes 1 so that the denominator is not zero.
                Rational aspect{0, 0};
                if (v.aspectRatio && v.aspectRatio->denominator != 0)
                    aspect = *v.aspectRatio;
                else if (v.storedWidth && v.storedHeight)
                    aspect = Rational{int32_t(v.storedWidth), int32_t(v.storedHeight)};
                else
                    aspect = Rational{int32_t(source.GetWidth()), int32_t(source.GetHeight() ? source.GetHeight() : 1)};
                Check(cdci->SetImageAspectRatio(ToLayer(aspect)));
                Check(cdci->SetFrameLayout(aafFrameLayout_t(v.frameLayout.value_or(kAAFFullFrame))));
                // The view setters take height before width; the last two zeros of the display and
                // sampled views are their offsets.
                Check(cdci->SetStoredView(v.storedHeight, v.storedWidth));
                Check(cdci->SetDisplayView(v.displayHeight.value_or(0), v.displayWidth.value_or(0), 0, 0));
                Check(cdci->SetSampledView(v.sampledHeight.value_or(0), v.sampledWidth.value_or(0), 0, 0));
            } else {
                // Outside MXF only the source's size is used, so the stored, displayed and sampled
                // areas are the same.
                Check(cdci->SetStoredView(source.GetHeight(), source.GetWidth()));
                Check(cdci->SetDisplayView(source.GetHeight(), source.GetWidth(), 0, 0));
                Check(cdci->SetSampledView(source.GetHeight(), source.GetWidth(), 0, 0));
            }
            break;
        }
        case FileKind::kAIFC:
            makeAIFC();
            break;
        case FileKind::kPCM: {
            const UTF16String& file = ChannelFile(source, channel, channelsPerFile);
            bool own = file == source.GetMediaPath();
            // Metadata already loaded is reused for the media path, where the channel number is
            // also the track number. In another file the count starts again: with two channels per
            // file, channel 3 is track 1 and channel 4 is track 2. Zero channels per file is
            // treated as one, which keeps the modulo defined.
            MXFMetadataRef fileMetadata = own ? metadata : media.OpenMetadata(file);
            // The channel's track within its file.
            uint32_t track = own ? channel : (channel - 1) % (channelsPerFile ? channelsPerFile : 1) + 1;
            // Remembered for the identity step further down, which asks this file for its package
            // before it turns to the source.
            if (!own) {
                channelMetadata = fileMetadata;
                channelTrack = track;
            }
            ExportSoundValues sv;
            if (fileMetadata && SoundValuesOfChannel(media, fileMetadata, track, sv)) {
                Ptr<IAAFPCMDescriptor> pcm = Create<IAAFPCMDescriptor>(mDictionary, kAAFClassID_PCMDescriptor);
                descriptor = Need<IAAFFileDescriptor>(pcm);
                descriptorClass = kAAFClassID_PCMDescriptor;
                codecID = &kAAFCodecDef_PCM;
                codecName = u"PCM";
                Ptr<IAAFClassDef> pcmClass;
                Check(mDictionary->LookupClassDef(kAAFClassID_PCMDescriptor, &pcmClass));
                Ptr<IAAFPropertyDef> dataOffset;
                // A dictionary needs the property registered only once; later descriptors find it
                // here. Registration may fail without stopping the export, because the offset is
                // then simply not written.
                if (pcmClass->LookupPropertyDef(kDataOffsetProperty, &dataOffset) < 0) {
                    Ptr<IAAFTypeDef> int32Type;
                    Check(mDictionary->LookupTypeDef(kAAFTypeID_Int32, &int32Type));
                    (void)pcmClass->RegisterOptionalPropertyDef(kDataOffsetProperty, u"DataOffset", int32Type.get(),
                                                                &dataOffset);
                }
                if (dataOffset) {
                    Ptr<IAAFTypeDef> type;
                    Check(dataOffset->GetTypeDef(&type));
                    // The property is a four-byte integer, so the low 32 bits of the position are
                    // stored.
                    int32_t offset = int32_t(uint32_t(uint64_t(media.EssenceBodyPosition(file)) & 0xFFFFFFFFu));
                    Ptr<IAAFPropertyValue> value;
                    Check(Need<IAAFTypeDefInt>(type)->CreateValue(&offset, sizeof offset, &value));
                    Check(Need<IAAFObject>(pcm)->SetPropertyValue(dataOffset.get(), value.get()));
                }
                Check(pcm->Initialize());
                // Without an audio sampling rate of its own, the track's edit rate is used. The
                // whole number below serves only to work out the bytes per second.
                Rational sampling = sv.audioSamplingRate.value_or(sv.editRate);
                uint32_t samplingRate = sampling.denominator ? uint32_t(sampling.numerator / sampling.denominator) : 0;
                // Bits are rounded up to whole bytes per sample: 20 or 24 bits take 3 bytes, so
                // two channels give 6. At 48000 samples per second the next line then gives
                // 288000. Values that the file states take precedence over both results.
                uint16_t blockAlign = sv.blockAlign.value_or(
                    uint16_t(std::max<uint32_t>(1, sv.channelCount) * ((sv.quantizationBits + 7) / 8)));
                uint32_t bytesPerSecond = sv.averageBytesPerSecond.value_or(uint32_t(blockAlign) * samplingRate);
                Check(pcm->SetBlockAlign(blockAlign));
                Check(pcm->SetAverageBPS(bytesPerSecond));
                // Rate and length must be in the same units, here the track's edit units. The
                // sampling rate is written separately at the end of this branch.
                Check(descriptor->SetSampleRate(ToLayer(sv.editRate)));
                Check(descriptor->SetLength(sv.duration));
                Check(pcm->SetChannelCount(sv.channelCount));
                Check(pcm->SetQuantizationBits(sv.quantizationBits));
                // Optional values the file lacks are left out, not made up.
                if (sv.audioRefLevel)
                    Check(pcm->SetAudioRefLevel(int8_t(*sv.audioRefLevel)));
                if (sv.dialNorm)
                    Check(pcm->SetDialNorm(int8_t(*sv.dialNorm)));
                if (sv.electroSpatial)
                    Check(pcm->SetElectroSpatialFormulation(aafElectroSpatialFormulation_e(*sv.electroSpatial)));
                if (sv.locked)
                    Check(pcm->SetLocked(*sv.locked ? kAAFTrue : kAAFFalse));
                Check(pcm->SetAudioSamplingRate(ToLayer(sampling)));
            } else {
                // Without channels, bits or a track no PCM descriptor is complete: AIFC stands in.
                makeAIFC();
                codecID = &kAAFCodecDef_AIFC;
                codecName = u"AIFC";
            }
            break;
        }
        case FileKind::kWAVE: {
            Ptr<IAAFWAVEDescriptor> wave = Create<IAAFWAVEDescriptor>(mDictionary, kAAFClassID_WAVEDescriptor);
            descriptor = Need<IAAFFileDescriptor>(wave);
            descriptorClass = kAAFClassID_WAVEDescriptor;
            Check(descriptor->SetSampleRate(ToLayer(source.GetSampleRate())));
            Check(descriptor->SetLength(SoundLength(source, mFrameRateRational)));
            std::vector<uint8_t> chunk, summary;
            const UTF16String& file = ChannelFile(source, channel, channelsPerFile);
            // The file's own header is preferred. If the chunk is not found, or holds no complete
            // RIFF data, a header is made from the channels per file, the whole sample rate and 16
            // bits.
            if (media.ReadOmfiChunk(file, chunk) != ExportMediaQueries::OmfiChunk::kFound ||
                !SummaryFromOmfi(chunk, summary))
                summary = CanonicalWAVESummary(uint16_t(channelsPerFile), SampleRateInteger(source), 16);
            Check(wave->SetSummary(uint32_t(summary.size()), summary.data()));
            break;
        }
        }

        // MXF media is described as MXF, audio files as files of their own kind.
        const aafUID_t* container;
        // The MXF test comes first, so an AIFC descriptor standing in for PCM inside an MXF file
        // still gets the KLV container. The last branch is left with pictures and PCM outside MXF,
        // where the picture format flag decides.
        if (mxf)
            container = &kAAFContainerDef_AAFKLV;
        else if (written == FileKind::kWAVE || written == FileKind::kAIFC)
            container = &kAAFContainerDef_AAF;
        else
            container = rate5994 ? &kAAFContainerDef_External : &kAAFContainerDef_AAFKLV;
        Ptr<IAAFContainerDef> containerDef;
        Check(mDictionary->LookupContainerDef(*container, &containerDef));
        Check(descriptor->SetContainerFormat(containerDef.get()));

        // WAVE and plain AIFC leave codecID null and skip this step. For the others the definition
        // is created the first time and found in the dictionary afterwards; it must be registered
        // before the descriptor refers to it.
        if (codecID) {
            Ptr<IAAFCodecDef> codec;
            if (mDictionary->LookupCodecDef(*codecID, &codec) < 0 || !codec) {
                codec = Create<IAAFCodecDef>(mDictionary, kAAFClassID_CodecDefinition);
                Check(codec->Initialize(*codecID, codecName, codecName));
                Check(codec->AddEssenceKind(DataDef(kind == FileKind::kPicture ? kPicture : kSound, false)));
                Ptr<IAAFClassDef> descriptorClassDef;
                Check(mDictionary->LookupClassDef(descriptorClass, &descriptorClassDef));
                Check(codec->SetFileDescriptorClass(descriptorClassDef.get()));
                Check(mDictionary->RegisterCodecDef(codec.get()));
            }
            Check(descriptor->SetCodecDef(codec.get()));
        }

        Ptr<IAAFMob> asMob = Need<IAAFMob>(mob);
        // Only mobs for MXF media take their identity from the file. The result of the second
        // lookup is ignored, so a failure it returns does not keep the mob from being written.
        if (mxf) {
            // A channel in a file of its own (OP-Atom) is that file's package; else the media's.
            if (!channelMetadata || !GetMediaMobID(asMob.get(), channelMetadata, channelTrack, false, false))
                (void)GetMediaMobID(asMob.get(), source, channel, false);
            Check(asMob->SetName(kind == FileKind::kPicture ? u"Video file" : u"Audio file"));
        }
        uint32_t counter = 1;
        bool picture = kind == FileKind::kPicture;
        // By default a picture refers to slot 1 and a sound channel to its own number plus the
        // plan's offset: channel 3 with an offset of 1 refers to slot 4.
        uint32_t referencedSlot = picture ? 1 : channel + plan.bottomAudioOffset;
        // An entry for this channel in the plan replaces both the mob and the slot referred to.
        // Pictures start at end(), so the override never applies to them.
        auto own = picture ? plan.channelBottoms.end() : plan.channelBottoms.find(channel);
        if (own != plan.channelBottoms.end()) {
            referenced = &own->second.first;
            referencedSlot = own->second.second;
        }
        Check(AppendSourceSlot(picture, ids, source, referenced, channel, asMob.get(), counter, referencedSlot));
        Ptr<IAAFEssenceDescriptor> essence = Need<IAAFEssenceDescriptor>(descriptor);
        AddNetworkLocator(source, essence.get(), channel, channelsPerFile);
        Check(mob->SetEssenceDescriptor(essence.get()));
        // The mob joins the header last, so a failure in an earlier step leaves no half-built mob
        // there.
        Check(mHeader->AddMob(asMob.get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

} // namespace AAF
