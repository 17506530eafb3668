// Helpers of the export tests: project documents from XML text, and small projects.
#pragma once
#include <memory>
#include <string>

#include "ProjectXml/XmlTree.h"

namespace ExportTest {

// The document of the XML text; fails the test when it does not parse.
std::unique_ptr<XmlUtils::Document> Parse(const std::string& xml);
// "<TessaronProject Version=\"1\">" + body + "</TessaronProject>".
std::string Project(const std::string& body);

} // namespace ExportTest

#include "Export/TessAAFExporter.h"

namespace ExportTest {

// Converts the project text with a converter of the form (no file is written).
std::unique_ptr<TessAAFExport::Exporter> Convert(const std::string& xml, bool legacy, bool* ok = nullptr);
// The model as text, one line per composition, track, clip and marker.
std::string Dump(const TessAAFExport::Exporter& exporter);

} // namespace ExportTest
