// Helpers shared by the import tests.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "ProjectXml/XmlTree.h"

#include "Import/Run/ProjectDocument.h"
#include "support/TestFiles.h"

namespace ImportTest {

// A fresh, empty directory under the system temporary directory.
std::filesystem::path MakeTempDir(const std::string& tag);
using testsupport::ReadFile;

// A module path in the source tree, for a project document made in a test.
kvocore::UTF16String ModulePath();
// The text of the element's first child of that name; empty when there is none.
kvocore::UTF16String Value(const XmlUtils::Element* e, const char16_t* name);
// The root's objects of that element name, in document order.
std::vector<XmlUtils::Element*> Objects(TessAAFImport::ProjectDocument& doc, const char16_t* name);

} // namespace ImportTest
