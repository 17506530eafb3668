// The host project that one import writes: the document loaded from the project template, the
// counters that number its objects and sequences, the object index, the template's root
// project item, and the maps through which the writers find each other's objects. TessAAFImport::Importer is this together with the AAF reader; the writers reach
// it as the importer. One import at a time per process (the object index is process-wide).
//
// The template (Resources/tessaron_template.xml) holds, under its document element:
//   <Project ObjectRef="1"/>                      the first "Project" child: a reference
//   RootProjectItem (ObjectUID)                    the first "RootProjectItem" child, with the
//                                                  empty lists ProjectItemContainer/Items and
//                                                  ProjectItem/Node/Children
//   Project 1                                      the second "Project" child, with NextSequenceID 1
//   ProjectSettings 2                              the first "ProjectSettings" child; its
//                                                  "VideoSettings" child refers to VideoSettings 4
//   VideoCompileSettings 3                         the first "VideoCompileSettings" child
//   VideoSettings 4, AudioSettings 5               the project's format, rewritten after the import
// No template object has an ObjectID above 40: the import numbers its objects from 41. The
// template holds no MasterClip or Sequence, no DOCTYPE and no comments.
// ClassIDs of our own (no host class identifier is known for them): RootProjectItem
// 0059c2fa-dbbc-47d5-9312-5307cfe0fc83, Project a2abefc9-7f33-41f5-a4b3-e2732c2d9957,
// ProjectSettings dfa2d5df-3907-45f2-a5de-46e3f7c411e4, VideoCompileSettings
// 914cda81-3f47-4d4b-a9f4-2006a714e2ca. VideoSettings and AudioSettings carry the host's.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>


#include "ProjectXml/XmlUtils.h"
#include "Model/AAFTypes.h"
#include "Platform/kvoString.h"

namespace TessAAFImport {

using Text = kvocore::UTF16String;

// What a source clip needs to find the master clip of the media it plays. An empty text stands
// for a thing that does not exist.
struct MasterClipInfo {
    Text masterClipID;
    Text mediaID;
    Text audioStreamID;
    Text videoStreamID;
    Text audioMediaSourceID;
    Text videoMediaSourceID;
    Text name;
    // The media length that a reversed clip's in point counts back from (the export's reading):
    // the media source's boundaries when both are set, else the footage's duration; -1 unknown.
    int64_t videoMediaTicks = -1;
};

// What a clip that plays a nested sequence needs of that sequence.
struct SequenceInfo {
    Text masterClipID;
    Text sequenceID;
    Text audioTrackGroupID;
    Text videoTrackGroupID;
    Text audioSequenceSourceID;
    Text videoSequenceSourceID;
    Text name;
    int64_t endTicks = 0;
};

using MasterClipMap = std::unordered_map<MobID, MasterClipInfo, MobIDHash>;
using SequenceMap = std::map<MobID, SequenceInfo, MobIDOrder>;

// The template's "RootProjectItem" with its Items and Children lists.
struct RootProjectItem {
    XmlUtils::Element* item = nullptr;
    XmlUtils::Element* items = nullptr;    // ProjectItemContainer/Items
    XmlUtils::Element* children = nullptr; // ProjectItem/Node/Children

    // Lists one project item under the root item: "Item" in Items and "Child" in Children.
    void AddItem(const Text& objectID);
};

class ProjectDocument;

// The objects of one track built apart, on a thread of its own, into a document of their own
// (ProjectPartScope), and then joined to the project in track order (ProjectDocument::Join).
// Their ObjectIDs are drawn from kFirstID on and renumbered at the join; their log messages, and
// the child clips they add to the project's master clips, wait for the join.
class ProjectPart {
public:
    static constexpr int32_t kFirstID = 900000000;
    explicit ProjectPart(ProjectDocument& owner);
    ~ProjectPart();
    ProjectPart(const ProjectPart&) = delete;
    ProjectPart& operator=(const ProjectPart&) = delete;

    // After the join: the ObjectID that a provisional one became (other texts stay as they are).
    Text FinalID(const Text& id) const;

private:
    friend class ProjectDocument;
    friend class ProjectPartScope;
    ProjectDocument& mOwner;
    std::unique_ptr<XmlUtils::Document> mDocument;
    XmlUtils::Element* mHolder = nullptr; // the objects, in the order made
    int32_t mCount = 0;                   // ObjectIDs drawn
    int32_t mBase = -1;                   // at the join: the ObjectID before the first
    std::vector<XmlUtils::Element*> mObjects; // by ObjectID - kFirstID
    std::vector<std::pair<Text, Text>> mChildClips; // master clip, clip
    Text mLog;
    Text mLastGuidText;
};

// While it lives, the calling thread writes the owner's objects into the part.
class ProjectPartScope {
public:
    explicit ProjectPartScope(ProjectPart& part);
    ~ProjectPartScope();
    ProjectPartScope(const ProjectPartScope&) = delete;
    ProjectPartScope& operator=(const ProjectPartScope&) = delete;

private:
    ProjectPart* mBefore;
    Text* mLogBefore;
};

class ProjectDocument {
public:
    static constexpr const char16_t* kTemplateName = u"tessaron_template.xml";
    // The template beside the module: the module path up to its last separator, then the name.
    static Text TemplatePathForModule(const Text& modulePath);

    // Loads the template that lies beside the module. Throws std::runtime_error when the
    // template cannot be parsed or lacks the root project item and its lists.
    explicit ProjectDocument(const Text& modulePath);
    virtual ~ProjectDocument();
    ProjectDocument(const ProjectDocument&) = delete;
    ProjectDocument& operator=(const ProjectDocument&) = delete;

    // The document and root element that objects are written to: a part's on a thread writing one.
    XmlUtils::Document* GetDocument() const;
    // Every "AudioSettings" and "VideoSettings" element the document may hold: the template's and
    // each one made since, without a walk of the tree. Some may not be in the tree (any more):
    // changing those changes nothing that is written.
    void GetSettingsElements(std::vector<XmlUtils::Element*>& audio, std::vector<XmlUtils::Element*>& video) const;
    XmlUtils::Element* GetRootElement() const;

    // The next ObjectID as decimal text: "41" first.
    Text NextObjectID();
    // The next sequence number (1 first) and the current one.
    int32_t NextSequenceNumber() { return ++mSequenceCounter; }
    int32_t GetSequenceNumber() const { return mSequenceCounter; }
    // The object element whose ObjectID (or ObjectUID) is the id; null for an empty or
    // unknown id. The first look-up publishes the index and fills it from the root's children.
    XmlUtils::Element* FindObjectElement(const Text& id);
    // Publishes the index now (parts look objects up in it, and may not build it).
    void BuildObjectIndex();
    // Adds a child clip to a master clip's ChildClips; a part adds it at its join.
    void AddChildClip(const Text& masterClipID, const Text& clipID);

    // Tracks of a composition built on threads of their own: 0 (the default) when the composition
    // is large, 1 never, 2 and up always, on at most that many threads.
    void SetTrackThreads(unsigned threads) { mTrackThreads = threads; }
    unsigned GetTrackThreads() const { return mTrackThreads; }
    // Adds what the parts built to the project, part after part, as if it had been written here
    // and now: their objects after the root's children, numbered on from the last ObjectID, their
    // index entries, the child clips, the log messages. The parts are then empty.
    void Join(const std::vector<ProjectPart*>& parts);
    // Called before tracks are built apart: memory that is being handed back is awaited, so that
    // the threads' fresh memory does not add to it (nothing to wait for here).
    virtual void AwaitFreedMemory() {}

    // A fresh GUID text, also kept as the last one.
    Text NewGuidText();
    const Text& GetLastGuidText() const { return mLastGuidText; }

    MasterClipMap& GetMasterClipMap() { return mMasterClips; }
    SequenceMap& GetSequenceMap() { return mSequences; }
    // Look-ups without inserting; null when absent.
    const MasterClipInfo* FindMasterClip(const MobID& id) const;
    const SequenceInfo* FindSequence(const MobID& id) const;

    RootProjectItem& GetRootProjectItem() { return *mRootProjectItem; }
    void AddItem(const Text& objectID) { mRootProjectItem->AddItem(objectID); }

    XmlUtils::ObjectIndex& GetObjectIndexMap() { return mObjectIndex; }
    // True once the first look-up built the document's object index; from then on every object
    // header written enters its element (IndexObject).
    bool HasObjectIndex() const { return mObjectIndexBuilt; }
    void IndexObject(const Text& objectID, XmlUtils::Element* element);

private:
    ProjectPart* CurrentPart() const;
    unsigned mTrackThreads = 0;
    int32_t mObjectCounter = 40;
    int32_t mSequenceCounter = 0;
    Text mLastGuidText;
    std::unique_ptr<RootProjectItem> mRootProjectItem;
    std::unique_ptr<XmlUtils::Document> mDocument;
    XmlUtils::Element* mRoot = nullptr;
    uint32_t mAudioSettingsName = 0;
    uint32_t mVideoSettingsName = 0;
    std::vector<XmlUtils::Element*> mTemplateSettings; // the template's, in document order
    XmlUtils::ObjectIndex mObjectIndex;
    bool mObjectIndexBuilt = false;
    MasterClipMap mMasterClips;
    SequenceMap mSequences;
};

} // namespace TessAAFImport
