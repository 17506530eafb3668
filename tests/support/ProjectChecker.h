// An independent structure check of an imported host project (raw Xerces DOM, none of the
// module's helpers). Every problem found is one line of text; an empty list means the project
// passed.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace ImportTest {

struct ProjectCheckOptions {
    // The template the project was built on: its root-level objects must stand unchanged in
    // name, id and order at the start of the project, with the root project item's lists.
    std::filesystem::path templatePath;
    // Require ObjectIDs 41..N without gaps (only when nothing failed during the import).
    bool requireDenseIds = true;
};

// What one imported sequence holds.
struct SequenceSummary {
    int videoItems = 0;
    int audioItems = 0;
    int transitions = 0;
    int markers = 0;
    bool operator==(const SequenceSummary&) const = default;
};

struct ProjectSummary {
    int masterClips = 0;
    int sequences = 0;
    int clipTrackItems = 0;
    int transitionItems = 0;
    int links = 0;
    int media = 0;
    // By sequence name (UTF-8, as written).
    std::map<std::string, SequenceSummary> sequencesByName;
};

// Checks the project file; fills the summary when given.
std::vector<std::string> CheckProject(const std::filesystem::path& projectPath, const ProjectCheckOptions& options,
                                      ProjectSummary* summary = nullptr);

} // namespace ImportTest
