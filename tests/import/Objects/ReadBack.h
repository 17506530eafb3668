// Reading written objects back by position, the way the export reads them: references followed
// through the importer's object index, list entries taken by their place.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ProjectXml/XmlTree.h"

#include "Import/Run/ProjectDocument.h"
#include "support/TestFiles.h"
#include "support/XmlReadBack.h"

namespace ReadBack {

using Text = kvocore::UTF16String;

using testsupport::U16;
using testsupport::U8;

// The project's own template, for an importer made in a test.
Text TemplateModulePath();

// Child, TextAt, Attr and ChildNames as in support/XmlReadBack.h.
using XmlReadBack::Attr;
using XmlReadBack::Child;
using XmlReadBack::ChildNames;
using XmlReadBack::TextAt;

// The object that the single reference at the path refers to.
XmlUtils::Element* Follow(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* element, const std::string& path);
// The objects that the list at the path refers to, in entry order (null for an unknown id).
std::vector<XmlUtils::Element*> FollowList(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* element,
                                    const std::string& path);
// The "Name" values of the parameters that a component's Params list refers to, in order.
std::vector<std::string> ParamNames(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* component,
                                    const std::string& componentLevel);

// Element names and ObjectIDs of the root's objects from the first ObjectID "41" on.
struct WrittenObject {
    std::string name;
    std::string id;
    XmlUtils::Element* element;
};
std::vector<WrittenObject> WrittenObjects(const TessAAFImport::ProjectDocument& doc);

// Structure faults of the whole document: ObjectIDs not unique, an ObjectRef that resolves to
// nothing, an "Index" that differs from the number of element siblings before it. One line each.
std::vector<std::string> StructureFaults(TessAAFImport::ProjectDocument& doc);

// The (time, value) pairs of a keyframe list text, read as the export reads them.
std::vector<std::pair<std::string, std::string>> Keyframes(const std::string& text);

// The root's objects of that element name, in document order.
std::vector<XmlUtils::Element*> Objects(TessAAFImport::ProjectDocument& doc, const std::string& name);

// tessaron-host import of one AAF file, its project loaded as a project document: the output
// stands in the place of the template of a module in its own directory.
class ImportedProject {
public:
    explicit ImportedProject(const std::filesystem::path& aaf);
    ~ImportedProject();
    int Status() const { return mStatus; }
    // The conversion log the host printed.
    const std::string& Log() const { return mLog; }
    TessAAFImport::ProjectDocument* Doc() { return mDoc.get(); }

private:
    std::filesystem::path mDir;
    int mStatus = -1;
    std::string mLog;
    std::unique_ptr<TessAAFImport::ProjectDocument> mDoc;
};

} // namespace ReadBack
