// Mob slots, timecode and pulldown, fillers, the source-clip slot of import and file source mobs,
// network locators and the mob ids that MXF files give.
#include <cmath>

#include "MXF/MXFUMID.h"
#include "Model/AAFSource.h"
#include "Model/MobIDFactory.h"
#include "Model/TimeConversion.h"
#include "Writer/AAFExporter.h"
#include "Writer/AAFExporterMedia.h"
#include "Writer/AAFExporterState.h"

namespace AAF {

using namespace aafstore;
using namespace AAF::writer;

// Builds the pieces that mobs are made of: timeline slots, timecode, fillers, source clips,
// pulldown wrappers and locators, and gives mobs the ids found in media files. AppendTimelineSlot
// is the base for timecode and source slots. It takes the slot id from the caller's counter and
// advances it, so successive appends to a mob share one counter. Failures travel in two ways: some
// methods catch the thrown result and return it, while AppendSourceSlot, WritePulldownSlot and
// AddNetworkLocator let it through and need a caller that catches.
int32_t Exporter::AppendTimelineSlot(IAAFMob* mob, Rational editRate, IAAFSegment* segment, uint32_t& counter,
                                     const UTF16String& name, uint32_t physical, int64_t markIn, int64_t markOut)
{
    try {
        Ptr<IAAFTimelineMobSlot> slot = Create<IAAFTimelineMobSlot>(mDictionary, kAAFClassID_TimelineMobSlot);
        Check(slot->SetEditRate(ToLayer(editRate)));
        Check(slot->SetOrigin(0));
        Check(slot->SetName(name.c_str()));
        Check(slot->SetSlotID(counter));
        Check(slot->SetSegment(segment));
        Check(slot->SetPhysicalNum(physical));
        Check(mob->AppendSlot(slot.get()));
        // kInvalidTicks means that the slot has no such mark, and the property is then left out
        // instead of being written as a number.
        if (markIn != kInvalidTicks)
            Check(slot->SetMarkIn(markIn));
        if (markOut != kInvalidTicks)
            Check(slot->SetMarkOut(markOut));
        ++counter;
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

int32_t Exporter::WriteTimecodeSlot(IAAFMob* mob, uint32_t& counter, Rational editRate, bool dropFrame,
                                    int64_t length, const UTF16String& name, int32_t startFrame)
{
    try {
        // A timecode runs at a frame rate: beside audio-rate slots it takes the project's.
        Rational rate = editRate;
        // The length has to change with the rate to cover the same time: 480000 units at 48000 Hz
        // become 250 at a project rate of 25.
        if (IsAudioRate(editRate)) {
            rate = mFrameRateRational;
            length = ConvertUnits(length, editRate, rate);
        }
        double value = rate.denominator ? double(rate.numerator) / double(rate.denominator) : 0.0;
        // Drop frame counting exists only for these rates. 30000/1001 is 29.97003 and lies within
        // the tolerance; 30 does not, so the source's drop flag is ignored there.
        bool dropRate = std::fabs(value - 29.97) < 0.0005 || std::fabs(value - 59.94) < 0.0005;
        aafTimecode_t tc;
        tc.startFrame = startFrame;
        // The timecode takes a whole number of frames per second, rounded to the nearest:
        // 24000/1001 gives 24 and 30000/1001 gives 30. A zero denominator gives 0.
        tc.fps = rate.denominator ? uint16_t(float(rate.numerator) / float(rate.denominator) + 0.5f) : 0;
        tc.drop = dropFrame && dropRate ? kAAFTcDrop : kAAFTcNonDrop;
        Ptr<IAAFTimecode> timecode = Create<IAAFTimecode>(mDictionary, kAAFClassID_Timecode);
        Check(timecode->Initialize(length, &tc));
        (void)AppendTimelineSlot(mob, rate, Need<IAAFSegment>(timecode).get(), counter, name, 1, kInvalidTicks,
                                 kInvalidTicks);
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Wraps the segment of an existing slot in a pulldown and sets the slot to film rate. slotIndex is
// the slot's zero-based position in the mob, not its slot id, and length is counted at the new
// rate. Failures are thrown.
void Exporter::WritePulldownSlot(IAAFDictionary* dictionary, IAAFMob* mob, uint32_t slotIndex, int64_t length,
                                 const AUID& dataDefID)
{
    Ptr<IAAFMobSlot> slot;
    Check(mob->GetSlotAt(slotIndex, &slot));
    Ptr<IAAFSegment> segment;
    Check(slot->GetSegment(&segment));
    Ptr<IAAFPulldown> pulldown = Create<IAAFPulldown>(dictionary, kAAFClassID_Pulldown);
    Ptr<IAAFDataDef> dataDef;
    Check(dictionary->LookupDataDef(ToLayer(dataDefID), &dataDef));
    Check(pulldown->SetDataDef(dataDef.get()));
    Check(pulldown->SetLength(length));
    Check(pulldown->SetPulldownKind(kAAFTwoThreePD));
    Check(pulldown->SetPulldownDirection(kAAFTapeToFilmSpeed));
    Check(pulldown->SetPhaseFrame(0));
    // The slot lets go of its segment when it takes the pulldown, which then takes the segment.
    Check(slot->SetSegment(Need<IAAFSegment>(pulldown).get()));
    Check(pulldown->SetInputSegment(segment.get()));
    Ptr<IAAFTimelineMobSlot> timeline = Need<IAAFTimelineMobSlot>(slot);
    // Comes last because the slot was appended at 30000/1001, the rate of the wrapped clip. Four
    // film frames span five video frames, and 24000/1001 times 5/4 is 30000/1001.
    Check(timeline->SetEditRate(aafRational_t{24000, 1001}));
}

int32_t Exporter::AppendFiller(IAAFSequence* sequence, int64_t length, const UTF16String& kind)
{
    try {
        Ptr<IAAFFiller> filler = Create<IAAFFiller>(mDictionary, kAAFClassID_Filler);
        Check(filler->Initialize(DataDef(kind, false), length));
        Check(sequence->AppendComponent(Need<IAAFComponent>(filler).get()));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Appends one source clip slot and records the mob's own id in ids, once per call. With a null
// referenced the clip ends the chain and gets a nominal length; otherwise it points into the
// referenced mob, starting at the source's timecode. The result is 0 or a throw.
int32_t Exporter::AppendSourceSlot(bool isPicture, std::vector<MobID>& ids, const Source& source,
                                   const MobID* referenced, uint32_t channel, IAAFMob* mob, uint32_t& counter,
                                   uint32_t referencedSlot)
{
    aafMobID_t own;
    Check(mob->GetMobID(&own));
    ids.push_back(ToModel(own));

    bool pulldown = source.HasPulldown();
    aafSourceRef_t ref;
    ref.sourceID = ToLayer(referenced ? *referenced : kNoMobID);
    // Without a referenced mob the slot number has nothing to point at, so it merely repeats the
    // picture's 1 or the channel.
    ref.sourceSlotID = referenced ? referencedSlot : (isPicture ? 1 : channel);
    if (pulldown)
        ref.startTime = ConvertPulldownPosition(source.GetTimecodeStart(), 0, 1);
    else
        ref.startTime = referenced ? source.GetTimecodeStart() : 0;

    const UTF16String kind = isPicture ? kPicture : kSound;
    Rational slotRate = pulldown ? Rational{30000, 1001} : source.GetFrameRate();
    // The nominal length is counted in project frames, so a slot at an audio rate needs it
    // converted to last as long.
    int64_t noMobLength = IsAudioRate(slotRate) ? ConvertUnits(kNoMobLength, mFrameRateRational, slotRate)
                                                : kNoMobLength;
    int64_t length;
    if (pulldown)
        length = referenced ? ConvertPulldownPosition(source.GetLength(), 0, 1) : noMobLength;
    else
        length = referenced ? source.GetLength() : noMobLength;

    Ptr<IAAFSourceClip> clip = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
    Check(clip->Initialize(DataDef(kind, false), length, ref));
    Ptr<IAAFSegment> segment = Need<IAAFSegment>(clip);
    if (!pulldown) {
        UTF16String name = isPicture ? UTF16String(u"V1") : u"A" + Decimal(channel);
        (void)AppendTimelineSlot(mob, source.GetFrameRate(), segment.get(), counter, name, isPicture ? 1 : channel,
                                 kInvalidTicks, kInvalidTicks);
    } else {
        // The clip goes in at video rate first, and only a slot that was really appended is
        // wrapped. Counters start at 1 and have advanced by now, so the new slot's index is
        // counter - 2: after the first slot the counter is 2 and the index 0.
        if (AppendTimelineSlot(mob, Rational{30000, 1001}, segment.get(), counter, source.GetName(), channel,
                               kInvalidTicks, kInvalidTicks) >= 0)
            WritePulldownSlot(mDictionary.get(), mob, counter - 2, source.GetLength(),
                              ToModel(isPicture ? kAAFDataDef_Picture : kAAFDataDef_Sound));
    }
    return 0;
}

void Exporter::AddNetworkLocator(const Source& source, IAAFEssenceDescriptor* descriptor, uint32_t channel,
                                 uint32_t channelsPerFile)
{
    Ptr<IAAFNetworkLocator> locator = Create<IAAFNetworkLocator>(mDictionary, kAAFClassID_NetworkLocator);
    Check(locator->SetPath(ChannelFile(source, channel, channelsPerFile).c_str()));
    Check(descriptor->AppendLocator(Need<IAAFLocator>(locator).get()));
}

bool Exporter::GetMediaMobID(IAAFMob* mob, const Source& source, uint32_t channel, bool material)
{
    // A channel is forced through the material package only when the source lists more than one
    // channel file; channel 0 is never forced.
    return GetMediaMobID(mob, source.GetMXFMetadata(), channel, channel != 0 && source.GetChannelPaths().size() > 1,
                         material);
}

bool Exporter::GetMediaMobID(IAAFMob* mob, const MXFMetadataRef& metadata, uint32_t track, bool force, bool material)
{
    // This value only fills the variable: it is overwritten when the file gives an id and dropped
    // when it does not.
    MXF::UMID umid = MXF::GenerateBasicUMID(13, 16, 2, 1, 0);
    bool found = false;
    if (metadata)
        found = material ? Media().MaterialUMID(metadata, umid) : Media().PackageUID(metadata, track, force, umid);
    // Without the file's own id the mob keeps the one it has, and no UMID is used up.
    if (!found)
        return false;
    UTF16String key = UMIDText(umid);
    // A UMID is given to one mob per exporter. A second mob that finds the same one keeps its own
    // id, yet the result is still true, because the file did have an id.
    if (mUsedMediaUMIDs.insert(key).second)
        (void)mob->SetMobID(ToLayer(MobIDFromUMID(umid)));
    return true;
}

} // namespace AAF
