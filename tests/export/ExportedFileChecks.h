// Checks of an AAF file that the export wrote: the AAF layer's own (weak references resolve,
// the metadictionary is closed), every sequence's length the sum of its components less its
// transitions, and libgsf and python3-olefile (when installed) read it.
#pragma once
#include <string>
#include <vector>

namespace ExportTest {

std::vector<std::string> ExportedFileProblems(const std::string& path);

} // namespace ExportTest
