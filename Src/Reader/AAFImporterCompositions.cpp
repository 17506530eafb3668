// The two composition passes: clip compositions as media, then every other composition mob as
// a composition with tracks, timecode and markers.
#include <algorithm>

#include "Core/ConversionLog.h"
#include "Model/AAFComposition.h"
#include "Reader/AAFImporter.h"
#include "Reader/AAFImporterState.h"
#include "Model/AAFMarker.h"
#include "Model/AAFSource.h"
#include "Model/AAFTrack.h"
#include "Model/MobIDFactory.h"
#include "Model/ScopeStack.h"
#include "Model/TessAAFFootage.h"
#include "Model/TimeConversion.h"

namespace AAF {

using namespace aafstore;
using detail::As;
using detail::Check;
using detail::Query;
using detail::Required;
using detail::ToModel;
using kvocore::UTF16String;
using kvomediatypes::kTime_Invalid;
using kvomediatypes::TickTime;

namespace {

// Turns composition mobs into model objects in two passes over one enumerator, both driven by
// ReadCompositions. The first pass takes project rates from timecode slots and sends subclip and
// adjusted-clip mobs to ReadClipComposition, which copies matching sources as footages and records
// them in mClipCompositions. The second pass gives each mob to ReadCompositionMob, which skips
// those clip compositions and builds tracks, timecode and markers for the rest. The order matters,
// because recognising a clip composition relies on that record and on the master mobs of the
// sources read so far. A mob that throws is logged and skipped, and the pass goes on.
UTF16String MetaName(IAAFMetaDefinition* def)
{
    return detail::ReadText([&](aafUInt32* n) { return def->GetNameBufLen(n); },
                            [&](aafCharacter* b, aafUInt32 n) { return def->GetName(b, n); });
}

// Besides returning the category, this leaves the type definition in the caller's pointer, so the
// caller can query it for the matching interface without fetching it again. A failing call throws
// instead of returning the unknown category.
eAAFTypeCategory_t CategoryOf(IAAFPropertyValue* value, Ptr<IAAFTypeDef>& type)
{
    Check(value->GetType(&type));
    eAAFTypeCategory_t cat = kAAFTypeCatUnknown;
    Check(Required(type, "type definition")->GetTypeCategory(&cat));
    return cat;
}

// The text of a string value whose elements are characters.
bool ReadStringValue(IAAFPropertyValue* value, UTF16String& text)
{
    Ptr<IAAFTypeDef> type;
    if (CategoryOf(value, type) != kAAFTypeCatString)
        return false;
    Ptr<IAAFTypeDefString> str = As<IAAFTypeDefString>(type);
    if (!str)
        return false;
    Ptr<IAAFTypeDef> element;
    Check(str->GetType(&element));
    eAAFTypeCategory_t ecat = kAAFTypeCatUnknown;
    Check(Required(element, "element type")->GetTypeCategory(&ecat));
    // A string type may have elements that are not characters. Those are refused here, because the
    // buffer below is read as UTF-16 text.
    if (ecat != kAAFTypeCatCharacter)
        return false;
    aafUInt32 count = 0;
    Check(str->GetCount(value, &count));
    // One element more than the count, all zero, so the text is terminated even when the stored
    // string has no terminator of its own. An empty string still gets a one-element buffer.
    std::vector<char16_t> buf(size_t(count) + 1, u'\0');
    // The size is given in bytes, two for each UTF-16 unit: 5 characters ask for 10 bytes into a
    // buffer of 12.
    Check(str->GetElements(value, reinterpret_cast<aafMemPtr_t>(buf.data()), count * 2));
    text = UTF16String(buf.data());
    return true;
}

bool IsTimecodeSegment(IAAFSegment* segment, aafTimecode_t& tc)
{
    Ptr<IAAFTimecode> timecode = As<IAAFTimecode>(segment);
    if (!timecode)
        return false;
    Check(timecode->GetTimecode(&tc));
    return true;
}

} // namespace

// Clip compositions are also composition mobs in the file, so they are ruled out first. The answer
// for a given mob can change as sources are read, since IsClipComposition depends on them.
bool Importer::IsCompositionMob(IAAFMob* mob)
{
    return !IsClipComposition(mob) && static_cast<bool>(As<IAAFCompositionMob>(mob));
}

// Three tests in turn: already recorded by ReadClipComposition, shaped or marked as a subclip, or
// marked as an adjusted clip. The record is asked first, so a mob read as media in the first pass
// keeps that answer in the second whatever its slots look like.
bool Importer::IsClipComposition(IAAFMob* mob)
{
    if (!As<IAAFCompositionMob>(mob))
        return false; // master and source mobs are media themselves
    aafMobID_t id;
    if (mob->GetMobID(&id) >= 0 && mClipCompositions.count(ToModel(id)))
        return true;
    // Needed for the call only. The start is dropped here, and ReadCompositions runs the same test
    // again when it wants the value.
    int64_t start = 0;
    return IsSubclipComposition(mob, start) || IsAdjustedClipComposition(mob);
}

// The usage code decides at once. Without it the slots must fit the grouped-media shape, and one
// unfitting slot gives false. The start can be overwritten even when the answer is false, so a
// caller must not rely on it then.
bool Importer::IsSubclipComposition(IAAFMob* mob, int64_t& start)
{
    try {
        aafUID_t usage;
        if (mob->GetUsageCode(&usage) >= 0 && usage == ids::kUsageSubClip) {
            // The inner try keeps the two questions apart: a begin property that is absent or
            // cannot be read leaves the caller's start as it was, but the mob still counts as a
            // subclip.
            try {
                Ptr<IAAFClassDef> classDef;
                Check(mDictionary->LookupClassDef(ids::kClassCompositionMob, &classDef));
                Ptr<IAAFPropertyDef> propDef;
                Check(Required(classDef, "class definition")->LookupPropertyDef(ids::kSubclipBegin, &propDef));
                Ptr<IAAFTypeDef> type;
                Check(mDictionary->LookupTypeDef(ids::kTypeInt64, &type));
                Ptr<IAAFTypeDefInt> intType = Query<IAAFTypeDefInt>(type);
                aafBoolean_t present = kAAFFalse;
                Check(mob->IsPropertyPresent(propDef.get(), &present));
                if (present) {
                    Ptr<IAAFPropertyValue> value;
                    Check(mob->GetPropertyValue(propDef.get(), &value));
                    int64_t v = 0;
                    Check(intType->GetInteger(value.get(), &v, 8));
                    start = v;
                }
            } catch (int32_t) {
            }
            return true;
        }
        // Grouped media: every timeline slot holds one source clip of a master mob read.
        Ptr<IEnumAAFMobSlots> slots;
        Check(mob->GetSlots(&slots));
        Ptr<IAAFMobSlot> slot;
        while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
            // Event slots hold no media, so they neither support nor spoil the match. A mob with
            // no other slots therefore passes the loop and returns true.
            if (As<IAAFEventMobSlot>(slot))
                continue;
            if (!As<IAAFTimelineMobSlot>(slot))
                return false;
            Ptr<IAAFSegment> segment;
            Check(slot->GetSegment(&segment));
            Ptr<IAAFSourceClip> clip = As<IAAFSourceClip>(segment);
            if (!clip)
                return false;
            aafSourceRef_t ref;
            Check(clip->GetSourceReference(&ref));
            // Each timeline slot overwrites the start, so the last one read supplies it. It counts
            // in edit units; ReadClipComposition converts it to ticks.
            start = ref.startTime;
            if (!KnownMasterMob(ToModel(ref.sourceID)))
                return false;
        }
        return true;
    } catch (int32_t) {
        return false;
    }
}

bool Importer::KnownMasterMob(const MobID& id)
{
    // The owned sources only grow during the passes: the set follows their count.
    if (mWalk->knownMastersCount != mSources.size()) {
        // Picks up where the last call stopped: with 40 sources known and 42 owned, just indexes
        // 40 and 41 are inserted. A source must therefore have its master mob ID before it joins
        // mSources, as a later change would not be seen here.
        for (size_t i = mWalk->knownMastersCount; i < mSources.size(); ++i)
            mWalk->knownMasters.insert(mSources[i]->GetMasterMobID());
        mWalk->knownMastersCount = mSources.size();
    }
    return mWalk->knownMasters.count(id) != 0;
}

// A mob whose usage code cannot be read is simply not an adjusted clip; nothing is thrown.
bool Importer::IsAdjustedClipComposition(IAAFMob* mob)
{
    aafUID_t usage;
    return mob->GetUsageCode(&usage) >= 0 && usage == ids::kUsageAdjustedClip;
}

// Looks for the attribute list among the mob's properties and takes the _IN and _OUT tags from it.
// True means at least one of the two was found; the other argument then keeps the caller's value.
// An error part way ends the search but keeps what was already read.
bool Importer::ReadMobInOut(IAAFMob* mob, uint32_t& in, uint32_t& out)
{
    bool found = false;
    try {
        Ptr<IEnumAAFProperties> props;
        Check(mob->GetProperties(&props));
        Ptr<IAAFProperty> prop;
        Ptr<IAAFProperty> list;
        while (Required(props, "property enumerator")->NextOne(&prop) >= 0) {
            Ptr<IAAFPropertyDef> def;
            Check(prop->GetDefinition(&def));
            if (MetaName(Required(def, "property definition")) == u"MobAttributeList") {
                list = prop;
                break;
            }
        }
        if (!list)
            return false;
        Ptr<IAAFPropertyValue> value;
        Check(list->GetValue(&value));
        Ptr<IAAFTypeDef> type;
        if (CategoryOf(Required(value, "value"), type) != kAAFTypeCatVariableArray)
            return false;
        Ptr<IAAFTypeDefVariableArray> array = Query<IAAFTypeDefVariableArray>(type);
        Ptr<IEnumAAFPropertyValues> elements;
        Check(array->GetElements(value.get(), &elements));
        Ptr<IAAFPropertyValue> element;
        while (Required(elements, "element enumerator")->NextOne(&element) >= 0) {
            Ptr<IAAFTypeDef> etype;
            // Each attribute is an object held by strong reference. An element of another kind is
            // passed over without ending the search.
            if (CategoryOf(element.get(), etype) != kAAFTypeCatStrongObjRef)
                continue;
            Ptr<IAAFTypeDefObjectRef> ref = Query<IAAFTypeDefObjectRef>(etype);
            Ptr<IUnknown> unknown;
            Check(ref->GetObject(element.get(), IID_IAAFObject, &unknown));
            Ptr<IAAFObject> object = As<IAAFObject>(unknown);
            if (!object)
                continue;
            Ptr<IEnumAAFProperties> tagProps;
            Check(object->GetProperties(&tagProps));
            Ptr<IAAFProperty> nameProp;
            // A tag is read by position: its first property is taken as the name and its second as
            // the value. The same enumerator serves both steps, so no other NextOne call may come
            // between them.
            if (Required(tagProps, "property enumerator")->NextOne(&nameProp) < 0)
                continue;
            Ptr<IAAFPropertyValue> nameValue;
            Check(nameProp->GetValue(&nameValue));
            UTF16String name;
            if (!ReadStringValue(Required(nameValue, "value"), name))
                continue;
            if (name != u"_IN" && name != u"_OUT")
                continue;
            Ptr<IAAFProperty> valueProp;
            if (tagProps->NextOne(&valueProp) < 0)
                continue;
            bool ok = false;
            uint32_t v = ReadIntegerAttribute(valueProp.get(), ok);
            // Without this test an unreadable value would be stored as 0 and look like a real mark
            // at the start.
            if (!ok)
                continue;
            (name == u"_IN" ? in : out) = v;
            // The loop runs on after a match, since the other tag may follow. If a tag occurs
            // twice, the later one replaces the earlier.
            found = true;
        }
    } catch (int32_t) {
    }
    return found;
}

// The flag is what separates a stored 0 from a failure, as both return 0. The value is wrapped in
// an indirect type, so the actual value and its own type must be unpacked before the integer can
// be read.
uint32_t Importer::ReadIntegerAttribute(IAAFProperty* property, bool& found)
{
    found = false;
    try {
        Ptr<IAAFPropertyDef> def;
        Check(property->GetDefinition(&def));
        Ptr<IAAFPropertyValue> value;
        Check(property->GetValue(&value));
        Ptr<IAAFTypeDef> type;
        if (CategoryOf(Required(value, "value"), type) != kAAFTypeCatIndirect)
            return 0;
        Ptr<IAAFTypeDefIndirect> indirect = Query<IAAFTypeDefIndirect>(type);
        Ptr<IAAFPropertyValue> actual;
        Check(indirect->GetActualValue(value.get(), &actual));
        Ptr<IAAFTypeDef> actualType;
        if (CategoryOf(Required(actual, "value"), actualType) != kAAFTypeCatInt)
            return 0;
        Ptr<IAAFTypeDefInt> intType = Query<IAAFTypeDefInt>(actualType);
        int64_t v = 0;
        Check(intType->GetInteger(actual.get(), &v, 8));
        found = true;
        // Keeps the low 32 bits. A stored -5 comes back as 4294967291, and ReadCompositions casts
        // it to a signed 32-bit number, which gives -5 again.
        return static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu);
    } catch (int32_t) {
        return 0;
    }
}

// Walks the slots twice: first for stream kinds and marks, then for the source clip and length.
// Each owned source with the referenced master mob ID is then copied as a footage under the
// composition's own ID and name. The start counts edit units and is converted at each source's
// frame rate.
void Importer::ReadClipComposition(IAAFMob* mob, const MobID& id, int64_t start)
{
    UTF16String name;
    GetMobName(mob, name);
    bool hasVideo = false;
    int32_t audioChannels = 0;
    // The invalid time stands for "no marks". If no slot supplies a pair, in and out stay equal,
    // and the range test further down then sets no marks.
    TickTime videoIn = kTime_Invalid, videoOut = kTime_Invalid, audioIn = kTime_Invalid, audioOut = kTime_Invalid;
    bool videoMarks = false, audioMarks = false;

    Ptr<IEnumAAFMobSlots> slots;
    Check(mob->GetSlots(&slots));
    Required(slots, "slot enumerator");
    Ptr<IAAFMobSlot> slot;
    while (slots->NextOne(&slot) >= 0) {
        Ptr<IAAFTimelineMobSlot> timeline = As<IAAFTimelineMobSlot>(slot);
        if (!timeline)
            continue;
        Ptr<IAAFSegment> segment;
        Check(slot->GetSegment(&segment));
        DataKind kind = RequireDataKind(Required(segment, "segment"));
        aafRational_t rate;
        Check(timeline->GetEditRate(&rate));
        // Every sound slot counts as one channel. The count is taken before the marks are read, so
        // a slot without marks still adds its channel.
        if (kind.picture)
            hasVideo = true;
        else if (kind.sound)
            ++audioChannels;
        aafPosition_t markIn = 0, markOut = 0;
        // Marks are used as a pair; a slot with just one of them is treated as having none.
        if (timeline->GetMarkIn(&markIn) < 0 || timeline->GetMarkOut(&markOut) < 0)
            continue;
        // Each slot's marks count in that slot's own edit units. Converting them here lets marks
        // from slots of different rates be compared in ticks later.
        TickTime in(UnitsToTicks(markIn, ToModel(rate))), out(UnitsToTicks(markOut, ToModel(rate)));
        // The first picture slot with a pair wins, and the flag keeps later ones from replacing
        // it. The branch below does the same for slots that are not picture.
        if (kind.picture && !videoMarks) {
            videoIn = in;
            videoOut = out;
            videoMarks = true;
        } else if (!kind.picture && !audioMarks) {
            audioIn = in;
            audioOut = out;
            audioMarks = true;
        }
    }

    // The first walk ran the enumerator to its end, so without the reset the second loop would see
    // no slots.
    Check(slots->Reset());
    aafLength_t lastLength = 0;
    bool haveClip = false, multiSource = false;
    aafMobID_t previous{}, last{};
    const aafMobID_t null{};
    while (slots->NextOne(&slot) >= 0) {
        if (!As<IAAFTimelineMobSlot>(slot))
            continue;
        Ptr<IAAFSegment> segment;
        Check(slot->GetSegment(&segment));
        // Taken before the search for a source clip, so the last timeline slot sets the length
        // even if no source clip is found in it.
        lastLength = detail::ComponentLength(Required(segment, "segment"));
        Ptr<IAAFSourceClip> clip;
        if (FindSourceClip(segment.get(), &clip, nullptr) < 0 || !clip)
            continue;
        aafSourceRef_t ref;
        Check(clip->GetSourceReference(&ref));
        // Each reference is compared with the one before it. Slots pointing at A, A, B set the
        // flag at the third, while a null ID followed by B does not.
        if (haveClip && !(previous == null) && !(ref.sourceID == previous))
            multiSource = true;
        previous = last = ref.sourceID;
        haveClip = true;
    }
    if (multiSource)
        TessAAF::AppendToConversionLog(TessAAF::Msg::AudioCannotLoadMultiSourceClip, name);

    std::vector<Source*> footages;
    if (haveClip) {
        MobID target = ToModel(last);
        std::vector<Source*> copy = mSources;
        for (Source* source : copy) {
            if (!(source->GetMasterMobID() == target))
                continue;
            TessAAF::Footage* footage;
            // A Footage is copied whole. Any other source has just its Source part assigned into a
            // new Footage, which leaves the Footage fields at their defaults.
            if (auto* f = dynamic_cast<TessAAF::Footage*>(source)) {
                footage = new TessAAF::Footage(*f);
            } else {
                footage = new TessAAF::Footage();
                static_cast<Source&>(*footage) = *source;
            }
            Rational rate = source->GetFrameRate();
            // With a start of 50, a length of 100 and a rate of 25, the clip runs from 2 seconds
            // to 6 seconds, held in ticks. The end is converted from the sum, not added as a
            // separately converted length, so rounding cannot build up.
            footage->SetClipIn(TickTime(UnitsToTicks(start, rate)));
            footage->SetClipOut(TickTime(UnitsToTicks(start + lastLength, rate)));
            // A source with picture takes the video marks even if it also has sound; the audio
            // marks serve sources without picture.
            TickTime in = source->HasVideo() ? videoIn : audioIn;
            TickTime out = source->HasVideo() ? videoOut : audioOut;
            // Drops empty and reversed ranges, including the pair where both times are invalid and
            // the pair where both are 0.
            if (out > in) {
                // Marks are stored relative to the clip's in point: a mark at 3 seconds in a clip
                // that starts at 2 seconds becomes 1 second.
                TickTime clipIn = footage->GetClipIn();
                bool unset = clipIn == kTime_Invalid;
                if (in != kTime_Invalid)
                    footage->SetMarkIn(unset ? in : in - clipIn);
                if (out != kTime_Invalid)
                    footage->SetMarkOut(unset ? out : out - clipIn);
            }
            // From here on the copy stands for the composition mob, not for the master mob it was
            // copied from. The ID must be set before AddSources, because KnownMasterMob reads it
            // once.
            footage->SetMasterMobID(id);
            footage->SetName(name);
            footage->SetIDText(NextSerialText());
            // A clip with one source gets a new source mob ID of its own. With several sources the
            // copy cannot describe all the streams, so its picture and sound settings are taken
            // from the slots counted above; three sound slots give channels 0, 1 and 2.
            if (!multiSource) {
                footage->AddSourceMobID(::NewMobID());
            } else {
                footage->AddSourceMobID(MobID{});
                footage->SetHasVideo(hasVideo);
                if (audioChannels < 1) {
                    footage->SetHasAudio(false);
                    footage->SetChannelCount(0);
                    footage->SetChannelIDs({});
                } else {
                    footage->SetHasAudio(true);
                    footage->SetChannelCount(static_cast<uint32_t>(audioChannels));
                    std::vector<uint32_t> channelIDs;
                    for (int32_t c = 0; c < audioChannels; ++c)
                        channelIDs.push_back(static_cast<uint32_t>(c));
                    footage->SetChannelIDs(channelIDs);
                }
            }
            footages.push_back(footage);
            // Keyed by the composition, so with several footages the count of the last one stays.
            mChannelCounts[id] = footage->GetChannelCount();
        }
    }
    // Creating the entry is what makes IsClipComposition recognise this mob in the second pass,
    // even if no footage was made. Clearing it first avoids duplicates when an ID is read twice.
    // The order of the list matters, as ResolveChannelSource may index it by slot number.
    std::vector<TessAAF::Footage*>& entry = mClipCompositions[id];
    entry.clear();
    for (Source* s : footages)
        entry.push_back(static_cast<TessAAF::Footage*>(s));
    // A clip composition without media keeps its entry but hands nothing over.
    if (!footages.empty())
        AddSources(footages);
}

// Returns an error only if the file is not open, the mobs cannot be enumerated or the enumerator
// cannot be reset. Failures inside one mob are turned into warnings and do not change the result.
int32_t Importer::ReadCompositions()
{
    if (!mHeader)
        return kResultFileNotOpen;
    Ptr<IEnumAAFMobs> mobs;
    try {
        mobs = detail::MobsOfKind(mHeader.get(), kAAFCompMob);
    } catch (int32_t e) {
        return e;
    }

    // Runs outside the try blocks below so the warning can name the mob that failed. It must not
    // throw itself, so an unreadable ID or name is left empty.
    auto identify = [](IAAFMob* mob, MobID& id, UTF16String& name) {
        aafMobID_t mid{};
        if (mob->GetMobID(&mid) >= 0)
            id = ToModel(mid);
        try {
            GetMobName(mob, name);
        } catch (int32_t) {
        }
    };

    // Pass 1: the project rate from the timecode slots, and the clip compositions.
    Ptr<IAAFMob> mob;
    while (mobs->NextOne(&mob) >= 0) {
        MobID id{};
        UTF16String name;
        identify(mob.get(), id, name);
        try {
            // Clip compositions take no part in setting the project rates.
            if (IsCompositionMob(mob.get())) {
                Ptr<IEnumAAFMobSlots> slots;
                Check(mob->GetSlots(&slots));
                Ptr<IAAFMobSlot> slot;
                while (Required(slots, "slot enumerator")->NextOne(&slot) >= 0) {
                    Ptr<IAAFTimelineMobSlot> timeline = As<IAAFTimelineMobSlot>(slot);
                    if (!timeline)
                        continue;
                    Ptr<IAAFSegment> segment;
                    Check(slot->GetSegment(&segment));
                    if (!ReadDataKind(segment.get()).timecode)
                        continue;
                    aafRational_t rate;
                    Check(timeline->GetEditRate(&rate));
                    Rational r = ToModel(rate);
                    // Snapped before it is judged, so the project gets the adjusted rate and not
                    // the raw one from the slot.
                    SnapNTSCEditRate(r);
                    if (r.denominator != 0) {
                        double d = double(r.numerator) / double(r.denominator);
                        // A timecode slot may count in samples, and such a rate must not become
                        // the frame rate. Both settings are written just once, so the first mob
                        // with a usable rate wins.
                        if (IsAudioRate(d)) {
                            if (!IsAudioSampleRateSet())
                                SetAudioSampleRate(r);
                        } else if (!IsFrameRateSet()) {
                            SetFrameRate(d);
                        }
                    }
                    // The first timecode slot decides for its mob, even if its rate has a zero
                    // denominator and nothing was set.
                    break;
                }
            }
            int64_t start = 0; // one per mob
            // Repeats the test from IsClipComposition because the start position is needed this
            // time.
            if (IsSubclipComposition(mob.get(), start)) {
                ReadClipComposition(mob.get(), id, start);
            } else if (IsAdjustedClipComposition(mob.get())) {
                uint32_t in = 0, out = 0;
                // The failed subclip test may have left a slot's start time here, and an adjusted
                // clip must begin at 0 unless its own _IN attribute says otherwise.
                start = 0;
                if (ReadMobInOut(mob.get(), in, out))
                    start = static_cast<int32_t>(in);
                ReadClipComposition(mob.get(), id, start);
            }
        } catch (int32_t e) {
            WarnCompositionMobSkipped(name, id, e);
        }
    }

    // Pass 2: every other composition mob.
    if (mobs->Reset() < 0)
        return kResultNothingFound;
    while (mobs->NextOne(&mob) >= 0) {
        MobID id{};
        UTF16String name;
        identify(mob.get(), id, name);
        try {
            ReadCompositionMob(mob.get());
        } catch (int32_t e) {
            WarnCompositionMobSkipped(name, id, e);
        }
    }
    // A mob that returned early or threw can leave its composition pointer in the walk state after
    // the composition is gone. Clearing it here keeps that pointer from outliving the pass.
    mWalk->Reset();
    return 0;
}

// Builds the composition in a unique_ptr and gives it away at the very end, so an early return or
// a throw frees it and the importer never holds half a composition.
void Importer::ReadCompositionMob(IAAFMob* mob)
{
    aafMobID_t mid;
    Check(mob->GetMobID(&mid));
    if (IsClipComposition(mob))
        return;
    // Scope references inside the slots are resolved against this stack, so the mob has to be on
    // it for as long as its slots are read. The guard takes it off on every way out, including a
    // throw.
    ScopeStackGuard guard(*mScopeStack, detail::ScopeOwner(mob));
    std::unique_ptr<Composition> composition = NewComposition();
    UTF16String name;
    GetMobName(mob, name);
    composition->SetName(name);
    composition->SetMobID(ToModel(mid));
    mWalk->Reset();
    // A borrowed pointer that the reading methods share through the walk state. It must be cleared
    // before this method gives the composition away.
    mWalk->composition = composition.get();
    bool isCompositionMob = static_cast<bool>(As<IAAFCompositionMob>(mob));
    // Markers are kept with their slot's rate because the fallback, the composition's own rate, is
    // settled only after the last slot.
    std::vector<std::pair<Marker*, Rational>> markers;
    // Counts the sound slots still covered by a clip already read. A counter of 2 after one slot
    // drops to 1, the next sound sequence is then passed over and brings it to 0, and the one
    // after that is read again.
    int32_t skip = 0;
    // The composition's rate is that of its last timecode or picture slot, else of its last
    // timeline slot; its length is the last timeline slot's, in ticks.
    bool frameRateSlotSeen = false;

    Ptr<IEnumAAFMobSlots> slots;
    Check(mob->GetSlots(&slots));
    Required(slots, "slot enumerator");
    Ptr<IAAFMobSlot> slot;
    while (slots->NextOne(&slot) >= 0) {
        if (Ptr<IAAFTimelineMobSlot> timeline = As<IAAFTimelineMobSlot>(slot)) {
            aafRational_t rate;
            Check(timeline->GetEditRate(&rate));
            Rational r = ToModel(rate);
            SnapNTSCEditRate(r);
            mSlotEditRate = ReduceRational(r);
            mWalk->slotRate = mSlotEditRate;
            Ptr<IAAFSegment> segment;
            Check(slot->GetSegment(&segment));
            Required(segment, "segment");
            aafLength_t length = 0;
            length = detail::ComponentLength(segment.get());
            DataKind kind = RequireDataKind(segment.get());
            const UTF16String& kindText = kind.picture ? kPictureKind : kSoundKind;
            if (isCompositionMob) {
                const bool frameRateSlot = kind.picture || kind.timecode;
                // With a picture slot at 24 and a sound slot at 48000, the composition keeps 24 in
                // either order: sound may set the rate first, but not once a picture or timecode
                // slot has been seen.
                if (frameRateSlot || !frameRateSlotSeen)
                    composition->SetEditRate(mSlotEditRate);
                frameRateSlotSeen = frameRateSlotSeen || frameRateSlot;
                composition->SetLength(UnitsToTicks(length, mSlotEditRate));
            }
            aafTimecode_t tc;
            Ptr<IAAFPulldown> pulldown = As<IAAFPulldown>(segment);
            Ptr<IAAFSegment> pulldownInput;
            if (pulldown)
                Check(pulldown->GetInputSegment(&pulldownInput));
            // Timecode may sit in the slot directly or under a pulldown, and either test fills the
            // same structure. If several slots carry timecode, the last one stays.
            if (IsTimecodeSegment(segment.get(), tc) || (pulldown && IsTimecodeSegment(pulldownInput.get(), tc))) {
                composition->SetTimecodeStart(tc.startFrame);
                composition->SetTimecodeFPS(tc.fps);
                composition->SetDropFrame(tc.drop == kAAFTcDrop);
            } else if (pulldown) {
                // a pulldown over anything else: nothing
            } else if (!kind.picture && !kind.sound) {
                // data, auxiliary and other slots carry no picture or sound
            } else if (Ptr<IAAFNestedScope> scope = As<IAAFNestedScope>(segment)) {
                (void)ReadNestedScope(scope.get(), *composition, kindText);
            } else if (Ptr<IAAFSequence> sequence = As<IAAFSequence>(segment)) {
                if (kind.picture) {
                    (void)ReadSequence(sequence.get(), *composition, kPictureKind, skip);
                } else {
                    // The two kinds differ on failure: an error in a sound sequence throws and
                    // drops the whole mob, while the result of a picture sequence is ignored and
                    // the track may stay partly filled.
                    if (skip == 0)
                        Check(ReadSequence(sequence.get(), *composition, kSoundKind, skip));
                    if (skip > 0)
                        --skip;
                }
            } else if (Ptr<IAAFOperationGroup> group = As<IAAFOperationGroup>(segment)) {
                // The group fills the new track, which is added whatever the result was, so inputs
                // read before a failure are kept.
                std::unique_ptr<Track> track = NewTrack();
                (void)ReadOperationGroupInputs(group.get(), *composition, kindText, *track, skip);
                AddTrackToComposition(*composition, kindText, std::move(track));
                if (!kind.picture)
                    skip = 0;
            } else if (Ptr<IAAFSourceClip> clip = As<IAAFSourceClip>(segment)) {
                DataKind own = RequireDataKind(clip.get());
                const UTF16String& clipKind = own.picture ? kPictureKind : kSoundKind;
                std::unique_ptr<Track> track = NewTrack();
                // Local counters, so a lone source clip with several channels does not make the
                // following sound slots be passed over.
                int32_t channels = 0, second = 0;
                ReadSegment(*composition, clipKind, segment.get(), length, *track, channels, second, nullptr);
                if (own.picture)
                    composition->AddVideoTrack(std::move(track));
                else if (own.sound)
                    composition->AddAudioTrack(std::move(track));
            }
        } else if (Ptr<IAAFEventMobSlot> event = As<IAAFEventMobSlot>(slot)) {
            // The rate 0/1 marks the slot's rate as unusable; the conversion at the end then falls
            // back to the composition's rate.
            aafRational_t eventRate{0, 1};
            if (event->GetEditRate(&eventRate) < 0)
                eventRate = aafRational_t{0, 1};
            Ptr<IAAFSegment> segment;
            Check(slot->GetSegment(&segment));
            // ReadCommentMarker returns 0 whether or not it added a marker, so new markers are
            // recognised by how far the list has grown.
            size_t before = composition->GetMarkers().size();
            if (Ptr<IAAFCommentMarker> marker = As<IAAFCommentMarker>(segment)) {
                (void)ReadCommentMarker(*composition, event.get(), marker.get());
            } else if (Ptr<IAAFSequence> sequence = As<IAAFSequence>(segment)) {
                Ptr<IEnumAAFComponents> components;
                Check(sequence->GetComponents(&components));
                Ptr<IAAFComponent> component;
                while (Required(components, "component enumerator")->NextOne(&component) >= 0)
                    if (Ptr<IAAFCommentMarker> m = As<IAAFCommentMarker>(component))
                        (void)ReadCommentMarker(*composition, event.get(), m.get());
            }
            for (size_t i = before; i < composition->GetMarkers().size(); ++i)
                markers.emplace_back(composition->GetMarkers()[i], ToModel(eventRate));
        }
        // Must run once for every slot, also for those that were ignored, or later scope
        // references would count from the wrong slot. For that reason the loop body has no
        // continue.
        mScopeStack->AdvanceSlot();
    }

    if (IsClipComposition(mob) || !isCompositionMob)
        return;
    // Marker positions count in their event slot's edit units (the composition's when the slot's
    // rate is unusable) and become ticks.
    for (auto& [marker, rate] : markers) {
        // A marker at 50 in a slot of 25/1 lands at 2 seconds. At 48 in a slot of 0/1 under a
        // composition at 24 it lands at 2 seconds as well.
        const Rational markerRate = rate.numerator > 0 && rate.denominator > 0 ? rate : composition->GetEditRate();
        marker->SetPosition(UnitsToTicks(marker->GetPosition(), markerRate));
    }
    // The serial text is taken after the last early return, so a mob dropped here uses none up.
    composition->SetID(NextSerialText());
    mWalk->Reset();
    AddComposition(composition.release());
}

// Ignored markers also return 0; a negative value means that a call failed. Picture and sound
// kinds, physical numbers other than 1 and empty comments are ignored.
int32_t Importer::ReadCommentMarker(Composition& composition, IAAFEventMobSlot* slot, IAAFCommentMarker* marker)
{
    try {
        DataKind kind = RequireDataKind(marker);
        if (kind.picture || kind.sound)
            return 0;
        aafUInt32 physical = 0;
        Check(slot->GetPhysicalNum(&physical));
        if (physical != 1)
            return 0;
        aafUInt32 len = 0;
        Check(marker->GetCommentBufLen(&len));
        if (len == 0)
            return 0;
        UTF16String comment = detail::ReadText([&](aafUInt32* n) { return marker->GetCommentBufLen(n); },
                                               [&](aafCharacter* b, aafUInt32 n) { return marker->GetComment(b, n); });
        // A buffer that holds just a terminator passes the length test above but still yields no
        // text.
        if (comment.empty())
            return 0;
        UTF16String name;
        GetMobSlotName(slot, name);
        aafPosition_t position = 0;
        Check(marker->GetPosition(&position));
        // The position is still in the slot's edit units here. ReadCompositionMob turns it into
        // ticks after all slots are read, so it must not be converted twice.
        composition.AddMarker(std::make_unique<Marker>(name, position, comment));
        return 0;
    } catch (int32_t e) {
        return e;
    }
}

} // namespace AAF
