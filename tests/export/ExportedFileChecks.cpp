// Kept apart from the model's headers: the layer's test helpers bring the layer's own value types.
#include "export/ExportedFileChecks.h"

#include "AAFStore/AAF.h"
#include "AAFStore/AAFPtr.h"
#include "aafstore/CfbTestHelpers.h"
#include "aafstore/StoreTestHelpers.h"

namespace ExportTest {
namespace {

using namespace aafstore;

// Doubles as a type test: the result is null when the object lacks interface T. A null input also
// gives null, so calls can be chained without a check in between.
template <class T>
Ptr<T> As(IUnknown* unknown)
{
    Ptr<T> r;
    if (unknown)
        (void)unknown->QueryInterface(T::kIID, r.outv());
    return r;
}

// Sequences found under a segment (nested scopes hold sequences of their own).
void CheckSegment(IAAFSegment* segment, const std::string& where, std::vector<std::string>& problems)
{
    // A scope has no sum of its own to compare here. Its child segments are checked one by one
    // under the same label, and recursion covers scopes inside scopes.
    if (auto scope = As<IAAFNestedScope>(segment)) {
        Ptr<IEnumAAFSegments> e;
        if (scope->GetSegments(&e) >= 0 && e) {
            Ptr<IAAFSegment> s;
            while (e->NextOne(&s) == AAFRESULT_SUCCESS)
                CheckSegment(s.get(), where, problems);
        }
        return;
    }
    auto sequence = As<IAAFSequence>(segment);
    if (!sequence)
        return;
    aafUInt32 n = 0;
    sequence->CountComponents(&n);
    int64_t sum = 0;
    bool event = false;
    // Adds up the component lengths for comparison with the length the sequence itself states. One
    // component without a readable length sets the flag and rules out the comparison for the whole
    // sequence, since the sum would then be incomplete.
    for (aafUInt32 i = 0; i < n; ++i) {
        Ptr<IAAFComponent> c;
        sequence->GetComponentAt(i, &c);
        aafLength_t length = 0;
        if (!c || c->GetLength(&length) < 0) {
            event = true; // events have no length
            continue;
        }
        // A transition overlaps the components on both sides of it, so its length is taken off.
        // Clips of 100 and 50 with a transition of 10 between them give 100 - 10 + 50 = 140.
        sum += As<IAAFTransition>(c.get()) ? -length : length;
    }
    aafLength_t total = 0;
    // The stated length is read only when there is a full sum to hold against it; an empty
    // sequence is not compared.
    if (!event && n > 0 && As<IAAFComponent>(sequence.get())->GetLength(&total) >= 0 && total != sum)
        problems.push_back(where + ": sequence length " + std::to_string(total) + ", components add up to " +
                           std::to_string(sum));
}

// Reopens the file through the layer's reading interface and follows composition mobs to slots to
// segments. Mismatches are appended, so entries already in the list stay.
void CheckSequenceLengths(const std::string& path, std::vector<std::string>& problems)
{
    Ptr<IAAFFile> file;
    const std::u16string wide = kvocore::utility::UTF8ToUTF16(path);
    if (AAFFileOpenExistingRead(wide.c_str(), 0, &file) < 0 || !file) {
        problems.push_back("the layer cannot open the file");
        return;
    }
    Ptr<IAAFHeader> header;
    if (file->GetHeader(&header) >= 0 && header) {
        aafSearchCrit_t crit;
        // Limits the enumeration to composition mobs; master and source mobs are not visited.
        crit.searchTag = kAAFByMobKind;
        crit.tags.mobKind = kAAFCompMob;
        Ptr<IEnumAAFMobs> mobs;
        if (header->GetMobs(&crit, &mobs) >= 0 && mobs) {
            Ptr<IAAFMob> mob;
            int index = 0;
            while (mobs->NextOne(&mob) == AAFRESULT_SUCCESS) {
                Ptr<IEnumAAFMobSlots> slots;
                if (mob->GetSlots(&slots) < 0 || !slots)
                    continue;
                Ptr<IAAFMobSlot> slot;
                while (slots->NextOne(&slot) == AAFRESULT_SUCCESS) {
                    Ptr<IAAFSegment> segment;
                    if (slot->GetSegment(&segment) >= 0 && segment)
                        CheckSegment(segment.get(), "composition " + std::to_string(index), problems);
                }
                ++index;
            }
        }
    }
    // Drops the header before closing, so that no object of the file is still held here. The mob
    // and slot pointers have already gone with their inner scopes.
    header = nullptr;
    (void)file->Close();
}

// Gives the mob's name as UTF-8, or an empty string when the pointer is null or the length cannot
// be read.
std::string Name(IAAFMob* mob)
{
    aafUInt32 n = 0;
    if (!mob || mob->GetNameBufLen(&n) < 0)
        return "";
    // The buffer length is in bytes and counts the terminator, while the string counts 16-bit
    // units. A name "AB" needs 6 bytes, hence 3 units.
    std::u16string s(n / 2, u'\0');
    mob->GetName(s.data(), n);
    // Rebuilding from c_str() cuts the text at the terminator, which would otherwise end up inside
    // the returned string and break comparisons.
    return kvocore::utility::UTF16ToUTF8(std::u16string(s.c_str()));
}

// Same byte-to-unit conversion and terminator handling as for mobs, because slots expose their
// name through a separate interface.
std::string Name(IAAFMobSlot* slot)
{
    aafUInt32 n = 0;
    if (!slot || slot->GetNameBufLen(&n) < 0)
        return "";
    std::u16string s(n / 2, u'\0');
    slot->GetName(s.data(), n);
    return kvocore::utility::UTF16ToUTF8(std::u16string(s.c_str()));
}

std::string KindOf(IAAFDataDef* def)
{
    aafUID_t id{};
    if (!def || def->GetAUID(&id) < 0)
        return "none";
    // Matches the first three fields of the id only; Data4 is not looked at, so ids that differ
    // just there get the same name.
    const auto is = [&](aafUInt32 d1, aafUInt16 d2, aafUInt16 d3) {
        return id.Data1 == d1 && id.Data2 == d2 && id.Data3 == d3;
    };
    if (is(0x01030202, 0x0100, 0x0000))
        return "Picture";
    if (is(0x01030202, 0x0200, 0x0000))
        return "Sound";
    if (is(0x01030201, 0x0100, 0x0000))
        return "Timecode";
    if (is(0x6F3C8CE1, 0x6CEF, 0x11D2))
        return "LegacyPicture";
    if (is(0x78E1EBE1, 0x6CEF, 0x11D2))
        return "LegacySound";
    if (is(0x01030201, 0x1000, 0x0000))
        return "DescriptiveMetadata";
    return "other";
}

// The first interface that matches decides the text, and scopes and sequences recurse into their
// parts. The header is passed along because a clip stores only the id of its source mob, which has
// to be looked up to print a name.
std::string DescribeSegment(IAAFHeader* header, IAAFSegment* segment)
{
    if (auto clip = As<IAAFSourceClip>(segment)) {
        aafSourceRef_t ref;
        clip->GetSourceReference(&ref);
        aafLength_t length = 0;
        As<IAAFComponent>(segment)->GetLength(&length);
        Ptr<IAAFMob> mob;
        const bool found = header->LookupMob(ref.sourceID, &mob) >= 0 && mob;
        return "clip(" + std::to_string(ref.startTime) + "," + std::to_string(length) + ",'" +
               (found ? Name(mob.get()) : std::string("<none>")) + "'," + std::to_string(ref.sourceSlotID) + ")";
    }
    if (auto tc = As<IAAFTimecode>(segment)) {
        aafTimecode_t t;
        tc->GetTimecode(&t);
        aafLength_t length = 0;
        As<IAAFComponent>(segment)->GetLength(&length);
        return "tc(" + std::to_string(t.startFrame) + "," + std::to_string(t.fps) + "," +
               (t.drop == kAAFTcDrop ? "drop" : "nondrop") + "," + std::to_string(length) + ")";
    }
    if (auto event = As<IAAFEvent>(segment)) {
        aafPosition_t p = 0;
        event->GetPosition(&p);
        return "marker(" + std::to_string(p) + ")";
    }
    if (auto scope = As<IAAFNestedScope>(segment)) {
        std::string out = "scope[";
        Ptr<IEnumAAFSegments> e;
        if (scope->GetSegments(&e) >= 0 && e) {
            Ptr<IAAFSegment> s;
            // Each child ends with a semicolon, so two children give "scope[a;b;]".
            while (e->NextOne(&s) == AAFRESULT_SUCCESS)
                out += DescribeSegment(header, s.get()) + ";";
        }
        return out + "]";
    }
    if (auto sequence = As<IAAFSequence>(segment)) {
        std::string out;
        aafUInt32 n = 0;
        sequence->CountComponents(&n);
        for (aafUInt32 i = 0; i < n; ++i) {
            Ptr<IAAFComponent> c;
            sequence->GetComponentAt(i, &c);
            if (i)
                out += " ";
            // A filler is a segment too, so it is excluded here; otherwise it would print as plain
            // "segment" and lose its length. Transitions are components but not segments, and
            // reach the other branch by themselves.
            if (auto s = As<IAAFSegment>(c.get()); s && !As<IAAFFiller>(c.get())) {
                out += DescribeSegment(header, s.get());
            } else {
                aafLength_t length = 0;
                c->GetLength(&length);
                out += (As<IAAFTransition>(c.get()) ? "transition(" : "filler(") + std::to_string(length) + ")";
            }
        }
        return out;
    }
    return "segment";
}

} // namespace

// Gives a readable listing for tests: the pattern line first, then one line per mob, with indented
// slot lines below compositions and masters. A file that does not open yields the single line
// "unreadable".
std::vector<std::string> DescribeAAF(const std::string& path)
{
    std::vector<std::string> lines;
    Ptr<IAAFFile> file;
    const std::u16string wide = kvocore::utility::UTF8ToUTF16(path);
    if (AAFFileOpenExistingRead(wide.c_str(), 0, &file) < 0 || !file)
        return {"unreadable"};
    Ptr<IAAFHeader> header;
    file->GetHeader(&header);
    aafUID_t pattern{};
    const bool hasPattern = header->GetOperationalPattern(&pattern) >= 0;
    // Only two fields of the pattern id are compared. A failing call gives "none", and a pattern
    // that does not match gives "other".
    lines.push_back(std::string("pattern ") +
                    (!hasPattern ? "none" : pattern.Data1 == 0x0D011201 && pattern.Data2 == 0x0100 ? "editprotocol"
                                                                                                  : "other"));
    Ptr<IEnumAAFMobs> mobs;
    if (header->GetMobs(nullptr, &mobs) >= 0 && mobs) {
        Ptr<IAAFMob> mob;
        while (mobs->NextOne(&mob) == AAFRESULT_SUCCESS) {
            const bool composition = As<IAAFCompositionMob>(mob.get()) != nullptr;
            // Whatever is neither a composition nor a master mob is labelled "source"; such mobs
            // get their heading line and no slot lines.
            const char* kind = composition ? "composition" : As<IAAFMasterMob>(mob.get()) ? "master" : "source";
            lines.push_back(std::string(kind) + " '" + Name(mob.get()) + "'");
            if (!composition && !As<IAAFMasterMob>(mob.get()))
                continue;
            Ptr<IEnumAAFMobSlots> slots;
            mob->GetSlots(&slots);
            Ptr<IAAFMobSlot> slot;
            while (slots && slots->NextOne(&slot) == AAFRESULT_SUCCESS) {
                aafSlotID_t id = 0;
                slot->GetSlotID(&id);
                Ptr<IAAFDataDef> def;
                slot->GetDataDef(&def);
                aafRational_t rate;
                // The edit rate is reached through different interfaces for timeline slots and
                // event slots.
                if (auto timeline = As<IAAFTimelineMobSlot>(slot.get()))
                    timeline->GetEditRate(&rate);
                else if (auto event = As<IAAFEventMobSlot>(slot.get()))
                    event->GetEditRate(&rate);
                Ptr<IAAFSegment> segment;
                slot->GetSegment(&segment);
                // A slot line reads like "  1 'V1' Picture 25/1: clip(0,100,'A',1)", with "-" in
                // place of a missing segment.
                lines.push_back("  " + std::to_string(id) + " '" + Name(slot.get()) + "' " + KindOf(def.get()) + " " +
                                std::to_string(rate.numerator) + "/" + std::to_string(rate.denominator) + ": " +
                                (segment ? DescribeSegment(header.get(), segment.get()) : std::string("-")));
            }
        }
    }
    header = nullptr;
    (void)file->Close();
    return lines;
}

// Runs several independent readers over one file and gathers their complaints; an empty result
// means that none of the checks that ran found anything. A store that does not open ends the run
// at once, since the later checks depend on a readable file.
std::vector<std::string> ExportedFileProblems(const std::string& path)
{
    std::vector<std::string> problems;
    std::string err;
    auto store = storetest::OpenFile(path, &err);
    if (!store)
        return {"cannot open: " + err};
    storetest::WalkStats stats = storetest::WalkAll(*store);
    // This assignment replaces the whole list, so it has to come before the checks that append.
    problems = stats.problems;
    if (stats.unresolved)
        problems.push_back(std::to_string(stats.unresolved) + " weak references do not resolve");
    for (const std::string& p : storetest::ClosureProblems(*store))
        problems.push_back("metadictionary: " + p);
    // Lets go of the store before the same path is opened again by the layer and the outside
    // tools.
    store.reset();
    CheckSequenceLengths(path, problems);
    // The outside readers are optional: where one is not available its check is skipped and no
    // problem is reported.
    if (cfbtest::HaveGsf()) {
        auto listed = cfbtest::GsfList(path);
        // rfind with position 0 tests whether the first line starts with "gsf failed"; that line
        // then becomes the problem text.
        if (listed.empty() || listed.front().rfind("gsf failed", 0) == 0)
            problems.push_back("gsf: " + (listed.empty() ? std::string("nothing listed") : listed.front()));
    }
    if (cfbtest::HaveOlefile()) {
        cfbtest::TempDir tmp;
        if (cfbtest::OlefileDumps({path}, tmp)[path].empty())
            problems.push_back("olefile read nothing");
    }
    return problems;
}

} // namespace ExportTest
