// Master mobs whose sound is embedded in the AAF file: extraction to a WAVE or AIFC file.
#include <algorithm>

#include "Core/ConversionLog.h"
#include "Reader/AAFAudioExtract.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFImporterState.h"
#include "Model/AAFSource.h"
#include "Model/TextFormat.h"
#include "Model/TimeConversion.h"

namespace AAF {

using namespace aafstore;
using detail::As;
using detail::Check;
using detail::Query;
using detail::Required;
using detail::ToModel;
using kvocore::UTF16String;

namespace {

// Adapts an IAAFEssenceData object to the EssenceReader interface, so that code reading embedded
// sound needs no AAF types. The layer's results pass through unchanged, negative ones meaning
// failure.
class LayerEssenceReader final : public EssenceReader {
public:
    explicit LayerEssenceReader(IAAFEssenceData* data) : mData(data) {}
    int32_t GetSize(int64_t& size) override
    {
        aafLength_t n = 0;
        int32_t r = mData->GetSize(&n);
        size = n;
        return r;
    }
    int32_t SetPosition(int64_t position) override { return mData->SetPosition(position); }
    int32_t Read(uint32_t n, uint8_t* buffer, uint32_t& got) override
    {
        aafUInt32 g = 0;
        int32_t r = mData->Read(n, buffer, &g);
        // Callers can take got as the number of valid bytes in buffer: it is 0 after a failure and
        // is capped at the n bytes asked for, whatever the layer reports.
        got = r < 0 ? 0 : std::min<uint32_t>(g, n);
        return r;
    }

private:
    Ptr<IAAFEssenceData> mData;
};

// The format of a raw PCM record from its file source mob's sound descriptor.
void ReadSoundFormat(IAAFHeader* header, EmbeddedEssence& record)
{
    Ptr<IAAFMob> mob;
    Check(header->LookupMob(record.sourceRef.sourceID, &mob));
    Ptr<IAAFSourceMob> sourceMob = Query<IAAFSourceMob>(mob);
    Ptr<IAAFEssenceDescriptor> desc;
    Check(sourceMob->GetEssenceDescriptor(&desc));
    Ptr<IAAFSoundDescriptor> sound = Query<IAAFSoundDescriptor>(desc);
    aafUInt32 channels = 0, bits = 0;
    aafRational_t rate{};
    Check(sound->GetChannelCount(&channels));
    Check(sound->GetQuantizationBits(&bits));
    // The plain sample rate is read only if the audio sampling rate fails or is not positive.
    if (sound->GetAudioSamplingRate(&rate) < 0 || rate.denominator <= 0 || rate.numerator <= 0)
        Check(sound->GetSampleRate(&rate));
    // Capped before the cast, because 65536 would otherwise wrap to 0 channels.
    record.channels = static_cast<uint16_t>(std::min<aafUInt32>(channels, 0xFFFF));
    // Only whole-byte samples get a size: 24 bits give 3, while 20 bits give 0.
    record.bytesPerSample = bits % 8 == 0 ? bits / 8 : 0;
    // Integer division drops the fraction: 48000/1 gives 48000 and 48000000/1001 gives 47952. A
    // rate that is still not positive becomes 0, which also avoids dividing by zero.
    record.sampleRate = rate.denominator > 0 && rate.numerator > 0
                            ? static_cast<uint32_t>(rate.numerator / rate.denominator)
                            : 0;
}

} // namespace

// The reader over an EssenceData object of the AAF layer.
static std::shared_ptr<EssenceReader> MakeEssenceReader(IAAFEssenceData* data)
{
    return std::make_shared<LayerEssenceReader>(data);
}

// Makes one record for each sound slot whose source clip names essence data held in this AAF file.
// Sound slots that fail a look-up are passed over, but a segment that cannot be read throws. The
// result is true only if at least one record was made.
bool Importer::CollectEmbeddedEssence(IAAFMob* mob, std::vector<EmbeddedEssence>& records, bool stopAtPicture)
{
    records.clear();
    Ptr<IEnumAAFMobSlots> slots;
    Check(mob->GetSlots(&slots));
    Ptr<IAAFMobSlot> slot;
    while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
        Ptr<IAAFSegment> segment;
        Check(slot->GetSegment(&segment));
        DataKind kind = RequireDataKind(Required(segment, "segment"));
        // With stopAtPicture, one picture slot rejects the whole mob and drops the records
        // gathered before it, so a mob with both picture and sound is left to the ordinary
        // reading.
        if (kind.picture && stopAtPicture) {
            records.clear();
            return false;
        }
        if (!kind.sound)
            continue;
        Ptr<IAAFSourceClip> clip;
        if (FindSourceClipInSegment(segment.get(), &clip, nullptr) < 0 || !clip)
            continue;
        aafSourceRef_t ref;
        if (clip->GetSourceReference(&ref) < 0)
            continue;
        Ptr<IAAFEssenceData> data;
        // Essence data is looked up by the ID of the file source mob. Failure is not an error
        // here; the slot just has no embedded sound.
        if (mHeader->LookupEssenceData(ref.sourceID, &data) < 0 || !data)
            continue;
        EmbeddedEssence record;
        record.sourceRef = ref;
        record.reader = MakeEssenceReader(data.get());
        records.push_back(std::move(record));
    }
    return !records.empty();
}

// kResultNoEmbeddedSound lets ReadOneMasterMob go on with the ordinary reading. With another
// result, failures included, that caller stops, because the mob was either dropped with a warning
// or handed over as a source here.
int32_t Importer::ReadEmbeddedAudioMasterMob(IAAFMob* mob)
{
    MobID id{};
    UTF16String nameAsRead;
    std::vector<EmbeddedEssence> records;
    UTF16String codec;
    try {
        aafMobID_t mid;
        Check(mob->GetMobID(&mid));
        id = ToModel(mid);
        GetMobName(mob, nameAsRead);
        if (!CollectEmbeddedEssence(mob, records, true))
            return kResultNoEmbeddedSound;

        // The first record's file mob decides the codec for all the records.
        Ptr<IAAFMob> fileMob;
        Check(mHeader->LookupMob(records.front().sourceRef.sourceID, &fileMob));
        Ptr<IAAFSourceMob> sourceMob = Query<IAAFSourceMob>(fileMob);
        Ptr<IAAFEssenceDescriptor> desc;
        Check(sourceMob->GetEssenceDescriptor(&desc));
        Ptr<IAAFFileDescriptor> fileDesc = Query<IAAFFileDescriptor>(desc);
        Ptr<IAAFCodecDef> codecDef;
        bool pcm = false;
        // A codec definition, where there is one, outranks the type of the descriptor. If its ID
        // matches no branch below, codec stays empty and the mob goes back to the ordinary
        // reading.
        if (fileDesc->GetCodecDef(&codecDef) >= 0 && codecDef) {
            aafUID_t codecID;
            Check(codecDef->GetAUID(&codecID));
            if (codecID == ids::kCodecWAVE)
                codec = u"WAVE";
            else if (codecID == ids::kCodecAIFC)
                codec = u"AIFC";
            else if (codecID == ids::kCodecPCM && As<IAAFSoundDescriptor>(desc))
                pcm = true;
        } else if (As<IAAFAIFCDescriptor>(desc)) {
            codec = u"AIFC";
        } else if (As<IAAFWAVEDescriptor>(desc)) {
            codec = u"WAVE";
        } else if (As<IAAFSoundDescriptor>(desc)) {
            pcm = true;
        }
        // Bare PCM samples (the form other editors embed) are written out as WAVE.
        if (pcm) {
            codec = u"WAVE";
            for (auto& record : records) {
                record.rawPCM = true;
                ReadSoundFormat(mHeader.get(), record);
            }
        }
    } catch (int32_t e) {
        WarnMasterMobSkipped(nameAsRead.empty() ? UTF16String(u"Unnamed Clip") : nameAsRead, id, e);
        return e;
    }

    UTF16String mobIDText = MobIDToText(id);
    if (codec.empty()) {
        // Read in the ordinary way; the one master clip comes from there.
        TessAAF::AppendToConversionLog(TessAAF::Msg::ExtractAudioUnsupportedCodec, nameAsRead, mobIDText);
        return kResultNoEmbeddedSound;
    }

    std::unique_ptr<Source> owned = NewSource();
    Source* source = owned.get();
    int32_t result = 0;
    try {
        source->AddSourceMobID(ToModel(records.front().sourceRef.sourceID));
        source->SetName(nameAsRead.empty() ? UTF16String(u"Unnamed Clip") : nameAsRead);
        aafNumSlots_t n = 0;
        Check(mob->CountSlots(&n));
        if (n > 0) {
            Ptr<IAAFMobSlot> first;
            Check(mob->GetSlotAt(0, &first));
            if (Ptr<IAAFTimelineMobSlot> timeline = As<IAAFTimelineMobSlot>(first)) {
                aafRational_t rate;
                Check(timeline->GetEditRate(&rate));
                Rational r = ToModel(rate);
                SnapNTSCEditRate(r);
                source->SetFrameRate(r);
            }
        }
        source->SetHasAudio(true);
        source->SetTimecodeStart(0);
        int64_t length = 0;
        (void)ReadMediaLength(mob, length);
        source->SetMediaLength(length);
        source->SetLength(length);
        source->SetSourceStart(0);
        // Provisional values: ExtractEmbeddedAudio replaces both once the formats of all records
        // are known, and they remain if it fails before that.
        source->SetChannelCount(2);
        source->SetSampleRate(Rational{44100, 1});
        source->SetIDText(NextSerialText());
        result = ExtractEmbeddedAudio(records, *source, codec, nameAsRead, mobIDText);
    } catch (int32_t e) {
        result = e;
    }
    // Read before the hand-over, since a helper thread may be working on the source afterwards.
    mChannelCounts[id] = source->GetChannelCount();
    HandOverSources({owned.get()});
    owned.release();
    return result;
}

// Works in two phases: the formats of all records are read and compared, then the user is asked
// and the file is written. The source gets its channel count and rate in between, so it keeps them
// even if the user declines.
int32_t Importer::ExtractEmbeddedAudio(std::vector<EmbeddedEssence>& records, Source& source, const UTF16String& codec,
                                       const UTF16String& mobName, const UTF16String& mobIDText)
{
    int32_t result = 0;
    uint32_t commonRate = 0, commonBytes = 0, total = 0;
    const EmbeddedEssence* previous = nullptr;
    for (size_t i = 0; i < records.size() && result >= 0; ++i) {
        EmbeddedEssence& record = records[i];
        record.codec = codec;
        int64_t size = 0;
        int32_t r = record.reader->GetSize(size);
        if (r < 0) {
            result = r;
            break;
        }
        if (size > 0 || record.rawPCM) {
            r = ParseEmbeddedHeader(record);
            if (r < 0) {
                result = r;
                break;
            }
        } else if (previous) {
            // A record without data has no header to parse, so it takes over the previous record's
            // format. It then passes the comparison below and still counts its channels.
            record.headerEnd = previous->headerEnd;
            record.dataOffset = previous->dataOffset;
            record.bytesPerSample = previous->bytesPerSample;
            record.sampleRate = previous->sampleRate;
            record.channels = previous->channels;
            record.dataSize = 0;
        }
        if (i == 0) {
            // All records go into one file, so the first sets the rate and sample size for the
            // rest: 48000 with 2 bytes followed by 48000 with 3 bytes is refused.
            commonRate = record.sampleRate;
            commonBytes = record.bytesPerSample;
        } else if (record.sampleRate != commonRate || record.bytesPerSample != commonBytes) {
            result = kResultEmbeddedFormatsDiffer;
        }
        total += record.channels;
        previous = &record;
    }
    if (result < 0) {
        WarnExtractionFailed(mobName, mobIDText, UTF16String(), result);
        return result;
    }
    source.SetChannelCount(total);
    source.SetSampleRate(Rational{static_cast<int32_t>(commonRate), 1});
    std::vector<uint32_t> ids;
    // Channels are numbered straight through the records: a stereo record followed by a mono one
    // gives total 3 and the IDs 0, 1 and 2.
    for (uint32_t c = 0; c < total; ++c)
        ids.push_back(c);
    source.SetChannelIDs(ids);

    UTF16String title = TessAAF::LocalizedText(TessAAF::Msg::AAFImportTitle);
    UTF16String prompt = TessAAF::FormatMessage(TessAAF::Msg::ExtractEmbeddedAudioPrompt, codec, mobName, mobIDText);
    // Declining is not a failure: the result is 0 and the source stays without a media path.
    // Leaving the file dialog without a path ends the same way.
    if (!AskQuestion(title, prompt))
        return 0;
    UTF16String path =
        ChooseAudioSaveFile(TessAAF::LocalizedText(TessAAF::Msg::AAFImportExtractAudioTitle), codec);
    if (path.empty())
        return 0;
    int32_t r = WriteExtractedAudioFile(records, path);
    mFileChecks.Clear(); // the folders hold a new file now
    if (r < 0) {
        // Nothing usable was written: the source stays a placeholder.
        WarnExtractionFailed(mobName, mobIDText, path, r);
        return r;
    }
    source.SetMediaPath(path);
    // The path is already set at this point, so the source keeps it even when this check makes the
    // result a failure.
    if (IsMultichannelAudioFile(path)) {
        TessAAF::AppendToConversionLog(TessAAF::Msg::AudioConfigurationNotSupported, source.GetName());
        return kResultAudioConfigurationNotSupported;
    }
    return 0;
}

} // namespace AAF
