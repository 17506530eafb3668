// Checks of an AAF file that the export wrote: the AAF layer's own (weak references resolve,
// the metadictionary is closed), every sequence's length the sum of its components less its
// transitions, and libgsf and python3-olefile (when installed) read it.
#pragma once
#include <string>
#include <vector>

namespace ExportTest {

std::vector<std::string> ExportedFileProblems(const std::string& path);

// The file as lines: "pattern editprotocol" or "pattern none"; then per mob "<kind> '<name>'"
// and per slot of a composition mob "  <id> '<name>' <kind> <rate>: <segment>", a segment
// written as clip(<start>,<length>,'<mob name>',<slot>), filler(<length>), scope[...],
// tc(<start>,<fps>,drop|nondrop,<length>) or marker(<position>); kinds Picture, Sound,
// Timecode, LegacyPicture, LegacySound, DescriptiveMetadata or other.
std::vector<std::string> DescribeAAF(const std::string& path);

} // namespace ExportTest
