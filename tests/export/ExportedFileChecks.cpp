// Kept apart from the model's headers: the layer's test helpers bring the layer's own value types.
#include "export/ExportedFileChecks.h"

#include "AAFStore/AAF.h"
#include "AAFStore/AAFPtr.h"
#include "aafstore/CfbTestHelpers.h"
#include "aafstore/StoreTestHelpers.h"

namespace ExportTest {
namespace {

using namespace aafstore;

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
    for (aafUInt32 i = 0; i < n; ++i) {
        Ptr<IAAFComponent> c;
        sequence->GetComponentAt(i, &c);
        aafLength_t length = 0;
        if (!c || c->GetLength(&length) < 0) {
            event = true; // events have no length
            continue;
        }
        sum += As<IAAFTransition>(c.get()) ? -length : length;
    }
    aafLength_t total = 0;
    if (!event && n > 0 && As<IAAFComponent>(sequence.get())->GetLength(&total) >= 0 && total != sum)
        problems.push_back(where + ": sequence length " + std::to_string(total) + ", components add up to " +
                           std::to_string(sum));
}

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
    header = nullptr;
    (void)file->Close();
}

} // namespace

std::vector<std::string> ExportedFileProblems(const std::string& path)
{
    std::vector<std::string> problems;
    std::string err;
    auto store = storetest::OpenFile(path, &err);
    if (!store)
        return {"cannot open: " + err};
    storetest::WalkStats stats = storetest::WalkAll(*store);
    problems = stats.problems;
    if (stats.unresolved)
        problems.push_back(std::to_string(stats.unresolved) + " weak references do not resolve");
    for (const std::string& p : storetest::ClosureProblems(*store))
        problems.push_back("metadictionary: " + p);
    store.reset();
    CheckSequenceLengths(path, problems);
    if (cfbtest::HaveGsf()) {
        auto listed = cfbtest::GsfList(path);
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
