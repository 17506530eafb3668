// ExportProject: the export's reader of a host project. It indexes the root's object elements
// by id once; the records (Export/ProjectRecords.h, SequenceRecords.h, EffectRecords.h) read one
// object each on demand and follow references through the index. Source records, which many
// clips share, are built once per id and cached here.
#pragma once
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Export/ProjectValues.h"

class ProgressReporter;

namespace XmlUtils {
class Document;
}

namespace TessAAFExport {

class MasterClipRecord;
class Source;

class ExportProject {
public:
    // Indexes the children of the document's root; 0.01 progress at every child whose position
    // is a multiple of n / 40 (n the root's child nodes of every kind). A document without a
    // root is a violated precondition (the host's input-contract error is raised).
    ExportProject(const XmlUtils::Document& document, ProgressReporter* progress);
    ~ExportProject();
    ExportProject(const ExportProject&) = delete;
    ExportProject& operator=(const ExportProject&) = delete;

    // The element indexed under the id (the last of equal ids), or null.
    const Element* FindObject(TextView id) const;
    // FindObject(ReferenceOf(e)); a numbered reference is looked up without a text.
    const Element* FindReferenced(const Element* e) const;
    // The cached source record of the id (CreateSource on first request, null kept too).
    Source* GetSource(const Text& id);
    // The master clip record of the element with its clip and source elements resolved, built on
    // first request and kept (a null element has one too, with every field at its default).
    const MasterClipRecord* GetMasterClip(const Element* e);

    // SMPTE wipe numbers by host direction code; 0 for a code not in the table.
    int32_t GetWipeNumber(int32_t direction) const;
    int32_t GetBarnDoorsWipeNumber(int32_t direction) const;

    const Element* GetRoot() const { return mRoot; }
    // The ids and elements of the indexed objects with this element name, in the order of the
    // id texts compared as UTF-16 code units ("10" before "9").
    std::vector<std::pair<Text, const Element*>> ObjectsInKeyOrder(TextView elementName) const;
    size_t GetObjectCount() const { return mObjectCount; }

private:
    void Index(const Text& id, const Element* element);
    void IndexNumber(size_t number, const Element* element);

    // Ids that are plain decimal numbers (as the host writes them) by number; the rest by text.
    std::vector<const Element*> mByNumber;
    size_t mNumberLimit = 0;
    std::map<Text, const Element*, std::less<>> mByText;
    size_t mObjectCount = 0;
    std::unordered_map<Text, std::unique_ptr<Source>> mSourceCache;
    std::unordered_map<const Element*, std::unique_ptr<MasterClipRecord>> mMasterClips;
    std::map<int32_t, int32_t> mWipeNumbers;
    std::map<int32_t, int32_t> mBarnDoorsWipeNumbers;
    const Element* mRoot = nullptr;
};

// The references of the named child's element children, each resolved (null for an id that is
// not indexed), in document order. A missing child gives an empty list.
void ReadReferenceList(const ExportProject& project, const Element* e, TextView childName,
                       std::vector<const Element*>& out);
// The generated-media name of a path that is the decimal text of a generated-media code.
void GeneratedMediaName(Text& path);
// The leading number of the text (white space skipped), 0.0 when there is none.
double ParseDouble(TextView text);

} // namespace TessAAFExport
