// tessaron-host as a user runs it: commands, options, exit status, progress, cancel.
#include "HostRun.h"
#include "Platform/kvoString.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <poll.h>
#include <cstdio>
#include <regex>

namespace {

using namespace e2e;

TEST_F(HostProgram, DescribePrintsTheConverter)
{
    // The import and the export line differ only in their first word, so both are looked for in
    // full.
    Result r = Run({"describe"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("import: AAF (*.aaf)  pattern *.aaf  format AAF"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("export: AAF (*.aaf)  pattern *.aaf  format AAF"), std::string::npos) << r.out;
}

TEST_F(HostProgram, UsageErrors)
{
    // In order: no command, operands missing, one operand too many, an operand where none is
    // taken, an unknown option, a buffer size of zero, one that is no number, and an option at the
    // end without its value.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"convert"},
        {"import", "only-one.aaf"},
        {"import", "a", "b", "c"},
        {"describe", "extra"},
        {"import", "--frobnicate", "a", "b"},
        {"import", "--buffer-size", "0", "a", "b"},
        {"import", "--buffer-size", "x", "a", "b"},
        {"import", "a", "b", "--temp-dir"},
    };
    for (const auto& args : cases) {
        Result r = Run(args);
        // 64 is EX_USAGE of sysexits.h. It keeps a wrong command line apart from a cancelled run,
        // which ends with 1, and a failed one, which ends with 2.
        EXPECT_EQ(r.status, 64) << (args.empty() ? "(none)" : args[0]);
        EXPECT_NE(r.err.find("usage:"), std::string::npos);
    }
    // Help that was asked for is a success and goes to standard output, while the usage text after
    // an error goes to standard error.
    Result help = Run({"import", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--buffer-size N"), std::string::npos);
}

TEST_F(HostProgram, FailuresExitWithTwoAndLeaveNothing)
{
    // A failed import must leave neither the destination nor its ".part" file, and the directory
    // for temporary files must be empty again.
    Result missing = Run({"import", "--temp-dir", tmp, dir + "/missing.aaf", dir + "/out.xml"});
    EXPECT_EQ(missing.status, 2) << missing.err;
    EXPECT_FALSE(Exists(dir + "/out.xml"));
    EXPECT_FALSE(Exists(dir + "/out.xml.part"));
    EXPECT_TRUE(List(tmp).empty());

    Result noProject = Run({"export", "--temp-dir", tmp, dir + "/missing.xml", dir + "/out.aaf"});
    EXPECT_EQ(noProject.status, 2);
    EXPECT_FALSE(Exists(dir + "/out.aaf"));

    Result badModule = Run({"describe", "--module", dir + "/nothing.so"});
    EXPECT_EQ(badModule.status, 2);

    // Without the host module object the import returns -1: a failure, and nothing ran.
    std::ofstream(dir + "/in.aaf") << "x";
    // The input exists this time, so the failure cannot be the missing file of the first case. The
    // -1 must appear in the message, and no progress may have been shown.
    Result withheld = Run({"import", "--temp-dir", tmp, dir + "/in.aaf", dir + "/out.xml"},
                          {"TESS_WITHHOLD_MODULE_OBJECT=1"});
    EXPECT_EQ(withheld.status, 2);
    EXPECT_NE(withheld.err.find("(-1)"), std::string::npos) << withheld.err;
    EXPECT_EQ(withheld.err.find("progress"), std::string::npos);
    EXPECT_FALSE(Exists(dir + "/out.xml"));
}

TEST_F(HostProgram, ImportWritesTheProjectAndShowsProgressAsLines)
{
    if (!Exists(kFixture))
        GTEST_SKIP() << "fixtures not present";
    // Seven bytes force the project through in very many pieces, 65536 in few; both must give a
    // project file and the same progress lines.
    for (const char* size : {"7", "65536"}) {
        Result r = Run({"import", "--no", "--buffer-size", size, "--temp-dir", tmp, kFixture, dir + "/out.xml"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(ReadFile(dir + "/out.xml").find("<?xml"), std::string::npos);
        EXPECT_TRUE(List(tmp).empty()) << "temporary project left behind";
        EXPECT_NE(r.err.find("Importing b_composition_tracks_tc_df.aaf"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("progress: 10%"), std::string::npos) << r.err;
    }
    // The quiet option removes the progress lines but leaves the exit status as it is.
    Result quiet = Run({"import", "--quiet", "--no", "--temp-dir", tmp, kFixture, dir + "/q.xml"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err.find("progress:"), std::string::npos);
}

// The project handed over in chunks is the same at every buffer size, one that divides its size
// exactly included (the generated ids aside, which differ from run to run).
TEST_F(HostProgram, ImportHandsOverTheSameProjectAtEveryBufferSize)
{
    if (!Exists(kFixture))
        GTEST_SKIP() << "fixtures not present";
    // Replaces each id of the form 8-4-4-4-12 in lower-case hex digits with "ID", so that two runs
    // can be compared as text. Everything else, including the order of elements, still has to
    // match.
    auto masked = [](std::string text) {
        static const std::regex id("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
        return std::regex_replace(text, id, "ID");
    };
    Result first = Run({"import", "--quiet", "--no", "--temp-dir", tmp, kFixture, dir + "/first.xml"});
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string expected = masked(ReadFile(dir + "/first.xml"));
    // Taken from the file as written, not from the masked text, because the buffer size counts
    // real bytes. The ids have a fixed width, so their new values do not change the size in the
    // later runs.
    const size_t size = ReadFile(dir + "/first.xml").size();
    ASSERT_GT(size, 2u);
    // Finds the smallest divisor above 1: for a size of 15, 2 leaves a remainder and 3 is taken.
    // The loop ends at the size itself at the latest, which is what a prime gives.
    size_t divisor = 2;
    while (size % divisor != 0)
        ++divisor;
    // One byte at a time, an odd small size, a size whose last piece is exactly full, the whole
    // project in one full piece, and one byte more than that. The full last piece is the case
    // where the end cannot be told from a short piece.
    for (size_t buffer : {size_t(1), size_t(7), divisor, size, size + 1}) {
        SCOPED_TRACE(buffer);
        Result r = Run({"import", "--quiet", "--no", "--buffer-size", std::to_string(buffer), "--temp-dir", tmp,
                        kFixture, dir + "/out.xml"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(masked(ReadFile(dir + "/out.xml")), expected);
        EXPECT_TRUE(List(tmp).empty());
    }
}

// A project that only the full XML parser reads (with comments, which the module's own scanner
// leaves to it) exports: the module loads that parser when it needs it, with the same AAF file.
TEST_F(HostProgram, ExportReadsAProjectThatNeedsTheFullParser)
{
    if (!Exists(kFixture))
        GTEST_SKIP() << "fixtures not present";
    Result imported = Run({"import", "--quiet", "--no", "--temp-dir", tmp, kFixture, dir + "/plain.xml"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    std::string xml = ReadFile(dir + "/plain.xml");
    const size_t declarationEnd = xml.find("?>");
    const size_t name = xml.find("<Name>");
    ASSERT_TRUE(declarationEnd != std::string::npos && name != std::string::npos);
    // The later position is filled first. The other way round, the text put in after the
    // declaration would move the name and make its saved position wrong.
    xml.insert(name, "<!-- before a name -->");
    // The 2 steps over "?>": an XML declaration must stay at the very start, so the comment can
    // only follow it.
    xml.insert(declarationEnd + 2, "\n<!-- a project with comments -->");
    std::ofstream(dir + "/commented.xml") << xml;
    for (const char* in : {"plain", "commented"}) {
        SCOPED_TRACE(in);
        Result r = Run({"export", "--temp-dir", tmp, dir + "/" + in + ".xml", dir + "/" + in + ".aaf"});
        EXPECT_EQ(r.status, 0) << r.err;
        // These four bytes begin the signature of a compound file, the container that an AAF file
        // is stored in.
        EXPECT_EQ(ReadFile(dir + "/" + in + ".aaf").substr(0, 4), std::string("\xD0\xCF\x11\xE0"));
    }
    // Both projects say the same, so the files differ only in their generated ids and times.
    EXPECT_EQ(ReadFile(dir + "/commented.aaf").size(), ReadFile(dir + "/plain.aaf").size());
    EXPECT_TRUE(List(tmp).empty());
}

// A question from the worker thread reaches the host's message box while the progress dialog
// runs; the answer comes from the option, else (no terminal) the default No.
TEST_F(HostProgram, QuestionsOfTheImportAreAnsweredByOptionOrDefault)
{
    const std::string aaf = std::string(TESS_SHARED_FIXTURES) + "/aaf/synthetic/i_embedded_pcm.aaf";
    if (!Exists(aaf))
        GTEST_SKIP() << "fixtures not present";
    // A null option means that none is given, so the question falls back to its default. extracted
    // tells whether the answer must lead to an audio file.
    struct Case {
        const char* option;
        const char* printed;
        bool extracted;
    };
    for (const Case& c : {Case{"--yes", "answer: Yes", true}, Case{"--no", "answer: No", false},
                          Case{nullptr, "answer: the default", false}}) {
        SCOPED_TRACE(c.printed);
        // The path is the same in each round and the file is removed at the end of it; otherwise
        // the file from the Yes round would make the No round fail.
        const std::string wav = dir + "/extracted.wav";
        std::vector<std::string> args{"import", "--temp-dir", tmp, "--save-path", wav};
        if (c.option)
            args.push_back(c.option);
        args.push_back(aaf);
        args.push_back(dir + "/out.xml");
        Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const size_t dialog = r.err.find("Importing i_embedded_pcm.aaf");
        const size_t question = r.err.find("Extract to a file (Yes) or replace with placeholder (No)?");
        ASSERT_NE(question, std::string::npos) << r.err;
        // If the dialog's text is missing, find gives npos, the largest value, so this comparison
        // fails as well. The same holds for the progress line below.
        EXPECT_LT(dialog, question) << "asked while the progress dialog runs";
        EXPECT_LT(r.err.find("progress: 10%"), question);
        // The search starts at the question, so only an answer printed after it counts.
        EXPECT_NE(r.err.find(c.printed, question), std::string::npos) << r.err;
        EXPECT_EQ(Exists(wav), c.extracted);
        // The line about the save path must appear exactly when a file was extracted, neither
        // without one nor missing with one.
        EXPECT_EQ(r.err.find("save as: " + wav) != std::string::npos, c.extracted) << r.err;
        (void)std::remove(wav.c_str());
        EXPECT_TRUE(List(tmp).empty());
    }
}

// The log dialog comes after the progress dialog when the import collected warnings, and not at all
// without them.
TEST_F(HostProgram, ImportLogOnlyWithWarnings)
{
    const std::string warned = std::string(TESS_SHARED_FIXTURES) + "/aaf/synthetic/c_transitions.aaf";
    if (!Exists(warned) || !Exists(kFixture))
        GTEST_SKIP() << "fixtures not present";
    Result r = Run({"import", "--no", "--temp-dir", tmp, warned, dir + "/out.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The heading, the full path of the source and the sentence around it are matched as one text,
    // so a changed line break between them also fails.
    const size_t log = r.err.find("== AAF Import Log ==\nThe AAF file \"" + warned +
                                  "\" could not be imported completely and/or accurately, as logged below:\n");
    ASSERT_NE(log, std::string::npos) << r.err;
    // rfind gives the last progress line, so the whole progress output must come before the log.
    EXPECT_LT(r.err.rfind("progress:"), log);
    EXPECT_NE(r.err.find("Transition was ignored.", log), std::string::npos);
    EXPECT_EQ(r.err.find("\r"), std::string::npos) << "log lines end in LF on a terminal";

    Result clean = Run({"import", "--no", "--temp-dir", tmp, kFixture, dir + "/clean.xml"});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.err.find("Log =="), std::string::npos) << clean.err;
}

// On a terminal the progress is a bar, and a question that no option answers is asked there; so is
// the place for the extracted audio.
TEST_F(HostProgram, OnATerminalProgressIsABarAndQuestionsAreAsked)
{
    const std::string aaf = std::string(TESS_SHARED_FIXTURES) + "/aaf/synthetic/i_embedded_pcm.aaf";
    if (!Exists(aaf))
        GTEST_SKIP() << "fixtures not present";
    // A pseudo-terminal: the test holds the master side and plays the user, while the program gets
    // the other side. O_NOCTTY keeps it from becoming the test's own controlling terminal. Access
    // must be granted and unlocked before the other side can be opened.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    const std::string wav = dir + "/chosen.wav";
    pid_t pid = ::fork();
    // The child puts the terminal on its input and standard error and then becomes the host
    // program. If that fails, _exit ends it with 127 without running the test's own clean-up a
    // second time.
    if (pid == 0) {
        ::setsid();
        int tty = ::open(slave.c_str(), O_RDWR);
        // Standard output goes to a file, so the text read from the master is what the program
        // writes to standard error, plus the terminal's echo of the answers.
        int out = ::open((dir + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(tty, 0);
        ::dup2(out, 1);
        ::dup2(tty, 2);
        ::execl(kHost.c_str(), kHost.c_str(), "import", "--temp-dir", tmp.c_str(), aaf.c_str(),
                (dir + "/out.xml").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Answers each prompt as it appears, until the program has ended.
    std::string seen;
    bool askedQuestion = false, askedPath = false, open = true;
    // Each round waits at most about 5 ms, so 2000 rounds bound the wait at roughly ten seconds
    // and a hanging program cannot block the test run.
    for (int i = 0; i < 2000; ++i) {
        pollfd p{master, POLLIN, 0};
        if (open && ::poll(&p, 1, 5) > 0) {
            char chunk[4096];
            ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n > 0)
                seen.append(chunk, static_cast<size_t>(n));
            else
                open = false; // the program closed the terminal
        } else if (!open) {
            // Once the terminal is closed there is nothing left to poll, so a short sleep keeps
            // the loop from spinning until waitpid reports the end.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // The search covers all the text so far, so a prompt that arrives in two reads is still
        // found. The flag keeps it from being answered again in later rounds.
        if (!askedQuestion && seen.find("Yes or No? [y/N] ") != std::string::npos) {
            askedQuestion = true;
            ASSERT_EQ(::write(master, "y\n", 2), 2);
        }
        if (!askedPath && seen.find("Save as [") != std::string::npos) {
            askedPath = true;
            // The line end is needed: the terminal hands typed text to the program by whole lines.
            const std::string line = wav + "\n";
            ASSERT_EQ(::write(master, line.data(), line.size()), static_cast<ssize_t>(line.size()));
        }
        int status = 0;
        // WNOHANG lets the loop go on reading while the program runs. Setting pid to -1 marks the
        // child as collected, so that the code after the loop does not signal it.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
            break;
        }
    }
    for (;;) { // what the program wrote before it ended
        pollfd p{master, POLLIN, 0};
        char chunk[4096];
        // The poll has no timeout, so the loop takes what is still buffered and stops without
        // blocking when there is no more.
        ssize_t n = ::poll(&p, 1, 0) > 0 ? ::read(master, chunk, sizeof chunk) : 0;
        if (n <= 0)
            break;
        seen.append(chunk, static_cast<size_t>(n));
    }
    // A positive pid means that the rounds ran out with the program still running: it is killed
    // and collected, and the test fails with what was seen.
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ADD_FAILURE() << "the import did not end: " << seen;
    }
    ::close(master);
    EXPECT_TRUE(askedQuestion) << seen;
    EXPECT_TRUE(askedPath) << seen;
    // The carriage return before the title takes the cursor back to the start of the line, so the
    // bar is drawn over itself.
    EXPECT_NE(seen.find("\rImporting i_embedded_pcm.aaf [###"), std::string::npos) << "a bar: " << seen;
    EXPECT_EQ(seen.find("progress: "), std::string::npos) << "no plain lines on a terminal";
    EXPECT_TRUE(Exists(wav)) << "the path typed on the terminal is used";
    EXPECT_TRUE(Exists(dir + "/out.xml"));
    EXPECT_TRUE(List(tmp).empty());
}

TEST_F(HostProgram, CtrlCCancelsTheRunningImport)
{
    std::ofstream(dir + "/in.aaf") << "x";
    // The fixture replaces the one-byte file when it is there. Since the work is held until the
    // cancel, the test can run without it, and the name in.aaf gives the same dialog title in both
    // cases.
    if (Exists(kFixture))
        (void)std::system(("cp '" + kFixture + "' '" + dir + "/in.aaf'").c_str());
    // Spawn does not wait for the program, so the test can watch its output and send the signal;
    // Wait collects the result later.
    pid_t pid = Spawn({"import", "--no", "--temp-dir", tmp, dir + "/in.aaf", dir + "/out.xml"},
                      {"TESSARON_HOST_HOLD_WORK=1"});
    // The work is held until the cancel; wait for the progress dialog to come up.
    bool up = false;
    // Up to 4000 rounds of 5 ms, about twenty seconds. The signal must not be sent before the
    // dialog is up, or it would hit the start of the program instead of a running import.
    for (int i = 0; i < 4000 && !up; ++i) {
        up = ReadFile(dir + "/stderr").find("Importing in.aaf") != std::string::npos;
        if (!up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(up) << ReadFile(dir + "/stderr");
    ::kill(pid, SIGINT);
    Result r = Wait(pid);
    // A cancel has its own exit status, 1, and leaves no output and no temporary files, as a
    // failure does.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("cancelled"), std::string::npos);
    EXPECT_FALSE(Exists(dir + "/out.xml"));
    EXPECT_FALSE(Exists(dir + "/out.xml.part"));
    EXPECT_TRUE(List(tmp).empty());
}

TEST_F(HostProgram, ExportShowsTheSettings)
{
    // Whatever the run makes of this project, the settings dialog is written out first.
    std::ofstream(dir + "/in.xml") << "<?xml version=\"1.0\"?><TessaronProject/>";
    Result r = Run({"export", "--legacy", "--temp-dir", tmp, dir + "/in.xml", dir + "/out.aaf"});
    EXPECT_NE(r.err.find("legacy AAF: yes, embed audio: no"), std::string::npos) << r.err;
    // The project is nearly empty, so success and failure are both accepted here; a usage error or
    // a crash is not.
    EXPECT_TRUE(r.status == 0 || r.status == 2);
    EXPECT_TRUE(List(tmp).empty());
}

// An export reports success only with an AAF file at the destination; otherwise it fails and the
// file that was there stays as it was.
TEST_F(HostProgram, ExportSucceedsOnlyWithAnAAFFile)
{
    std::ofstream(dir + "/in.xml") << "<?xml version=\"1.0\"?><TessaronProject/>";
    // The old content is a marker: after a failed export the file must still hold exactly these
    // three letters.
    std::ofstream(dir + "/out.aaf") << "old";
    Result r = Run({"export", "--temp-dir", tmp, dir + "/in.xml", dir + "/out.aaf"});
    const std::string written = ReadFile(dir + "/out.aaf");
    // Either outcome is allowed, but each has its own terms: success needs the signature of a
    // compound file at the destination, failure needs status 2, the old content and a message with
    // the reason.
    if (r.status == 0) {
        EXPECT_EQ(written.substr(0, 4), std::string("\xD0\xCF\x11\xE0")) << "not an AAF file: " << written.substr(0, 60);
    } else {
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(written, "old");
        EXPECT_NE(r.err.find("export failed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("cannot write AAF files yet"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(List(tmp).empty());
    // The full listing catches any extra file beside the output, a ".part" file for instance. It
    // is sorted first, so the order in which List returns the names does not matter.
    std::vector<std::string> beside = List(dir);
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"in.xml", "out.aaf", "stderr", "stdout", "tmp"}));
}

} // namespace
