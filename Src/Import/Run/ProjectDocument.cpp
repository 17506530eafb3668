#include "Import/Run/ProjectDocument.h"

#include <stdexcept>
#include <string>


#include "Model/TextFormat.h"
#include "Platform/KSLPathUtils.h"


using XmlUtils::Element;
using XmlUtils::Node;

namespace TessAAFImport {

namespace {
constexpr char16_t kPathSeparator = KSL::PathUtils::kPathSeparator;
}

void RootProjectItem::AddItem(const Text& objectID)
{
    XmlUtils::AppendReference(items, u"Item", objectID);
    XmlUtils::AppendReference(children, u"Child", objectID);
}

Text ProjectDocument::TemplatePathForModule(const Text& modulePath)
{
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
    mRootProjectItem.reset();
    mRoot = nullptr;
    mDocument.reset();
    mSequences.clear();
    mMasterClips.clear();
    mObjectIndex.clear();
}

Text ProjectDocument::NextObjectID() { return IntToText(++mObjectCounter); }

Text ProjectDocument::NewGuidText()
{
    mLastGuidText = MakeGuidText();
    return mLastGuidText;
}

const MasterClipInfo* ProjectDocument::FindMasterClip(const MobID& id) const
{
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
    return mObjectIndex.Find(id);
}

} // namespace TessAAFImport
