/*
 * Runs an import in a separate host process, loads the project it wrote, and finds objects in it
 * for the tests to compare. ImportedProject does the run and the loading in its constructor and
 * keeps the exit status, log and document. The lookup functions start from the root's children or
 * from a known element and resolve ids through the document's object index. StructureFaults walks
 * the whole tree instead and returns its findings as text, so an empty list means that its checks
 * found nothing.
 */
#include "import/Objects/ReadBack.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "ProjectXml/XmlUtils.h"

namespace ReadBack {

Text TemplateModulePath()
{
    return U16(std::string(TESS_SOURCE_DIR) + "/Resources/libTessaronAAF.so");
}

XmlUtils::Element* Follow(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* element, const std::string& path)
{
    const XmlUtils::Element* ref = Child(element, path);
    // Null means either that the path led to no element or that the id is unknown.
    return ref ? doc.FindObjectElement(XmlUtils::ToText(ref->getAttribute(u"ObjectRef"))) : nullptr;
}

std::vector<XmlUtils::Element*> FollowList(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* element,
                                    const std::string& path)
{
    std::vector<XmlUtils::Element*> out;
    std::vector<Text> ids;
    XmlUtils::CollectReferences(Child(element, path), ids);
    // An unknown id still takes its place in the result, so that entry i here remains entry i of
    // the list. Callers must expect null entries.
    for (const Text& id : ids)
        out.push_back(doc.FindObjectElement(id));
    return out;
}

std::vector<std::string> ParamNames(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* component,
                                    const std::string& componentLevel)
{
    std::vector<std::string> names;
    for (XmlUtils::Element* param : FollowList(doc, component, componentLevel + "/Params"))
        names.push_back(param ? TextAt(param, "Name") : "<unresolved>");
    return names;
}

std::vector<WrittenObject> WrittenObjects(const TessAAFImport::ProjectDocument& doc)
{
    std::vector<WrittenObject> out;
    bool started = false;
    for (XmlUtils::Element* e = doc.GetRootElement()->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        const std::string id = Attr(e, u"ObjectID");
        // Once set, the flag stays set, so every later sibling is taken, whatever its id. Without
        // an object "41" the result is empty.
        started = started || id == "41";
        if (started)
            out.push_back({U8(XmlUtils::ToText(e->getNodeName())), id, e});
    }
    return out;
}

namespace {

void CheckIndexes(const XmlUtils::Element* element, const std::string& where, std::vector<std::string>& faults)
{
    // Every element sibling counts, whatever its name and whether or not it has an Index. A third
    // child with Index 1 is reported as "Index 1 at position 2".
    int position = 0;
    for (const XmlUtils::Element* e = element->getFirstElementChild(); e; e = e->getNextElementSibling(), ++position) {
        const std::string index = Attr(e, u"Index");
        const std::string name = U8(XmlUtils::ToText(e->getNodeName()));
        if (!index.empty() && index != std::to_string(position))
            faults.push_back(where + "/" + name + ": Index " + index + " at position " + std::to_string(position));
        CheckIndexes(e, where + "/" + name, faults);
    }
}

void CheckRefs(TessAAFImport::ProjectDocument& doc, const XmlUtils::Element* element, const std::string& where,
               std::vector<std::string>& faults)
{
    for (const XmlUtils::Element* e = element->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        const std::string name = U8(XmlUtils::ToText(e->getNodeName()));
        for (const char16_t* attr : {u"ObjectRef", u"ObjectURef"}) {
            // Tests for presence, since an attribute that is there but empty must still be looked
            // up.
            if (!e->hasAttribute(attr))
                continue;
            const Text id = XmlUtils::ToText(e->getAttribute(attr));
            if (!doc.FindObjectElement(id))
                faults.push_back(where + "/" + name + ": unresolved " + U8(id));
        }
        CheckRefs(doc, e, where + "/" + name, faults);
    }
}

} // namespace

std::vector<std::string> StructureFaults(TessAAFImport::ProjectDocument& doc)
{
    std::vector<std::string> faults;
    std::set<std::string> ids;
    for (XmlUtils::Element* e = doc.GetRootElement()->getFirstElementChild(); e; e = e->getNextElementSibling()) {
        const std::string id = Attr(e, u"ObjectID");
        // insert reports false for an id already in the set, so an id used three times gives two
        // lines. Objects without an ObjectID are passed over.
        if (!id.empty() && !ids.insert(id).second)
            faults.push_back("ObjectID " + id + " twice");
    }
    CheckIndexes(doc.GetRootElement(), "", faults);
    CheckRefs(doc, doc.GetRootElement(), "", faults);
    return faults;
}

std::vector<std::pair<std::string, std::string>> Keyframes(const std::string& text)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::stringstream keyframes(text);
    std::string keyframe;
    // "100,0.5,0;200,1,0;" gives (100, 0.5) and (200, 1): in the first keyframe the commas are at
    // 3 and 7, so the value is the 3 characters from position 4. Fields after the second comma are
    // dropped. Without a second comma the value runs to the end.
    while (std::getline(keyframes, keyframe, ';')) {
        if (keyframe.empty())
            continue;
        const size_t first = keyframe.find(',');
        const size_t second = keyframe.find(',', first + 1);
        out.emplace_back(keyframe.substr(0, first), keyframe.substr(first + 1, second - first - 1));
    }
    return out;
}

std::vector<XmlUtils::Element*> Objects(TessAAFImport::ProjectDocument& doc, const std::string& name)
{
    std::vector<XmlUtils::Element*> out;
    for (XmlUtils::Element* e = doc.GetRootElement()->getFirstElementChild(); e; e = e->getNextElementSibling())
        if (U8(XmlUtils::ToText(e->getNodeName())) == name)
            out.push_back(e);
    return out;
}

using testsupport::Quote;

ImportedProject::ImportedProject(const std::filesystem::path& aaf)
{
    namespace fs = std::filesystem;
    // The process id keeps parallel test processes apart. Within one process the same file stem
    // gives the same directory, which is emptied here, so two imports of one stem must not be
    // alive together.
    mDir = fs::temp_directory_path() / ("importobjs_" + aaf.stem().string() + "_" + std::to_string(::getpid()));
    fs::remove_all(mDir);
    fs::create_directories(mDir / "temp");
    const fs::path project = mDir / TessAAFImport::ProjectDocument::kTemplateName;
    // The shell runs this line, so each path is quoted. The redirection to the log comes before
    // 2>&1, so that error output lands in the log too.
    const std::string cmd = Quote(fs::path(TESS_BIN_DIR) / "tessaron-host") + " import --no --quiet --temp-dir " +
                            Quote(mDir / "temp") + " " + Quote(aaf) + " " + Quote(project) + " >" + Quote(mDir / "log") +
                            " 2>&1";
    const int raw = std::system(cmd.c_str());
    // system returns a wait status, not the exit code: 256 becomes 1. If the shell did not exit
    // normally, the status is -1.
    mStatus = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::ifstream in(mDir / "log", std::ios::binary);
    mLog.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Doc() stays null after a failed run or when no project was written, so tests check it before
    // use.
    if (mStatus == 0 && fs::exists(project))
        mDoc = std::make_unique<TessAAFImport::ProjectDocument>(U16((mDir / "module.so").string()));
}

ImportedProject::~ImportedProject()
{
    mDoc.reset();
    // With an error code the removal reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(mDir, ec);
}

} // namespace ReadBack
