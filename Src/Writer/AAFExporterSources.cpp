// Media sources: the tape or import source mob at the bottom, the file source mobs per picture
// track and audio channel, and the master mob on top.
#include <algorithm>

#include "Core/ConversionLog.h"
#include "Model/AAFSource.h"
#include "Model/TessAAFFootage.h"
#include "Model/TimeConversion.h"
#include "Platform/KSLPathUtils.h"
#include "Writer/AAFExporter.h"
#include "Writer/AAFExporterMedia.h"
#include "Writer/AAFExporterState.h"

namespace AAF {

using namespace aafstore;
using namespace AAF::writer;

namespace {

// Turns one source into a chain of mobs, written from the bottom up because each mob refers to the
// id of the one below it. WriteSource settles the embedding, finds or writes the tape mob or
// writes import mobs, then has a file mob written for the picture and for each audio channel, and
// finishes with the master mob. SourcePlan carries the bottom ids and the embedding decision
// between these steps, and ids collects the file mobs. Tape mobs stay in mTapeMobs for later
// sources. The tape and import writers throw on failure; WriteSource catches and returns the code.
UTF16String LowerExtension(const UTF16String& path)
{
    if (!KSL::PathUtils::IsValidPath(path))
        return {};
    return kvocore::utility::LowerCase(KSL::PathUtils::GetExtensionPart(path));
}

// Expects a lower-case extension with its dot, as LowerExtension returns it. Anything not listed
// counts as AIFC, including the empty text of an invalid path.
FileKind AudioKind(const UTF16String& extension)
{
    if (extension == u".wav" || extension == u".avi" || extension == u".mpg" || extension == u".mp3")
        return FileKind::kWAVE;
    if (extension == u".mxf")
        return FileKind::kPCM;
    return FileKind::kAIFC;
}

// A source with pulldown lies on tape at video rate, whatever its own frame rate is.
Rational TapeRate(const Source& source)
{
    return source.HasPulldown() ? Rational{30000, 1001} : source.GetFrameRate();
}

} // namespace

int32_t Exporter::WriteSource(Source& source)
{
    try {
        SourcePlan plan;
        // Whether the audio is embedded is settled before any mob of the source is written.
        if (mEmbedAudio && source.HasAudio()) {
            // A source with video is still written in full; it only loses the embedding and gets a
            // message in the log.
            if (source.HasVideo()) {
                const UTF16String& shown = source.GetMediaPath().empty() ? source.GetName() : source.GetMediaPath();
                TessAAF::AppendToConversionLog(TessAAF::Msg::CantEmbedAudioWithVideo,
                                               KSL::PathUtils::GetDisplayStringFromPath(shown));
            } else {
                plan.embed.embed = PlanEmbedding(source, plan.embed);
            }
        }

        // Zero channels for a source without audio, so the loops over channels below do nothing
        // for it.
        uint32_t channels = source.HasAudio() ? source.GetChannelCount() : 0;
        if (!source.GetTapeName().empty()) {
            // A tape mob is shared while its sources agree on rate and slot layout.
            std::vector<TapeMob>& tapes = mTapeMobs[source.GetTapeName()];
            // Rate, picture and channel count must all match. Two sources from one tape, one with
            // picture and two channels and one with four channels alone, get a tape mob each under
            // the same name.
            auto same = std::find_if(tapes.begin(), tapes.end(), [&](const TapeMob& t) {
                return t.editRate == TapeRate(source) && t.video == source.HasVideo() && t.channels == channels;
            });
            if (same == tapes.end()) {
                MobID id;
                Check(WriteTapeSourceMob(id, source, plan));
                tapes.push_back(TapeMob{id, TapeRate(source), source.HasVideo(), channels});
                mTapeMobIDs.emplace(source.GetTapeName(), id);
                // Adding to the vector may have moved its elements, so the iterator is taken anew
                // before its id is read.
                same = tapes.end() - 1;
            }
            plan.hasBottom = true;
            plan.bottom = same->id;
        }
        const auto& paths = source.GetChannelPaths();
        // Eight channels in four files give two per file. Without a path list the divisor is 1,
        // and the result is at least 1 even when there are no channels.
        uint32_t perFile = std::max<uint32_t>(1, channels / std::max<uint32_t>(1, uint32_t(paths.size())));
        plan.channelsPerFile = perFile;
        if (source.GetTapeName().empty() && !source.GetMediaPath().empty()) {
            // One import mob per file, each with its own locator: the footage's file with its picture
            // and the channels it holds, and one for each other file the channels come from.
            std::vector<uint32_t> inMain;
            std::map<UTF16String, std::vector<uint32_t>> byFile;
            std::vector<UTF16String> order;
            for (uint32_t c = 1; c <= channels; ++c) {
                const UTF16String& file = ChannelFile(source, c, perFile);
                // A channel without a file of its own is counted as part of the main file.
                if (file == source.GetMediaPath() || file.empty()) {
                    inMain.push_back(c);
                    continue;
                }
                auto& list = byFile[file];
                // The map sorts by file name; order keeps the files as the channels first name
                // them, and the import mobs are written in that sequence.
                if (list.empty())
                    order.push_back(file);
                list.push_back(c);
            }
            if (byFile.empty()) {
                inMain.clear();
                for (uint32_t c = 1; c <= channels; ++c)
                    inMain.push_back(c);
            }
            Check(WriteImportSourceMob(plan.bottom, source, source.GetMediaPath(), source.HasVideo(), inMain));
            plan.hasBottom = true;
            // Slots are numbered by position in the mob, not by channel, so channels that are out
            // of step are noted. If the main file has a picture and channels 3 and 4, the picture
            // takes slot 1, channel 3 slot 2 and channel 4 slot 3.
            for (uint32_t i = 0; i < inMain.size(); ++i)
                if (inMain[i] != i + 1)
                    plan.channelBottoms[inMain[i]] = {plan.bottom, i + 1 + (source.HasVideo() ? 1 : 0)};
            for (const UTF16String& file : order) {
                MobID id;
                const auto& list = byFile[file];
                Check(WriteImportSourceMob(id, source, file, false, list));
                // These mobs have no picture, so numbering starts with the first channel: a file
                // with channels 3 and 4 has them in slots 1 and 2.
                for (uint32_t i = 0; i < list.size(); ++i)
                    plan.channelBottoms[list[i]] = {id, i + 1};
            }
        }
        // A picture takes the first slot of a bottom mob, so with video channel c normally sits in
        // slot c + 1.
        plan.bottomAudioOffset = source.HasVideo() ? 1 : 0;
        const MobID* bottom = plan.hasBottom ? &plan.bottom : nullptr;

        // The order matters: WriteMasterMob looks for the picture at index 0 and the channels
        // behind it.
        std::vector<MobID> ids;
        if (source.HasVideo())
            Check(WriteFileSourceMob(FileKind::kPicture, ids, source, bottom, 0, 1, plan));
        if (source.HasAudio()) {
            bool mxf = Media().IsMXFFile(source.GetMediaPath());
            for (uint32_t c = 1; c <= channels; ++c) {
                UTF16String extension = LowerExtension(source.GetMediaPath());
                // The channels of an MXF source may come from separate files, and each channel's
                // kind follows its own file. Channel 2 looks at paths[1].
                if (mxf && c - 1 < paths.size() && paths[c - 1] != source.GetMediaPath() &&
                    KSL::PathUtils::IsValidPath(paths[c - 1]))
                    extension = LowerExtension(paths[c - 1]);
                Check(WriteFileSourceMob(AudioKind(extension), ids, source, bottom, c, perFile, plan));
            }
        }
        Check(WriteMasterMob(ids, source, plan));
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Describes a tape, which has no essence in the file: each slot is a sequence with one filler of
// nominal length. The new id is handed out at once, but the mob joins the header only when all its
// slots are in place.
int32_t Exporter::WriteTapeSourceMob(MobID& out, const Source& source, const SourcePlan&)
{
    Ptr<IAAFSourceMob> mob = Create<IAAFSourceMob>(mDictionary, kAAFClassID_SourceMob);
    aafMobID_t id;
    Check(mob->GetMobID(&id));
    out = ToModel(id);
    Check(mob->SetName(source.GetTapeName().c_str()));
    Ptr<IAAFTapeDescriptor> tape = Create<IAAFTapeDescriptor>(mDictionary, kAAFClassID_TapeDescriptor);
    Check(mob->SetEssenceDescriptor(Need<IAAFEssenceDescriptor>(tape).get()));

    Rational rate = TapeRate(source);
    int64_t length = source.HasPulldown() ? kTapeLengthPulldown : kTapeLength;
    // The nominal lengths are counted in project frames, so a source at an audio rate needs the
    // same duration in its own units.
    if (IsAudioRate(rate))
        length = ConvertUnits(length, mFrameRateRational, rate);
    Ptr<IAAFMob> asMob = Need<IAAFMob>(mob);
    uint32_t counter = 1;
    auto appendFillerSlot = [&](const UTF16String& kind, const UTF16String& name, uint32_t physical) {
        Ptr<IAAFSequence> sequence = Create<IAAFSequence>(mDictionary, kAAFClassID_Sequence);
        Check(sequence->Initialize(DataDef(kind, false)));
        Check(AppendFiller(sequence.get(), length, kind));
        (void)AppendTimelineSlot(asMob.get(), rate, Need<IAAFSegment>(sequence).get(), counter, name, physical,
                                 kInvalidTicks, kInvalidTicks);
    };
    if (source.HasVideo())
        appendFillerSlot(kPicture, u"V1", 1);
    if (source.HasAudio())
        for (uint32_t c = 1; c <= source.GetChannelCount(); ++c)
            appendFillerSlot(kSound, u"A" + Decimal(c), c);
    // A tape's timecode starts at 0, so a position on the tape is also its frame count.
    Check(WriteTimecodeSlot(asMob.get(), counter, rate, source.IsDropFrame(), length, u"TC1", 0));
    Check(mHeader->AddMob(asMob.get()));
    return 0;
}

// Writes the bottom mob for one media file, with a slot for the picture if asked and one for each
// listed channel, in list order. WriteSource relies on that order when it works out slot numbers.
int32_t Exporter::WriteImportSourceMob(MobID& out, const Source& source, const UTF16String& path, bool video,
                                       const std::vector<uint32_t>& channels)
{
    Ptr<IAAFSourceMob> mob = Create<IAAFSourceMob>(mDictionary, kAAFClassID_SourceMob);
    aafMobID_t id;
    Check(mob->GetMobID(&id));
    out = ToModel(id);
    Check(mob->SetName((u"Import" + source.GetName()).c_str()));
    Ptr<IAAFImportDescriptor> import = Create<IAAFImportDescriptor>(mDictionary, kAAFClassID_ImportDescriptor);
    Ptr<IAAFEssenceDescriptor> descriptor = Need<IAAFEssenceDescriptor>(import);
    Check(mob->SetEssenceDescriptor(descriptor.get()));

    Ptr<IAAFMob> asMob = Need<IAAFMob>(mob);
    uint32_t counter = 1;
    // AppendSourceSlot records an id per slot. They are of no use here, since the caller gets the
    // mob's id through out.
    std::vector<MobID> discarded;
    if (video)
        Check(AppendSourceSlot(true, discarded, source, nullptr, 1, asMob.get(), counter, 1));
    if (source.HasAudio())
        for (uint32_t c : channels)
            Check(AppendSourceSlot(false, discarded, source, nullptr, c, asMob.get(), counter, c));
    // The timecode covers the source's length at its own rate.
    Rational rate = source.HasPulldown() ? Rational{30000, 1001} : mFrameRateRational;
    // 480000 units at 48000 Hz become 250 when the project runs at 25.
    int64_t length = ConvertUnits(source.GetLength(), source.GetFrameRate(), rate);
    Check(WriteTimecodeSlot(asMob.get(), counter, rate, source.IsDropFrame(), length, u"TC1", 0));
    Ptr<IAAFNetworkLocator> locator = Create<IAAFNetworkLocator>(mDictionary, kAAFClassID_NetworkLocator);
    Check(locator->SetPath(path.c_str()));
    Check(descriptor->AppendLocator(Need<IAAFLocator>(locator).get()));
    Check(mHeader->AddMob(asMob.get()));
    return 0;
}

// ids must hold the file mobs with the picture first, if there is one, and then the channels in
// order. The maps filled at the end are keyed by the source's id text and record the mob id, the
// presence of video and the sample rate.
int32_t Exporter::WriteMasterMob(std::vector<MobID>& ids, Source& source, SourcePlan& plan)
{
    try {
        Ptr<IAAFMasterMob> master = Create<IAAFMasterMob>(mDictionary, kAAFClassID_MasterMob);
        Ptr<IAAFMob> mob = Need<IAAFMob>(master);
        Check(mob->SetName(source.GetName().c_str()));

        // The footage's own id unless the MXF file gives one; an id already in the file is not taken
        // twice.
        bool fromFile = false;
        if (Media().IsMXFFile(source.GetMediaPath()))
            fromFile = GetMediaMobID(mob.get(), source, 0, true);
        if (!fromFile && !IsNullMobID(source.GetMasterMobID())) {
            Ptr<IAAFMob> existing;
            // A failed look-up means that the id is still free. If it is taken, the mob keeps the
            // id it was created with.
            if (mHeader->LookupMob(ToLayer(source.GetMasterMobID()), &existing) < 0)
                (void)mob->SetMobID(ToLayer(source.GetMasterMobID()));
        }

        uint32_t counter = 1;
        uint32_t video = source.HasVideo() ? 1 : 0;
        if (source.HasVideo())
            (void)AppendMasterMobSlot(ids, source, mob.get(), kPicture, counter, 1, 0);
        // The last argument is the channel's index in ids: with video, channel 2 is at index 2;
        // without, at index 1.
        if (source.HasAudio())
            for (uint32_t c = 1; c <= source.GetChannelCount(); ++c)
                (void)AppendMasterMobSlot(ids, source, mob.get(), kSound, counter, c, c - 1 + video);
        uint32_t nextFree = counter;
        // The timecode gets slot id 0 from a counter of its own, so it does not use up one of the
        // media slots' numbers. With a picture and two channels nextFree is 4.
        uint32_t timecodeCounter = 0;
        Check(WriteTimecodeSlot(mob.get(), timecodeCounter, source.GetFrameRate(), source.IsDropFrame(),
                                source.GetLength(), u"TC1", int32_t(source.GetTimecodeStart())));
        // The embedded essence's slot comes after the others, with the next free id.
        if (plan.embed.embed)
            (void)EmbedAudioEssence(mob.get(), source, plan.embed, nextFree);

        Check(mHeader->AddMob(mob.get()));
        aafMobID_t id;
        Check(mob->GetMobID(&id));
        // The id is read back from the mob because it may be the created one, the footage's or the
        // media file's.
        mMobIDs[source.GetIDText()] = ToModel(id);
        mHasVideo[source.GetIDText()] = source.HasVideo();
        // Only a usable rate is recorded; a source with a zero or negative term gets no entry.
        if (source.HasAudio() && source.GetSampleRate().numerator > 0 && source.GetSampleRate().denominator > 0)
            mSampleRates[source.GetIDText()] = source.GetSampleRate();
        return 0;
    } catch (int32_t r) {
        return r;
    }
}

// Appends a slot whose clip covers the source's whole length in the file mob at ids[target]. Both
// counter and channel are needed: the first gives the slot id and the name, the second the
// physical track number.
int32_t Exporter::AppendMasterMobSlot(const std::vector<MobID>& ids, const Source& source, IAAFMob* mob,
                                      const UTF16String& kind, uint32_t& counter, uint32_t channel, size_t target)
{
    try {
        bool picture = IsPictureText(kind);
        // A file mob that is absent from the list gives an error code here instead of a read past
        // the end.
        if (target >= ids.size())
            return AAFRESULT_BADINDEX;
        aafSourceRef_t ref;
        ref.sourceID = ToLayer(ids[target]);
        ref.sourceSlotID = 1;
        ref.startTime = 0;
        Ptr<IAAFSourceClip> clip = Create<IAAFSourceClip>(mDictionary, kAAFClassID_SourceClip);
        Check(clip->Initialize(DataDef(kind, false), source.GetLength(), ref));

        int64_t markIn = kInvalidTicks, markOut = kInvalidTicks;
        // Only footage has in and out points; slots of other sources stay without marks.
        if (const auto* footage = dynamic_cast<const TessAAF::Footage*>(&source)) {
            kvomediatypes::TickTime videoIn, audioIn, videoOut, audioOut;
            footage->GetInPoints(videoIn, audioIn);
            footage->GetOutPoints(videoOut, audioOut);
            int64_t in = (picture ? videoIn : audioIn).GetTicks();
            int64_t out = (picture ? videoOut : audioOut).GetTicks();
            int64_t clipIn = footage->GetClipIn().GetTicks();
            // Marks count from the start of the clip: an in point of 1500 ticks with a clip start
            // of 1000 leaves 500, which is then converted to the slot's edit rate. Without a clip
            // start the point is used as it is.
            auto toUnits = [&](int64_t point) {
                if (clipIn != kInvalidTicks)
                    point -= clipIn;
                return TicksToEditUnits(point, source.GetFrameRate());
            };
            if (in != kInvalidTicks)
                markIn = toUnits(in);
            if (out != kInvalidTicks)
                markOut = toUnits(out);
        }
        // The number is the slot id, not the channel: beside a picture in slot 1, channel 1 is
        // named A2 and has physical track 1.
        UTF16String name = UTF16String(picture ? u"V" : u"A") + Decimal(counter);
        return AppendTimelineSlot(mob, source.GetFrameRate(), Need<IAAFSegment>(clip).get(), counter, name,
                                  picture ? 1 : channel, markIn, markOut);
    } catch (int32_t r) {
        return r;
    }
}

} // namespace AAF
