// Kept apart from the model's headers: the layer's test helpers bring the layer's own value types.
#include "writer/WriterLayerChecks.h"

#include "aafstore/CfbTestHelpers.h"
#include "aafstore/StoreTestHelpers.h"

namespace writertest {

// Both checks take the path of a written file and hand back lines of text, one for each failure
// found, so a caller compares the result with an empty vector. One walks the file through the
// store layer, the other lists it with outside readers.
std::vector<std::string> LayerCheckProblems(const std::string& path)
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
    // A walk that met no weak reference would also leave unresolved at zero, so the count itself
    // must be above zero.
    if (stats.weak == 0)
        problems.push_back("no weak references at all");
    for (const std::string& p : storetest::ClosureProblems(*store))
        problems.push_back("metadictionary: " + p);
    return problems;
}

std::vector<std::string> IndependentReaderProblems(const std::string& path)
{
    std::vector<std::string> problems;
    // A reader that is absent is passed over, so an empty result can also mean that neither one
    // ran.
    if (cfbtest::HaveGsf()) {
        auto listed = cfbtest::GsfList(path);
        if (listed.empty() || listed.front().rfind("gsf failed", 0) == 0)
            problems.push_back("gsf: " + (listed.empty() ? std::string("nothing listed") : listed.front()));
    }
    if (cfbtest::HaveOlefile()) {
        cfbtest::TempDir tmp;
        auto dumps = cfbtest::OlefileDumps({path}, tmp);
        if (dumps[path].empty())
            problems.push_back("olefile read nothing");
    }
    return problems;
}

} // namespace writertest
