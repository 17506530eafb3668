/*
 * Indexes the children of the project's root by id and answers lookups, references and cached
 * record requests from that index. Plain decimal ids below a limit go to a vector by number and
 * other ids to a map by text, and lookups choose the container by the same test as indexing. The
 * limit must therefore be set before the first element is indexed and not change afterwards.
 * Source and master clip records are built on first request and owned here, so the pointers handed
 * out last as long as the project object.
 */
#include "Export/ExportProject.h"

#include <algorithm>

#include "Export/ProjectRecords.h"
#include "Core/ProgressReporter.h"
#include "Model/EffectDefinitions.h"
#include "ProjectXml/XmlTree.h"
#include "Platform/kvoContract.h"

namespace TessAAFExport {
namespace {

// A canonical decimal id ("41", not "041") below the limit: its number.
bool PlainNumber(TextView id, size_t limit, size_t& out)
{
    // Nine digits at most keep n below 10^9, so the sum cannot overflow. A leading zero is refused
    // because "041" and "41" are different ids and would share one slot; "0" alone is accepted.
    if (id.empty() || id.size() > 9 || (id[0] == u'0' && id.size() > 1))
        return false;
    size_t n = 0;
    for (char16_t c : id) {
        if (c < u'0' || c > u'9')
            return false;
        n = n * 10 + size_t(c - u'0');
    }
    if (n >= limit)
        return false;
    out = n;
    return true;
}

// The inverse of PlainNumber. The loop tests at its end so that 0 gives "0" and not an empty text.
Text NumberText(size_t n)
{
    Text t;
    do {
        t.insert(t.begin(), char16_t(u'0' + n % 10));
        n /= 10;
    } while (n);
    return t;
}

} // namespace

ExportProject::ExportProject(const XmlUtils::Document& document, ProgressReporter* progress)
{
    mRoot = document.getDocumentElement();
    KVO_PRECONDITION(mRoot != NULL, "TessAAFExportProject", 45);
    // Counts child nodes of every kind, text included. With 100 nodes the limit becomes 1224, so
    // one very large id cannot make the vector huge.
    size_t n = 0;
    for (const XmlUtils::Node* c = mRoot->getFirstChild(); c; c = c->getNextSibling())
        ++n;
    // Numbered ids go to the table up to a bound that a hostile id cannot inflate.
    mNumberLimit = 2 * n + 1024;
    // With 400 nodes the step is 10 and progress is added 40 times. Below 40 nodes the step is 0,
    // and the test in the loop then skips the modulo by zero.
    const size_t step = n / 40;
    size_t i = 0;
    for (const XmlUtils::Node* c = mRoot->getFirstChild(); c; c = c->getNextSibling(), ++i) {
        if (c->getNodeType() == XmlUtils::Node::ELEMENT_NODE) {
            const auto* e = static_cast<const Element*>(c);
            uint32_t number = 0;
            if (e->getAttributeNumber(u"ObjectID", number) && number < mNumberLimit)
                IndexNumber(number, e);
            else
                Index(ElementID(e), e);
        }
        if (step > 0 && i % step == 0 && progress)
            progress->AddProgress(0.01f);
    }
    for (const EffectDefs::Wipe::Code& code : EffectDefs::Wipe::kWipeCodes)
        mWipeNumbers[code.direction] = code.wipe;
    for (const EffectDefs::Wipe::Code& code : EffectDefs::Wipe::kBarnDoorsCodes)
        mBarnDoorsWipeNumbers[code.direction] = code.wipe;
}

ExportProject::~ExportProject()
{
    mWipeNumbers.clear();
    mBarnDoorsWipeNumbers.clear();
    // An exception from destroying one source is swallowed, since one that left this destructor
    // would end the program; the loop then goes on to the next source.
    for (auto& [id, source] : mSourceCache) {
        try {
            source.reset();
        } catch (...) {
            source.release();
        }
    }
    mSourceCache.clear();
    mMasterClips.clear();
}

// Callers must pass a number below mNumberLimit, because the vector grows to hold it. A repeated
// id replaces the element but is counted once.
void ExportProject::IndexNumber(size_t number, const Element* element)
{
    if (number >= mByNumber.size())
        mByNumber.resize(number + 1, nullptr);
    if (!mByNumber[number])
        ++mObjectCount;
    mByNumber[number] = element;
}

void ExportProject::Index(const Text& id, const Element* element)
{
    size_t number = 0;
    if (PlainNumber(id, mNumberLimit, number)) {
        IndexNumber(number, element);
        return;
    }
    // Follows the rule of the numbered table: the last of equal ids wins and only a new id is
    // counted.
    auto [it, fresh] = mByText.insert_or_assign(id, element);
    (void)it;
    if (fresh)
        ++mObjectCount;
}

// A plain number that is not in the vector is not looked for in the map, as Index would not have
// put it there.
const Element* ExportProject::FindObject(TextView id) const
{
    size_t number = 0;
    if (PlainNumber(id, mNumberLimit, number))
        return number < mByNumber.size() ? mByNumber[number] : nullptr;
    auto it = mByText.find(id);
    return it == mByText.end() ? nullptr : it->second;
}

// A reference that does not read as a number, or is at or above the limit, is looked up by its
// text instead.
const Element* ExportProject::FindReferenced(const Element* e) const
{
    uint32_t number = 0;
    if (e && e->getAttributeNumber(u"ObjectRef", number) && number < mNumberLimit)
        return number < mByNumber.size() ? mByNumber[number] : nullptr;
    return FindObject(ReferenceOf(e));
}

// The returned pointer stays valid while the map grows, because rehashing does not move the object
// behind the unique_ptr.
Source* ExportProject::GetSource(const Text& id)
{
    auto it = mSourceCache.find(id);
    if (it == mSourceCache.end())
        it = mSourceCache.emplace(id, CreateSource(FindObject(id), *this)).first;
    return it->second.get();
}

const MasterClipRecord* ExportProject::GetMasterClip(const Element* e)
{
    auto it = mMasterClips.find(e);
    if (it == mMasterClips.end()) {
        // The record enters the cache only after its elements are resolved, so an exception leaves
        // no half-built record for the next request.
        auto record = std::make_unique<MasterClipRecord>(e, *this);
        record->ResolveElements(*this);
        it = mMasterClips.emplace(e, std::move(record)).first;
    }
    return it->second.get();
}

int32_t ExportProject::GetWipeNumber(int32_t direction) const
{
    auto it = mWipeNumbers.find(direction);
    return it == mWipeNumbers.end() ? 0 : it->second;
}

int32_t ExportProject::GetBarnDoorsWipeNumber(int32_t direction) const
{
    auto it = mBarnDoorsWipeNumbers.find(direction);
    return it == mBarnDoorsWipeNumbers.end() ? 0 : it->second;
}

// The vector yields ids in numeric order and the map in text order, so the joined list has to be
// sorted by text.
std::vector<std::pair<Text, const Element*>> ExportProject::ObjectsInKeyOrder(TextView elementName) const
{
    std::vector<std::pair<Text, const Element*>> out;
    for (size_t n = 0; n < mByNumber.size(); ++n)
        if (mByNumber[n] && HasName(mByNumber[n], elementName))
            out.emplace_back(NumberText(n), mByNumber[n]);
    for (const auto& [id, e] : mByText)
        if (HasName(e, elementName))
            out.emplace_back(id, e);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void ReadReferenceList(const ExportProject& project, const Element* e, TextView childName,
                       std::vector<const Element*>& out)
{
    out.clear();
    const Element* list = Child(e, childName);
    if (!list)
        return;
    // An unresolved reference keeps its place as null, so a position in the list matches the
    // position in the document.
    for (const Element* c = list->getFirstElementChild(); c; c = c->getNextElementSibling())
        out.push_back(project.FindReferenced(c));
}

// Only an exact match of the whole text is replaced; other paths stay as they are.
void GeneratedMediaName(Text& path)
{
    static const std::pair<TextView, TextView> kGenerated[] = {
        {u"1111577171", u"Bars and Tone"},
        {u"1112293707", u"Black Video"},
        {u"1129270354", u"Color Matte"},
        {u"1279607108", u"Universal Counting Leader"},
        {u"1414680150", u"Transparent Video"},
    };
    for (const auto& [code, name] : kGenerated) {
        if (path == code) {
            path = Text(name);
            return;
        }
    }
}

double ParseDouble(TextView text) { return ParseDoubleUTF8(kvocore::utility::UTF16ToUTF8(text)); }

} // namespace TessAAFExport
