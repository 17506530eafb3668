/*
 * Converts the XML text in the file that SMOKE_XML names and prints the result; without that
 * variable the test is skipped.
 */
#include <gtest/gtest.h>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include "export/ExportTestSupport.h"
TEST(Smoke, Dump)
{
    const char* p = std::getenv("SMOKE_XML");
    if (!p) GTEST_SKIP();
    std::ifstream in(p);
    std::stringstream s; s << in.rdbuf();
    bool ok = false;
    auto e = ExportTest::Convert(s.str(), std::getenv("SMOKE_LEGACY") != nullptr, &ok);
    std::printf("ok=%d\n%s", ok, ExportTest::Dump(*e).c_str());
}
