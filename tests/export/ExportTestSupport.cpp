#include "export/ExportTestSupport.h"

#include <gtest/gtest.h>

#include "Import/XmlUtils.h"

namespace ExportTest {

std::unique_ptr<XmlUtils::Document> Parse(const std::string& xml)
{
    std::unique_ptr<XmlUtils::Document> doc;
    EXPECT_TRUE(XmlUtils::ParseBuffer(xml, doc)) << xml;
    return doc;
}

std::string Project(const std::string& body) { return "<TessaronProject Version=\"1\">" + body + "</TessaronProject>"; }

} // namespace ExportTest
