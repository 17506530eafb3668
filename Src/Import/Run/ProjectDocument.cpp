/*
 * Loads the project template, numbers and indexes the objects that the import adds, and steers
 * each write either to the project or to a part of it. A thread-local pointer, set by a scope
 * object, makes the accessors answer with the part's document, holder, counter and object list, so
 * writers run the same code in both cases. Join then takes the parts in, turns provisional numbers
 * into final ones and replays what had to wait. The shared object index has to be built before
 * threads look objects up from inside parts, because they read it without building it.
 */
#include "Import/Run/ProjectDocument.h"

#include <stdexcept>
#include <string>


#include "Core/ConversionLog.h"
#include "Model/TextFormat.h"
#include "Platform/KSLPathUtils.h"


using XmlUtils::Element;
using XmlUtils::Node;

namespace TessAAFImport {

namespace {
constexpr char16_t kPathSeparator = KSL::PathUtils::kPathSeparator;

// Null means that this thread writes straight to the project. Being thread-local, it lets several
// threads fill different parts at once.
thread_local ProjectPart* tPart = nullptr;

// The number of a plain decimal text, or -1.
int64_t DecimalOf(const Text& text)
{
    // Ten digits cannot overflow the 64-bit sum below, and longer texts such as GUIDs are turned
    // away without a scan.
    if (text.empty() || text.size() > 10)
        return -1;
    int64_t n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

// The index of a part's provisional ObjectID, or -1.
int64_t PartIndexOf(int32_t count, const Text& id)
{
    const int64_t n = DecimalOf(id);
    // With a count of 3, "900000002" gives 2, while "900000003" (not drawn yet) and "41" (a
    // project number) give -1.
    return n >= ProjectPart::kFirstID && n < int64_t(ProjectPart::kFirstID) + count ? n - ProjectPart::kFirstID : -1;
}
} // namespace

ProjectPart::ProjectPart(ProjectDocument& owner) : mOwner(owner), mDocument(std::make_unique<XmlUtils::Document>())
{
    mDocument->SetLargePages(false);
    mHolder = mDocument->createElement(u"Part");
    mDocument->setDocumentElement(mHolder);
    mDocument->NoteElementsNamed(mDocument->InternNameUTF8("AudioSettings"), mDocument->InternNameUTF8("VideoSettings"));
}

ProjectPart::~ProjectPart() = default;

Text ProjectPart::FinalID(const Text& id) const
{
    const int64_t k = PartIndexOf(mCount, id);
    // Before the join mBase is -1 and the id comes back unchanged. With mBase 57, "900000002"
    // becomes 57 + 1 + 2 = "60".
    return k < 0 || mBase < 0 ? id : IntToText(static_cast<int32_t>(mBase + 1 + k));
}

// The previous part and log target are saved before they are replaced, so scopes can nest. A scope
// must end on the thread that began it, since the pointer it restores belongs to that thread.
ProjectPartScope::ProjectPartScope(ProjectPart& part)
    : mBefore(tPart), mLogBefore(TessAAF::RedirectConversionLog(&part.mLog))
{
    tPart = &part;
}

ProjectPartScope::~ProjectPartScope()
{
    tPart = mBefore;
    TessAAF::RedirectConversionLog(mLogBefore);
}

ProjectPart* ProjectDocument::CurrentPart() const
{
    // A part of another project does not count: this project is then written directly.
    return tPart && &tPart->mOwner == this ? tPart : nullptr;
}

XmlUtils::Document* ProjectDocument::GetDocument() const
{
    if (ProjectPart* part = CurrentPart())
        return part->mDocument.get();
    return mDocument.get();
}

XmlUtils::Element* ProjectDocument::GetRootElement() const
{
    if (ProjectPart* part = CurrentPart())
        return part->mHolder;
    return mRoot;
}

void ProjectDocument::IndexObject(const Text& objectID, XmlUtils::Element* element)
{
    if (ProjectPart* part = CurrentPart()) {
        const int64_t k = PartIndexOf(part->mCount, objectID);
        if (k >= 0) {
            // Ids may be indexed out of order, so the gaps are filled with null, which look-ups
            // report as unknown.
            if (part->mObjects.size() <= size_t(k))
                part->mObjects.resize(size_t(k) + 1, nullptr);
            // The first element entered under an id stays; a later one with the same id is
            // ignored.
            if (!part->mObjects[size_t(k)])
                part->mObjects[size_t(k)] = element;
        }
        return;
    }
    // Before the index exists nothing needs entering: building it walks the root's children and
    // finds the element there.
    if (mObjectIndexBuilt)
        mObjectIndex.Insert(objectID, element);
}

void ProjectDocument::AddChildClip(const Text& masterClipID, const Text& clipID)
{
    if (ProjectPart* part = CurrentPart()) {
        // The master clip may lie in the shared document, which other threads are using, so the
        // pair is only queued here.
        part->mChildClips.emplace_back(masterClipID, clipID);
        return;
    }
    if (XmlUtils::Element* masterClip = FindObjectElement(masterClipID))
        if (XmlUtils::Element* childClips = XmlUtils::FindChild(masterClip, u"ChildClips"))
            XmlUtils::AppendReference(childClips, u"ChildClip", clipID);
}

void ProjectDocument::Join(const std::vector<ProjectPart*>& parts)
{
    // Summed in 64 bits so that the limit test below sees the true total. This loop changes
    // nothing in the project, so a throw from it leaves the project as it was.
    int64_t total = mObjectCounter;
    std::vector<XmlUtils::Document::Adoptee> adoptees;
    for (ProjectPart* part : parts) {
        if (CurrentPart() || &part->mOwner != this || part->mBase >= 0)
            throw std::logic_error("a part joins its own project once, from outside any part");
        const int32_t base = static_cast<int32_t>(total);
        const int32_t count = part->mCount;
        total += count;
        // Final numbers must stay below the provisional range, or the two kinds could no longer be
        // told apart.
        if (total >= ProjectPart::kFirstID)
            throw std::length_error("too many objects");
        // Captured by value, as base and count end with this pass of the loop. With base 40 and
        // count 3, 900000000 becomes 41 and 900000002 becomes 43; references to project objects,
        // such as 7, pass unchanged.
        adoptees.push_back({part->mDocument.get(), part->mHolder, [base, count](uint32_t n) -> uint32_t {
                                constexpr auto first = uint32_t(ProjectPart::kFirstID);
                                return n >= first && n < first + uint32_t(count) ? uint32_t(base) + 1 + (n - first) : n;
                            }});
    }
    static const std::vector<XmlUtils::TextView> kNumbered = {u"ObjectID", u"ObjectRef"};
    mDocument->Adopt(adoptees, mRoot, kNumbered);
    for (ProjectPart* part : parts) {
        // Runs in the same order as the first loop, so each base equals the one used for
        // renumbering. From here on FinalID gives final numbers.
        part->mBase = mObjectCounter;
        mObjectCounter += part->mCount;
        if (mObjectIndexBuilt)
            for (size_t k = 0; k < part->mObjects.size(); ++k)
                if (part->mObjects[k])
                    mObjectIndex.Insert(IntToText(part->mBase + 1 + static_cast<int32_t>(k)), part->mObjects[k]);
        part->mObjects.clear();
        // Follows the index entries, so a master clip made in this same part can be found. No part
        // is current here, so the call writes to the project at once.
        for (const auto& [masterClip, clip] : part->mChildClips)
            AddChildClip(part->FinalID(masterClip), part->FinalID(clip));
        part->mChildClips.clear();
        TessAAF::ConversionLog() += part->mLog;
        part->mLog.clear();
        // Ends with the GUID that writing the tracks one after another would have left; a part
        // that made none does not disturb it.
        if (!part->mLastGuidText.empty())
            mLastGuidText = part->mLastGuidText;
    }
}

void RootProjectItem::AddItem(const Text& objectID)
{
    XmlUtils::AppendReference(items, u"Item", objectID);
    XmlUtils::AppendReference(children, u"Child", objectID);
}

Text ProjectDocument::TemplatePathForModule(const Text& modulePath)
{
    // "/a/b/mod" gives "/a/b/" plus the template name where the separator is a slash. A path
    // without a separator is taken whole as the folder.
    const size_t sep = modulePath.rfind(kPathSeparator);
    Text dir = sep == Text::npos ? modulePath : modulePath.substr(0, sep);
    return dir + kPathSeparator + kTemplateName;
}

ProjectDocument::ProjectDocument(const Text& modulePath)
{
    const Text templatePath = TemplatePathForModule(modulePath);
    if (!XmlUtils::ParseFile(templatePath, mDocument))
        throw std::runtime_error("the project template " + kvocore::utility::UTF16ToUTF8(templatePath) +
                                 " cannot be read");
    mRoot = mDocument->getDocumentElement();
    if (!mRoot)
        throw std::runtime_error("the project template has no document element");

    auto item = std::make_unique<RootProjectItem>();
    item->item = XmlUtils::FindChild(mRoot, u"RootProjectItem");
    item->items = XmlUtils::FindChild(XmlUtils::FindChild(item->item, u"ProjectItemContainer"), u"Items");
    item->children = XmlUtils::FindChild(
        XmlUtils::FindChild(XmlUtils::FindChild(item->item, u"ProjectItem"), u"Node"), u"Children");
    if (!item->item || !item->items || !item->children)
        throw std::runtime_error("the project template lacks RootProjectItem with its Items and Children");
    mRootProjectItem = std::move(item);

    // The template's settings elements, then each one made.
    mAudioSettingsName = mDocument->InternNameUTF8("AudioSettings");
    mVideoSettingsName = mDocument->InternNameUTF8("VideoSettings");
    // A walk in document order without recursion: pending holds the siblings at which to resume
    // once a subtree is done.
    std::vector<Node*> pending;
    Node* n = mRoot->getFirstChild();
    while (n) {
        if (n->getNodeType() == Node::ELEMENT_NODE) {
            const uint32_t name = n->getNameId();
            if (name == mAudioSettingsName || name == mVideoSettingsName)
                mTemplateSettings.push_back(static_cast<Element*>(n));
            if (Node* child = n->getFirstChild()) {
                if (Node* next = n->getNextSibling())
                    pending.push_back(next);
                n = child;
                continue;
            }
        }
        n = n->getNextSibling();
        if (!n && !pending.empty()) {
            n = pending.back();
            pending.pop_back();
        }
    }
    // Noting starts after the walk, so the template's elements are held in mTemplateSettings and
    // later ones in the document's own list.
    mDocument->NoteElementsNamed(mAudioSettingsName, mVideoSettingsName);
}

void ProjectDocument::GetSettingsElements(std::vector<Element*>& audio, std::vector<Element*>& video) const
{
    for (const auto* list : {&mTemplateSettings, &mDocument->NotedElements()})
        for (Element* e : *list)
            (e->getNameId() == mAudioSettingsName ? audio : video).push_back(e);
}

ProjectDocument::~ProjectDocument()
{
    // The root item and mRoot point into the document, so they are dropped before it is freed.
    mRootProjectItem.reset();
    mRoot = nullptr;
    mDocument.reset();
    mSequences.clear();
    mMasterClips.clear();
    mObjectIndex.clear();
}

Text ProjectDocument::NextObjectID()
{
    if (ProjectPart* part = CurrentPart()) {
        // Provisional ids stay numbers of nine digits.
        if (part->mCount >= 999999999 - ProjectPart::kFirstID)
            throw std::length_error("too many objects in a part");
        return IntToText(ProjectPart::kFirstID + part->mCount++);
    }
    // The counter holds the last number used, hence the increment first; a part's counter holds
    // how many were drawn, so its first id is kFirstID itself.
    return IntToText(++mObjectCounter);
}

Text ProjectDocument::NewGuidText()
{
    // A part keeps its own last GUID, so threads do not write to one shared text.
    Text& last = CurrentPart() ? CurrentPart()->mLastGuidText : mLastGuidText;
    last = MakeGuidText();
    return last;
}

const MasterClipInfo* ProjectDocument::FindMasterClip(const MobID& id) const
{
    // The pointer returned stays valid while other entries are added, until its own entry is
    // erased.
    auto it = mMasterClips.find(id);
    return it == mMasterClips.end() ? nullptr : &it->second;
}

const SequenceInfo* ProjectDocument::FindSequence(const MobID& id) const
{
    auto it = mSequences.find(id);
    return it == mSequences.end() ? nullptr : &it->second;
}

Element* ProjectDocument::FindObjectElement(const Text& id)
{
    if (id.empty())
        return nullptr;
    if (ProjectPart* part = CurrentPart()) {
        const int64_t k = PartIndexOf(part->mCount, id);
        if (k >= 0)
            return size_t(k) < part->mObjects.size() ? part->mObjects[size_t(k)] : nullptr;
        // A part's thread may not build the index, as others may be reading it; without one,
        // project objects are reported as unknown.
        return mObjectIndexBuilt ? mObjectIndex.Find(id) : nullptr;
    }
    BuildObjectIndex();
    return mObjectIndex.Find(id);
}

void ProjectDocument::BuildObjectIndex()
{
    // Once filled, further calls return at once. Only direct children of the root are entered,
    // under ObjectID or, failing that, ObjectUID.
    if (mObjectIndex.empty()) {
        mObjectIndexBuilt = true;
        for (Node* n = mRoot->getFirstChild(); n; n = n->getNextSibling()) {
            if (n->getNodeType() != Node::ELEMENT_NODE)
                continue;
            auto* e = static_cast<Element*>(n);
            Text key;
            XmlUtils::GetAttribute(e, u"ObjectID", key);
            if (key.empty())
                XmlUtils::GetAttribute(e, u"ObjectUID", key);
            if (!key.empty())
                mObjectIndex.Insert(key, e);
        }
    }
}

} // namespace TessAAFImport
