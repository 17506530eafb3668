/*
 * Gives the import tests unique temporary folders and short look-ups over a project document's
 * elements.
 */
#include "support/ImportTestSupport.h"

#include <atomic>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ProjectXml/XmlUtils.h"

namespace ImportTest {

std::filesystem::path MakeTempDir(const std::string& tag)
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once and the counter separates calls
    // within one, so remove_all clears what an earlier process with the same id left behind.
    auto dir = std::filesystem::temp_directory_path() /
               ("tess-import-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

kvocore::UTF16String ModulePath()
{
    return kvocore::utility::UTF8ToUTF16(std::string(TESS_SOURCE_DIR) + "/Resources/module.so");
}

kvocore::UTF16String Value(const XmlUtils::Element* e, const char16_t* name)
{
    kvocore::UTF16String t;
    XmlUtils::GetChildText(e, name, t);
    return t;
}

std::vector<XmlUtils::Element*> Objects(TessAAFImport::ProjectDocument& doc, const char16_t* name)
{
    std::vector<XmlUtils::Element*> out;
    // Only direct children of the root are visited; nested elements of that name are not returned.
    for (XmlUtils::Element* e = doc.GetRootElement()->getFirstElementChild(); e; e = e->getNextElementSibling())
        if (XmlUtils::TextView(e->getNodeName()) == name)
            out.push_back(e);
    return out;
}

} // namespace ImportTest
