// tessaron-host import over the fixtures: every output passes the structure checker and holds the
// master clips and sequences that the fixture's note lists; damaged files fail with a clear line;
// a missing or broken template fails; the temporary project never stays behind.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>
#include "support/FixtureFiles.h"
#include "support/TestFiles.h"

#include "AAFStore/AAF.h"
#include "Platform/kvoString.h"
#include "support/ImportTestSupport.h"
#include "support/ProjectChecker.h"

namespace fs = std::filesystem;
using boost::property_tree::ptree;

namespace {

// The template in the source tree, handed to the checker along with each imported project.
const fs::path kTemplate = fs::path(TESS_SOURCE_DIR) / "Resources/tessaron_template.xml";

// Outcome of one run of the host. The status stays -1 unless the command exits normally, so it
// cannot pass for one of the expected codes 0 and 2. The log holds standard output and standard
// error together.
struct HostRun {
    int status = -1;
    std::string log;
};

using testsupport::Quote;

// tessaron-host import IN OUT, with its own temporary directory.
HostRun Import(const fs::path& in, const fs::path& out, const fs::path& temp, const std::string& extra = {})
{
    // The directory is made here so that callers can test afterwards whether it is empty;
    // fs::is_empty throws when the path does not exist. The log goes beside it and not inside, or
    // that test would always fail.
    fs::create_directories(temp);
    const fs::path log = temp.parent_path() / (out.filename().string() + ".log");
    // Paths are quoted for the shell, but extra is inserted as it is, so that it can carry an
    // option and its value. A caller that puts a path into it has to quote that path itself.
    const std::string cmd = Quote(fs::path(TESS_BIN_DIR) / "tessaron-host") + " import --no --quiet --temp-dir " +
                            Quote(temp) + " " + extra + " " + Quote(in) + " " + Quote(out) + " >" + Quote(log) +
                            " 2>&1";
    HostRun r;
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status and not the exit code, so the code has to be taken out
    // with WEXITSTATUS, and only after a normal exit.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.log = ImportTest::ReadFile(log);
    return r;
}

// Texts of the named child of every root element with the given name.
std::multiset<std::string> ObjectValues(const std::string& xml, const std::string& element, const std::string& child)
{
    // A multiset, because several objects may carry the same name.
    std::multiset<std::string> out;
    // The line break and the two spaces limit the search to elements at the first indent level,
    // and the space at the end keeps "Sequence" from matching a longer element name. The search
    // therefore depends on the layout of the output and on the element having attributes.
    const std::string open = "\n  <" + element + " ";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
        const size_t end = xml.find("\n  </" + element + ">", at);
        const size_t c = xml.find("<" + child + ">", at);
        // A child found behind the closing tag belongs to a later element, so this one has none
        // and is skipped.
        if (c == std::string::npos || c > end)
            continue;
        // Skips the opening tag: for "Name" that is 4 letters and 2 brackets, 6 characters. The
        // text is returned as it stands in the XML, with its escapes.
        const size_t s = c + child.size() + 2;
        out.insert(xml.substr(s, xml.find("</" + child + ">", s) - s));
    }
    return out;
}

std::string Unescape(std::string s)
{
    for (auto [from, to] : {std::pair<std::string, std::string>{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"},
                            {"&quot;", "\""}, {"&apos;", "'"}}) {
        // The search goes on behind the inserted text, so a replacement is not matched again by
        // the same pair: "&amp;amp;" becomes "&amp;" and stays so.
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
            s.replace(at, from.size(), to);
    }
    return s;
}

// The single video edit rate that a note's compositions (or the whole file) use, as "num/den";
// empty when there are several or none.
std::string NoteVideoRate(const ptree& tree)
{
    // A set, so a rate that appears both in the summary and in several compositions counts once.
    // The texts are compared, not the numbers.
    std::set<std::string> rates;
    auto add = [&](const std::string& r) {
        const size_t slash = r.find('/');
        if (slash == std::string::npos)
            return;
        // Separates picture rates from sound rates by size: 30000/1001 is about 29.97 and is kept,
        // 48000/1 is dropped. Texts without a slash, among them the empty default for a missing
        // edit_rate, have already been left out.
        if (std::stod(r.substr(0, slash)) / std::stod(r.substr(slash + 1)) <= 99.0)
            rates.insert(r);
    };
    if (auto edit = tree.get_child_optional("summary.edit_rates"))
        for (const auto& [rate, _] : *edit)
            add(rate);
    if (auto list = tree.get_child_optional("expect.compositions"))
        for (const auto& [_, c] : *list)
            add(c.get<std::string>("edit_rate", ""));
    // With several rates there is no telling which one the project should have, so the caller gets
    // an empty text and skips the rate check.
    return rates.size() == 1 ? *rates.begin() : std::string();
}

// What each top-level composition of a note's expectations holds: its clips (an effect wraps
// one) on picture and sound tracks, its picture transitions and its markers.
std::map<std::string, ImportTest::SequenceSummary> NoteSequences(const fs::path& note)
{
    std::map<std::string, ImportTest::SequenceSummary> out;
    ptree tree;
    try {
        // A note that is absent or cannot be parsed yields an empty map, which means no
        // expectations and not a failure.
        boost::property_tree::read_json(note.string(), tree);
    } catch (...) {
        return out;
    }
    auto list = tree.get_child_optional("expect.compositions");
    if (!list)
        return out;
    for (const auto& [_, c] : *list) {
        if (c.get<std::string>("usage", "") != "Usage_TopLevel")
            continue;
        ImportTest::SequenceSummary s;
        if (auto tracks = c.get_child_optional("tracks")) {
            for (const auto& [__, track] : *tracks) {
                // kind_equivalent goes before kind, and the legacy names are folded into the plain
                // ones, so that the counting below has to know just "picture" and "sound".
                std::string kind = track.get<std::string>("kind_equivalent", track.get<std::string>("kind", ""));
                if (kind == "LegacyPicture")
                    kind = "picture";
                if (kind == "LegacySound")
                    kind = "sound";
                if (auto items = track.get_child_optional("items")) {
                    for (const auto& [___, item] : *items) {
                        const std::string type = item.get<std::string>("type", "");
                        // An effect counts as one clip, the one it wraps, and its content is not
                        // counted again. Items flagged as missing are left out of the clip counts.
                        const bool clip = (type == "clip" || type == "effect") && !item.get<bool>("missing", false);
                        if (clip && kind == "picture")
                            ++s.videoItems;
                        if (clip && kind == "sound")
                            ++s.audioItems;
                        if (type == "transition" && kind == "picture")
                            ++s.transitions;
                    }
                }
            }
        }
        if (auto markers = c.get_child_optional("markers"))
            s.markers = int(markers->size());
        // Keyed by name, so of two compositions with the same name the later one replaces the
        // earlier.
        out[c.get<std::string>("name", "")] = s;
    }
    return out;
}

// The master mob names and top-level composition names that a fixture's note lists.
void NoteNames(const fs::path& note, std::set<std::string>& masters, std::set<std::string>& sequences,
               std::string* videoRate = nullptr)
{
    // An unreadable note leaves both sets and the rate untouched, so the caller then has no names
    // to look for.
    ptree tree;
    try {
        boost::property_tree::read_json(note.string(), tree);
    } catch (...) {
        return;
    }
    if (videoRate)
        *videoRate = NoteVideoRate(tree);
    // Decides by class and usage which names must turn up in the project. A master mob counts
    // unless it is marked as lower level, while a composition counts only when it is marked as top
    // level. Mobs without a name, or named "A Master Mob", are not expected.
    auto take = [&](const ptree& mob, const std::string& cls) {
        const std::string name = mob.get<std::string>("name", "");
        const std::string usage = mob.get<std::string>("usage", "");
        if (name.empty() || name == "A Master Mob")
            return;
        if (cls == "MasterMob" && usage != "Usage_LowerLevel")
            masters.insert(name);
        if (cls == "CompositionMob" && usage == "Usage_TopLevel")
            sequences.insert(name);
    };
    // Names come from two places in the note. The mobs list states the class of each entry; the
    // lists under expect do not need one, as the list itself settles it. Names found in both merge
    // in the sets.
    if (auto mobs = tree.get_child_optional("mobs"))
        for (const auto& [_, mob] : *mobs)
            take(mob, mob.get<std::string>("class", ""));
    if (auto expect = tree.get_child_optional("expect")) {
        if (auto list = expect->get_child_optional("master_mobs"))
            for (const auto& [_, mob] : *list)
                take(mob, "MasterMob");
        if (auto list = expect->get_child_optional("compositions"))
            for (const auto& [_, mob] : *list)
                take(mob, "CompositionMob");
    }
}

// Gives each test a directory for its outputs, logs and temporary projects. TearDown runs after a
// failed assertion too, so the directory is removed in that case as well.
class ImportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { dir = ImportTest::MakeTempDir("e2e"); }
    void TearDown() override { fs::remove_all(dir); }

    // Imports the file and checks what came out.
    void ImportAndCheck(const fs::path& aaf)
    {
        SCOPED_TRACE(aaf.filename().string());
        const fs::path out = dir / (aaf.stem().string() + ".xml");
        const fs::path temp = dir / ("tmp-" + aaf.stem().string());
        const HostRun r = Import(aaf, out, temp);
        // A failed assertion leaves this method, since the checks below need an output to read.
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_TRUE(fs::is_empty(temp)) << "the temporary project stayed behind";
        ImportTest::ProjectSummary summary;
        // Does two jobs: each returned problem becomes a failure of its own, and the summary is
        // filled with the item counts per sequence that the last loop compares.
        for (const auto& p : ImportTest::CheckProject(out, {kTemplate, true}, &summary))
            ADD_FAILURE() << p;

        const std::string xml = ImportTest::ReadFile(out);
        std::set<std::string> masters, sequences;
        std::string rate;
        // The note lies beside the fixture under the same name with .json. The path is copied
        // first because replace_extension changes the object it is called on.
        NoteNames(fs::path(aaf).replace_extension(".json"), masters, sequences, &rate);
        if (!rate.empty()) {
            // The project's video settings carry the file's frame rate as ticks per frame.
            const size_t slash = rate.find('/');
            // A rate of 25/1 gives 254016000000 / 25 = 10160640000 ticks per frame. The cast drops
            // any fraction.
            const double fps = std::stod(rate.substr(0, slash)) / std::stod(rate.substr(slash + 1));
            const std::string ticks = std::to_string(static_cast<long long>(254016000000.0 / fps));
            const size_t settings = xml.find("ObjectID=\"4\" Version=\"6\">");
            ASSERT_NE(settings, std::string::npos);
            // 11 is the length of "<FrameRate>". One character more than the number is compared,
            // the "<" of the closing tag, so a longer number with the same first digits does not
            // pass.
            EXPECT_EQ(xml.substr(xml.find("<FrameRate>", settings) + 11, ticks.size() + 1), ticks + "<")
                << "project rate of a file at " << rate;
        }
        const auto masterNames = ObjectValues(xml, "MasterClip", "Name");
        const auto sequenceNames = ObjectValues(xml, "Sequence", "Name");
        // The note may hold a name in escaped form, so both forms are looked up; one match is
        // enough.
        for (const auto& name : masters)
            EXPECT_TRUE(masterNames.count(name) || masterNames.count(Unescape(name))) << "no master clip " << name;
        for (const auto& name : sequences)
            EXPECT_TRUE(sequenceNames.count(name)) << "no sequence " << name;
        for (const auto& [name, expected] : NoteSequences(fs::path(aaf).replace_extension(".json"))) {
            auto found = summary.sequencesByName.find(name);
            if (found == summary.sequencesByName.end())
                continue; // reported above
            const auto& got = found->second;
            EXPECT_EQ(got.videoItems, expected.videoItems) << name << ": video clip items";
            EXPECT_EQ(got.audioItems, expected.audioItems) << name << ": audio clip items";
            EXPECT_EQ(got.transitions, expected.transitions) << name << ": transitions";
            EXPECT_EQ(got.markers, expected.markers) << name << ": markers";
        }
    }

    fs::path dir;
};

} // namespace

// One case per fixture file, so a failure names the file and ctest runs them side by side.
class ImportFixture : public ImportEndToEnd, public ::testing::WithParamInterface<fs::path> {};

TEST_P(ImportFixture, ImportsAndChecks)
{
    ImportAndCheck(GetParam());
}

// Every path returned becomes a case of its own. The prefixes Real and Synthetic keep the two
// groups apart, since two instantiations of one suite need different names, and allow either to be
// selected by filter.
INSTANTIATE_TEST_SUITE_P(Real, ImportFixture, ::testing::ValuesIn(testsupport::FixtureFiles("real")),
                         testsupport::FixtureCaseName);
INSTANTIATE_TEST_SUITE_P(Synthetic, ImportFixture, ::testing::ValuesIn(testsupport::FixtureFiles("synthetic")),
                         testsupport::FixtureCaseName);
// Without the shared fixtures there is nothing to instantiate.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ImportFixture);

TEST_F(ImportEndToEnd, DamagedFixturesFailCleanlyOrImport)
{
    // One test covers all damaged files, with the file name in the trace to tell them apart.
    const auto files = testsupport::FixtureFiles("damaged");
    if (files.empty())
        GTEST_SKIP() << "no fixtures";
    for (const auto& f : files) {
        SCOPED_TRACE(f.filename().string());
        ptree note;
        // Read without a catch: here the note decides which outcome is right, so an unreadable one
        // has to fail the test.
        boost::property_tree::read_json(fs::path(f).replace_extension(".json").string(), note);
        const std::string expect = note.get<std::string>("import", "");
        const fs::path out = dir / (f.stem().string() + ".xml");
        const fs::path temp = dir / ("tmp-" + f.stem().string());
        const HostRun r = Import(f, out, temp);
        // Must hold for both outcomes, after a refused file as well as after an import.
        EXPECT_TRUE(fs::is_empty(temp));
        if (expect == "error") {
            EXPECT_EQ(r.status, 2) << r.log;
            EXPECT_FALSE(fs::exists(out));
            EXPECT_NE(r.log.find("Cannot read the AAF file"), std::string::npos) << r.log;
        } else {
            // "error_or_repair" accepts exit code 0 or 2, and other values apart from "error"
            // accept only 0. The project is checked only after code 0, as a refused file gives
            // nothing to check.
            ASSERT_TRUE(r.status == 0 || (expect == "error_or_repair" && r.status == 2)) << r.log;
            if (r.status == 0)
                for (const auto& p : ImportTest::CheckProject(out, {kTemplate, true}))
                    ADD_FAILURE() << p;
        }
    }
}

TEST_F(ImportEndToEnd, MissingOrBrokenTemplateFails)
{
    const fs::path example = fs::path(TESS_BIN_DIR).parent_path() / "example/example.aaf";
    if (!fs::exists(example))
        GTEST_SKIP() << "no example file";
    struct Case {
        const char* name;
        const char* xml; // null: no template
    } cases[] = {
        {"missing", nullptr},
        {"malformed", "<TessaronProject><RootProjectItem>"},
        {"no root project item", "<TessaronProject><Project/></TessaronProject>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is pointed at a copy of the module in a directory of its own, so the test
        // controls which template lies next to it and leaves the one in the build alone.
        const fs::path moduleDir = dir / "module";
        // The cases share the directory. It is emptied first so that no template of the case
        // before remains, and because fs::copy_file fails if the target already exists.
        fs::remove_all(moduleDir);
        fs::create_directories(moduleDir);
        fs::copy_file(fs::path(TESS_LIB_DIR) / "libTessaronAAF.so", moduleDir / "libTessaronAAF.so");
        // The unnamed stream is destroyed at the end of the statement, which writes and closes the
        // file before the host starts.
        if (c.xml)
            std::ofstream(moduleDir / "tessaron_template.xml") << c.xml;
        const fs::path out = dir / "out.xml";
        const HostRun r = Import(example, out, dir / "tmp", "--module " + Quote(moduleDir / "libTessaronAAF.so"));
        // The failure has to be complete: exit code 2, no output, a log line that names the cause,
        // and nothing left in the temporary directory.
        EXPECT_EQ(r.status, 2) << r.log;
        EXPECT_FALSE(fs::exists(out));
        EXPECT_NE(r.log.find("Cannot read the project template"), std::string::npos) << r.log;
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

TEST_F(ImportEndToEnd, FileWithoutMobsGivesTheTemplateWithItsSettings)
{
    const fs::path empty = dir / "empty.aaf";
    {
        using namespace aafstore;
        // The file is made in a block of its own, so the file pointer is gone before the host
        // opens the same path. It is saved without adding a mob, which gives a valid but empty
        // input.
        aafProductIdentification_t ident;
        ident.companyName = u"Tessaron";
        ident.productName = u"tests";
        ident.productVersionString = u"1";
        Ptr<IAAFFile> file;
        ASSERT_EQ(AAFFileOpenNewModify(kvocore::utility::UTF8ToUTF16(empty.string()).c_str(), 0, &ident, &file),
                  AAFRESULT_SUCCESS);
        ASSERT_EQ(file->Save(), AAFRESULT_SUCCESS);
        ASSERT_EQ(file->Close(), AAFRESULT_SUCCESS);
    }
    const fs::path out = dir / "empty.xml";
    const HostRun r = Import(empty, out, dir / "tmp");
    ASSERT_EQ(r.status, 0) << r.log;
    for (const auto& p : ImportTest::CheckProject(out, {kTemplate, true}))
        ADD_FAILURE() << p;
    const std::string xml = ImportTest::ReadFile(out);
    // The output should hold the template's objects alone, so the ID 41, which an imported object
    // would take, must not appear.
    EXPECT_EQ(xml.find("ObjectID=\"41\""), std::string::npos) << "an object was imported";
    EXPECT_NE(xml.find("<VideoFieldType>2</VideoFieldType>"), std::string::npos);
    EXPECT_NE(xml.find("<EditingModeID>0f3c7317-cf5d-44e8-8b19-1bc6d7b05ce6</EditingModeID>"), std::string::npos);
    // With no composition to supply a rate, the project still gets 30000/1001 frames per second,
    // 8475667200 ticks per frame.
    EXPECT_NE(xml.find("<FrameRate>8475667200</FrameRate>"), std::string::npos);
    EXPECT_NE(xml.find("<NextSequenceID>1</NextSequenceID>"), std::string::npos);
}
