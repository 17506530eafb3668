// The layer's own checks of a written file (every weak reference resolves, the MetaDictionary is
// closed) and the independent compound-file readers; empty when all pass.
#pragma once
#include <string>
#include <vector>

namespace writertest {
std::vector<std::string> LayerCheckProblems(const std::string& path);
std::vector<std::string> IndependentReaderProblems(const std::string& path);
} // namespace writertest
