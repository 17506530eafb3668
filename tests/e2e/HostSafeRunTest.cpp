// tessaron-host in real environments: runs at once, slips of the user, pipes, full disks, long
// names, damaged files. Whatever goes wrong, the run says why and leaves nothing behind.
#include "AAFStore/MetaDict.h"
#include "AAFStore/ObjectStore.h"
#include "HostRun.h"
#include "Platform/kvoString.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <functional>
#include <poll.h>
#include <regex>
#include <sched.h>
#include <set>
#include <sys/mount.h>

namespace {

using namespace e2e;

const std::string kExample = std::string(TESS_BIN_DIR) + "/../example/example.aaf";

// Puts the same word in place of each lower-case UUID, so that two conversions of one file compare
// equal even if their identifiers differ. Upper-case identifiers are left as they are.
std::string Masked(const std::string& text)
{
    static const std::regex id("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
    return std::regex_replace(text, id, "ID");
}

// Takes the names by value and sorts that copy, so that comparisons do not depend on the order in
// which List returns them.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Every file below dir with its bytes and permissions, to see that a refused run changed nothing.
std::string Snapshot(const std::string& dir)
{
    std::string out;
    for (const std::string& name : Sorted(List(dir))) {
        const std::string path = dir + "/" + name;
        // lstat describes a symbolic link itself instead of following it. The mode also holds the
        // file type, so a pipe replaced by a regular file shows up even when the permissions are
        // equal.
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        out += name + " " + std::to_string(st.st_mode) + "\n";
        // Folders are walked recursively and regular files add a hash of their bytes. Pipes and
        // links add only their name and mode: opening a pipe that nobody writes to would block the
        // test.
        if (S_ISDIR(st.st_mode))
            out += Snapshot(path);
        else if (S_ISREG(st.st_mode))
            out += std::to_string(std::hash<std::string>{}(ReadFile(path))) + "\n";
    }
    return out;
}

// Adds a bounded wait to the fixture, for runs that might hang. A process is reaped once, so a pid
// goes either to Wait or to WaitWithin, never to both.
class SafeRun : public HostProgram {
protected:
    // Waits at most seconds for the run; a run that is still going is killed and reported.
    Result WaitWithin(pid_t pid, int seconds, const Launch& launch = {})
    {
        // 200 polls of 5 ms make one second, so 60 s are 12000 polls; the time spent in the calls
        // comes on top.
        for (int i = 0; i < seconds * 200; ++i) {
            int status = 0;
            // With WNOHANG, waitpid gives 0 while the run is still going and the pid once it has
            // ended, which also reaps it.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                Result r;
                r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                r.out = ReadFile(launch.stdoutPath.empty() ? dir + "/stdout" : launch.stdoutPath);
                r.err = ReadFile(launch.stderrPath.empty() ? dir + "/stderr" : launch.stderrPath);
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(pid, SIGKILL);
        // The killed process still has to be reaped, and what it printed so far goes into the
        // failure message.
        Result r = Wait(pid, launch);
        // Replaces the 137 of the kill by a value that no exit code or signal can give, so a
        // status check in the caller fails as well.
        r.status = -2;
        ADD_FAILURE() << "the run did not end within " << seconds << " s: " << r.err;
        return r;
    }
};

// Two runs never share a temporary file: eight imports at once, of eight different files that
// are all named project.aaf, each hand over their own project.
TEST_F(SafeRun, SameNamedImportsAtOnceEachGetTheirOwnProject)
{
    const char* files[] = {"a_master_tape_file_ntsc", "b_composition_tracks_tc_df", "c_transitions",
                           "d_effects_parameters", "e_speed_change", "f_nested_composition", "j_markers",
                           "k1_pal_25"};
    for (const char* f : files)
        if (!Exists(kSynthetic + f + ".aaf"))
            GTEST_SKIP() << "fixtures not present";
    const size_t n = std::size(files);
    std::vector<std::string> expected(n);
    for (size_t i = 0; i < n; ++i) {
        // A folder for each file lets all eight inputs carry the same base name while their
        // contents differ.
        const std::string folder = dir + "/" + std::to_string(i);
        ::mkdir(folder.c_str(), 0755);
        CopyFile(kSynthetic + files[i] + ".aaf", folder + "/project.aaf");
        // The reference: each file is imported on its own first, with nothing else running, and
        // its masked project is what the simultaneous run must give again.
        Result alone = Run({"import", "--quiet", "--no", "--temp-dir", tmp, folder + "/project.aaf", folder + "/alone.xml"});
        ASSERT_EQ(alone.status, 0) << files[i] << ": " << alone.err;
        expected[i] = Masked(ReadFile(folder + "/alone.xml"));
    }
    // If a project were equal to the first one, a mix-up between those two would pass unnoticed
    // below.
    for (size_t i = 1; i < n; ++i)
        ASSERT_NE(expected[i], expected[0]) << "the files must differ";
    std::vector<pid_t> pids;
    std::vector<Launch> launches(n);
    // All runs are started before any is waited for, and they share one temporary folder on
    // purpose, since that is where equal names would collide. The captures must be separate, or
    // the runs would overwrite each other's messages.
    for (size_t i = 0; i < n; ++i) {
        const std::string folder = dir + "/" + std::to_string(i);
        launches[i].stdoutPath = folder + "/stdout";
        launches[i].stderrPath = folder + "/stderr";
        pids.push_back(Spawn({"import", "--quiet", "--no", "--temp-dir", tmp, folder + "/project.aaf",
                              folder + "/together.xml"},
                             launches[i]));
    }
    // Waiting in the order of the start is enough: a run that ends earlier keeps its status until
    // it is reaped. The temporary folder is checked only after the last one, because a run still
    // going may have files there.
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(files[i]);
        Result r = Wait(pids[i], launches[i]);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Masked(ReadFile(dir + "/" + std::to_string(i) + "/together.xml")), expected[i]);
    }
    EXPECT_TRUE(List(tmp).empty());
}

// A run that cannot be done is refused at once, says what and where, and changes nothing: the
// input, the output and the folders stay as they were.
TEST_F(SafeRun, RefusedRunsSayWhyAndChangeNothing)
{
    ASSERT_TRUE(Exists(kExample)) << "the build writes " << kExample;
    // One refused run: setUp makes the files of the case in an empty folder and returns the
    // command with its paths, and said is a part of the message expected on standard error. The
    // options common to the cases are added by the loop.
    struct Case {
        const char* what;
        std::function<std::vector<std::string>(const std::string& d)> setUp; // returns the arguments
        std::string said; // "@" stands for the folder of the case
    };
    const Case cases[] = {
        {"missing input",
         [](const std::string& d) { return std::vector<std::string>{"import", d + "/missing.aaf", d + "/out.xml"}; },
         "@/missing.aaf\": it does not exist."},
        {"input is a folder",
         [](const std::string& d) {
             ::mkdir((d + "/folder.aaf").c_str(), 0755);
             return std::vector<std::string>{"import", d + "/folder.aaf", d + "/out.xml"};
         },
         "@/folder.aaf\": it is a folder."},
        {"input is a pipe",
         [](const std::string& d) {
             ::mkfifo((d + "/pipe.aaf").c_str(), 0644);
             // Nobody ever writes to this pipe, so a plain open for reading would wait forever;
             // the run has to find out the file type before that.
             return std::vector<std::string>{"import", d + "/pipe.aaf", d + "/out.xml"};
         },
         "@/pipe.aaf\": it is not a regular file"},
        {"input is a device",
         [](const std::string& d) { return std::vector<std::string>{"import", "/dev/zero", d + "/out.xml"}; },
         "\"/dev/zero\": it is not a regular file"},
        {"input path is not UTF-8",
         [](const std::string& d) {
             // The byte 0xFF cannot occur in UTF-8. The message is expected to show it as the four
             // characters \xFF, which is why the backslash is doubled in the expected text.
             CopyFile(kExample, d + "/bad\xff.aaf");
             return std::vector<std::string>{"import", d + "/bad\xff.aaf", d + "/out.xml"};
         },
         "@/bad\\xFF.aaf is not valid UTF-8"},
        {"output is a folder",
         [](const std::string& d) {
             CopyFile(kExample, d + "/in.aaf");
             ::mkdir((d + "/out.xml").c_str(), 0755);
             return std::vector<std::string>{"import", d + "/in.aaf", d + "/out.xml"};
         },
         "cannot write @/out.xml: it is a folder"},
        {"output is a pipe",
         [](const std::string& d) {
             CopyFile(kExample, d + "/in.aaf");
             ::mkfifo((d + "/out.xml").c_str(), 0644);
             return std::vector<std::string>{"import", d + "/in.aaf", d + "/out.xml"};
         },
         "cannot write @/out.xml: it is not a regular file"},
        {"output is the input",
         [](const std::string& d) {
             CopyFile(kExample, d + "/p.aaf");
             return std::vector<std::string>{"import", d + "/p.aaf", d + "/p.aaf"};
         },
         "the output @/p.aaf is the input file; nothing was written"},
        {"output is a hard link of the input",
         [](const std::string& d) {
             // Both names lead to the same file on disk, so comparing the path texts would not
             // reveal that the output is the input.
             CopyFile(kExample, d + "/p.aaf");
             (void)::link((d + "/p.aaf").c_str(), (d + "/link.xml").c_str());
             return std::vector<std::string>{"import", d + "/p.aaf", d + "/link.xml"};
         },
         "the output @/link.xml is the input file"},
        {"output is a symbolic link to the input",
         [](const std::string& d) {
             // The link's target is relative and is looked up from the folder of the link, so it
             // reaches the p.aaf beside it.
             CopyFile(kExample, d + "/p.aaf");
             (void)::symlink("p.aaf", (d + "/link.xml").c_str());
             return std::vector<std::string>{"import", d + "/p.aaf", d + "/link.xml"};
         },
         "the output @/link.xml is the input file"},
        {"export over its project",
         [](const std::string& d) {
             // An empty project element will do here, because the expected refusal is about the
             // two paths and not about the content.
             std::ofstream(d + "/p.xml") << "<?xml version=\"1.0\"?><TessaronProject/>";
             return std::vector<std::string>{"export", d + "/p.xml", d + "/p.xml"};
         },
         "the output @/p.xml is the input file"},
        {"export of a pipe",
         [](const std::string& d) {
             ::mkfifo((d + "/pipe.xml").c_str(), 0644);
             return std::vector<std::string>{"export", d + "/pipe.xml", d + "/out.aaf"};
         },
         "cannot read @/pipe.xml: it is not a regular file"},
        {"export to a folder",
         [](const std::string& d) {
             std::ofstream(d + "/p.xml") << "<?xml version=\"1.0\"?><TessaronProject/>";
             ::mkdir((d + "/out.aaf").c_str(), 0755);
             return std::vector<std::string>{"export", d + "/p.xml", d + "/out.aaf"};
         },
         "Cannot write the AAF file \"@/out.aaf\": it is a folder."},
        {"export to a pipe",
         [](const std::string& d) {
             std::ofstream(d + "/p.xml") << "<?xml version=\"1.0\"?><TessaronProject/>";
             ::mkfifo((d + "/out.aaf").c_str(), 0644);
             return std::vector<std::string>{"export", d + "/p.xml", d + "/out.aaf"};
         },
         "Cannot write the AAF file \"@/out.aaf\": it is not a regular file."},
        {"export over a read-only file",
         [](const std::string& d) {
             std::ofstream(d + "/p.xml") << "<?xml version=\"1.0\"?><TessaronProject/>";
             // The text gives the snapshot something to compare: a truncated or rewritten file
             // would change its hash. The permissions are taken away only after writing, since the
             // stream needs them to open the file.
             std::ofstream(d + "/out.aaf") << "keep";
             ::chmod((d + "/out.aaf").c_str(), 0444);
             return std::vector<std::string>{"export", d + "/p.xml", d + "/out.aaf"};
         },
         "Cannot overwrite \"@/out.aaf\" because it's either Read-only or currently opened by another program."},
        {"read-only output",
         [](const std::string& d) {
             CopyFile(kExample, d + "/in.aaf");
             std::ofstream(d + "/out.xml") << "keep";
             ::chmod((d + "/out.xml").c_str(), 0444);
             return std::vector<std::string>{"import", d + "/in.aaf", d + "/out.xml"};
         },
         "cannot overwrite @/out.xml: it is read-only"},
        {"missing temporary folder",
         [](const std::string& d) {
             CopyFile(kExample, d + "/in.aaf");
             // The loop puts its own --temp-dir in front of this one, so the command line holds
             // the option twice and the later value has to win for the expected message to appear.
             return std::vector<std::string>{"import", "--temp-dir", d + "/no-such-tmp", d + "/in.aaf", d + "/out.xml"};
         },
         "The temporary folder \"@/no-such-tmp\" cannot be written: No such file or directory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same folder name serves each case in turn; it is removed at the end of the loop
        // body, so files of one case cannot affect the next.
        const std::string work = dir + "/work";
        ::mkdir(work.c_str(), 0755);
        std::vector<std::string> args = c.setUp(work);
        // The options go in right after the command word: {"import", in, out} becomes import --no
        // --temp-dir tmp in out.
        args.insert(args.begin() + 1, {"--no", "--temp-dir", tmp});
        // Taken after setUp and before the start, so it holds just what the case prepared. The
        // captures lie in dir, outside work, and so do not disturb the comparison.
        const std::string before = Snapshot(work);
        // The limit matters for the pipes, which could block a run, and for /dev/zero, which never
        // comes to an end.
        Result r = WaitWithin(Spawn(args), 60);
        EXPECT_EQ(r.status, 2) << r.err;
        // Only the "@" is a pattern here; brackets and dots in the expected text are plain
        // characters, because that text is the subject of the replacement.
        const std::string said = std::regex_replace(c.said, std::regex("@"), work);
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        // A refusal must not be passed off as a damaged file, nor as a failure that has no reason
        // to give.
        EXPECT_EQ(r.err.find("damaged"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("failed (0)"), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(work), before);
        EXPECT_TRUE(List(tmp).empty());
        (void)std::system(("chmod -R u+w '" + work + "'; rm -rf '" + work + "'").c_str());
    }
}

// SIGTERM and SIGHUP cancel like Ctrl-C: status 1, and neither the partial output nor the
// temporary project stays behind.
TEST_F(SafeRun, SignalsCancelTheRunAndLeaveNothing)
{
    ASSERT_TRUE(Exists(kExample));
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        CopyFile(kExample, dir + "/in.aaf");
        // The old text would satisfy WaitForOutput before the new process has emptied the file,
        // and the signal would then be sent too early.
        std::remove((dir + "/stderr").c_str()); // what the last run printed
        // The variable holds the work, so the run cannot finish by itself before the signal
        // arrives.
        pid_t pid = Spawn({"import", "--no", "--temp-dir", tmp, dir + "/in.aaf", dir + "/out.xml"},
                          {"TESSARON_HOST_HOLD_WORK=1"});
        // The signal waits for this text because one that arrives before the program handles it
        // would end the process by default; SIGTERM (15) would then give status 143 instead of 1.
        ASSERT_TRUE(WaitForOutput("Importing in.aaf")) << ReadFile(dir + "/stderr");
        ::kill(pid, signal);
        Result r = WaitWithin(pid, 60);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("import cancelled"), std::string::npos) << r.err;
        // The whole listing is compared, so a partial output fails the test under whatever name it
        // was left.
        EXPECT_EQ(Sorted(List(dir)), (std::vector<std::string>{"in.aaf", "stderr", "stdout", "tmp"}));
        EXPECT_TRUE(List(tmp).empty());
    }
}

// A write past the file-size limit fails like any write: the run reports it with the system's
// reason instead of dying of SIGXFSZ, and leaves nothing behind.
TEST_F(SafeRun, FileSizeLimitIsReportedLikeAFullDisk)
{
    ASSERT_TRUE(Exists(kExample));
    CopyFile(kExample, dir + "/in.aaf");
    Launch limited;
    // 32 * 1024 is 32768 bytes, about a third of the project, so the write fails partway. The
    // limit holds for each file the process writes, the captures too, but the messages are far
    // shorter than that.
    limited.fileSizeLimit = 32 * 1024; // the project is about 100 KB
    Result r = Run({"import", "--no", "--temp-dir", tmp, dir + "/in.aaf", dir + "/out.xml"}, limited);
    // Death by SIGXFSZ would show as a status above 128 instead of 2.
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("the file is larger than the system or the file-size limit allows"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("cannot write " + dir + "/out.xml"), std::string::npos) << r.err;
    EXPECT_EQ(Sorted(List(dir)), (std::vector<std::string>{"in.aaf", "stderr", "stdout", "tmp"}));
    EXPECT_TRUE(List(tmp).empty());
}

// A full disk, on a small file system of the run's own (skipped where none can be mounted): for
// the output, the message names the place and the reason. A full temporary folder does not stop an
// import, whose project goes to the host without a file on the way.
TEST_F(SafeRun, FullDiskNamesThePlaceAndTheReason)
{
    ASSERT_TRUE(Exists(kExample));
    CopyFile(kExample, dir + "/in.aaf");
    const std::string full = dir + "/full";
    ::mkdir(full.c_str(), 0755);
    ::mkdir((full + "/tmp").c_str(), 0755);
    // The two cases put the small file system in different places: under the output, where the
    // project does not fit and the run must fail with 2, and under the temporary folder, where the
    // run must still succeed.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string said;
        std::vector<std::string> left; // in dir afterwards
    };
    const std::vector<std::string> before{"full", "in.aaf", "stderr", "stdout", "tmp"};
    const Case cases[] = {
        {"output", {"import", "--no", "--temp-dir", tmp, dir + "/in.aaf", full + "/out.xml"}, 2,
         "cannot write " + full + "/out.xml: no space left on the device", before},
        {"temporary folder", {"import", "--no", "--temp-dir", full, dir + "/in.aaf", dir + "/out.xml"}, 0,
         "progress: 90%", {"full", "in.aaf", "out.xml", "stderr", "stdout", "tmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mount is made in a child with a mount namespace of its own, so the test program and
        // the rest of the system do not see it, and no unmount is needed. The host started from
        // that child inherits the namespace.
        pid_t pid = ::fork();
        if (pid == 0) {
            // A mount of this child's own, gone when it ends.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") != 0)
                ::_exit(125);
            // Spawn forks once more, so the host is a grandchild of the test. This child waits for
            // it and passes its status on in the same form as Wait, with 125 kept for a mount that
            // could not be made.
            pid_t host = Spawn(c.args);
            int status = 0;
            ::waitpid(host, &status, 0);
            ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        }
        // The captures were written to dir, outside the mounted folder, so they can be read here
        // after the child has ended.
        Result r = Wait(pid);
        if (r.status == 125)
            GTEST_SKIP() << "no file system can be mounted here";
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_TRUE(List(full).size() == 1 && List(full)[0] == "tmp") << "nothing left on the full disk";
        EXPECT_EQ(Sorted(List(dir)), c.left);
        EXPECT_TRUE(List(tmp).empty());
        // Exit code 0 alone would not show a cut-off file; the closing tag of the root element
        // stands at its end.
        if (c.status == 0) {
            EXPECT_NE(ReadFile(dir + "/out.xml").find("</TessaronProject>"), std::string::npos) << "a whole project";
        }
        // Clears the output of a successful case; after a failed one there is nothing to remove
        // and the call has no effect.
        std::remove((dir + "/out.xml").c_str());
    }
}

// Temporary names are short whatever the user's names: an input of 250 bytes and an output of
// 254 bytes, both legal, import; the project exports to a destination of 254 bytes.
TEST_F(SafeRun, LongLegalNamesConvert)
{
    ASSERT_TRUE(Exists(kExample));
    // 246 + 4 is 250 bytes, and 250 + 4 is 254 for the two names below. Usual Linux file systems
    // allow 255 bytes in a name, so a temporary name made by adding a suffix to the destination's
    // would be too long.
    const std::string in = dir + "/" + std::string(246, 'i') + ".aaf";
    const std::string out = dir + "/" + std::string(250, 'o') + ".xml";
    const std::string aaf = dir + "/" + std::string(250, 'a') + ".aaf";
    CopyFile(kExample, in);
    Result r = Run({"import", "--no", "--temp-dir", tmp, in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadFile(out).find("<?xml"), std::string::npos);
    // The export reads the project that the import has just written, so this also shows that a
    // long name works as the input of an export.
    r = Run({"export", "--temp-dir", tmp, out, aaf});
    EXPECT_EQ(r.status, 0) << r.err;
    // substr from position 0 accepts an empty file as well; a missing or short output fails the
    // comparison instead of throwing.
    EXPECT_EQ(ReadFile(aaf).substr(0, 4), std::string("\xD0\xCF\x11\xE0"));
    // Counting the names catches a leftover beside the outputs, where a search in tmp alone would
    // miss it.
    EXPECT_EQ(List(dir).size(), 6u) << "in, out, aaf, stdout, stderr, tmp";
    EXPECT_TRUE(List(tmp).empty());
}

// A replaced output keeps its permissions, on import and on export; a new one gets those of a
// new file.
TEST_F(SafeRun, ReplacedOutputKeepsItsPermissions)
{
    ASSERT_TRUE(Exists(kExample));
    CopyFile(kExample, dir + "/in.aaf");
    // The permissions are set with chmod after the file is made, because those given at creation
    // depend on the umask. With a umask of 022 a fresh file would get 0644, so 0640 shows that the
    // old ones were kept.
    std::ofstream(dir + "/out.xml") << "old";
    ::chmod((dir + "/out.xml").c_str(), 0640);
    Result r = Run({"import", "--no", "--temp-dir", tmp, dir + "/in.aaf", dir + "/out.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::stat((dir + "/out.xml").c_str(), &st), 0);
    // The mask 07777 drops the file type from st_mode and leaves the permission bits with the
    // set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(ReadFile(dir + "/out.xml").find("<?xml"), std::string::npos);

    // The export's destination too.
    ::chmod((dir + "/out.xml").c_str(), 0600);
    // The destination gets 0604 while the input has 0600, so permissions taken over from the input
    // would be noticed.
    std::ofstream(dir + "/out.aaf") << "old";
    ::chmod((dir + "/out.aaf").c_str(), 0604);
    r = Run({"export", "--temp-dir", tmp, dir + "/out.xml", dir + "/out.aaf"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(::stat((dir + "/out.aaf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadFile(dir + "/out.aaf").substr(0, 4), std::string("\xD0\xCF\x11\xE0"));
    EXPECT_TRUE(List(tmp).empty());

    // The umask can only be read by setting it, so it is set to 0 and put back at once. The host
    // inherits it, which makes it the right base for the expected permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    r = Run({"import", "--no", "--temp-dir", tmp, dir + "/in.aaf", dir + "/new.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(::stat((dir + "/new.xml").c_str(), &st), 0);
    // With a umask of 022, for example, 0666 & ~022 gives 0644.
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

// --yes and --no answer the save-file dialog too, so that a run with either never waits on a
// terminal; --save-path naming a folder saves into it.
TEST_F(SafeRun, AnswersCoverTheSaveFileDialog)
{
    const std::string aaf = kSynthetic + "i_embedded_pcm.aaf";
    if (!Exists(aaf))
        GTEST_SKIP() << "fixtures not present";
    // On a terminal, --yes takes the proposed place beside the output without asking.
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    // The test holds the master side of a pseudo-terminal and the host gets the slave side. The
    // slave can be opened only after grantpt and unlockpt.
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname returns a pointer to storage that a later call may overwrite, so the name is copied.
    const std::string slave = ::ptsname(master);
    // Spawn is of no use here, since it connects standard input to /dev/null and the host would
    // not find itself on a terminal.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        // setsid comes first because only a session leader without a terminal can take this one as
        // its controlling terminal.
        int tty = ::open(slave.c_str(), O_RDWR);
        ::dup2(tty, 0);
        ::dup2(tty, 1);
        ::dup2(tty, 2);
        ::execl(kHost.c_str(), kHost.c_str(), "import", "--yes", "--temp-dir", tmp.c_str(), aaf.c_str(),
                (dir + "/out.xml").c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    int status = -1;
    // The master is read while the host runs, not afterwards: once the terminal's buffer is full,
    // the host would block in a write and look as if it were waiting for an answer. With poll
    // waiting up to 5 ms, 12000 rounds last about 60 s when nothing is printed.
    for (int i = 0; i < 12000 && status < 0; ++i) {
        pollfd p{master, POLLIN, 0};
        char chunk[4096];
        if (::poll(&p, 1, 5) > 0) {
            ssize_t n = ::read(master, chunk, sizeof chunk);
            if (n > 0)
                seen.append(chunk, static_cast<size_t>(n));
        }
        int s = 0;
        if (::waitpid(pid, &s, WNOHANG) == pid)
            status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    }
    // Status still -1 means the rounds ran out. The process is killed and reaped, and the value
    // stays -1 so that the check for 0 fails and shows what was on the terminal.
    if (status < 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    ::close(master);
    EXPECT_EQ(status, 0) << "the run waited: " << seen;
    // The prompt must not even be printed; a run that asked and then went on by itself would fail
    // here.
    EXPECT_EQ(seen.find("Save as ["), std::string::npos) << seen;
    EXPECT_TRUE(Exists(dir + "/Extracted_AAF_Audio.wav")) << seen;

    const std::string folder = dir + "/audio";
    ::mkdir(folder.c_str(), 0755);
    // This run goes through Spawn and has no terminal. Its folder starts empty, so the listing
    // shows both that the file went there and that it kept the proposed name.
    Result r = Run({"import", "--yes", "--save-path", folder, "--temp-dir", tmp, aaf, dir + "/into.xml"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(List(folder), std::vector<std::string>{"Extracted_AAF_Audio.wav"}) << r.err;
    EXPECT_EQ(r.err.find("error 0x"), std::string::npos) << r.err;
}

// Writes an AAF file whose header has no dictionary: the file opens, and fails only once the
// reader asks for the dictionary.
void WriteFileWithoutDictionary(const std::string& path)
{
    auto store = aafstore::Store::Create();
    // Remove must report success, or the file would still have its dictionary and test nothing. A
    // failed ASSERT marks the test as failed but leaves only this function.
    ASSERT_TRUE(store->Header()->Remove(aafstore::pids::kHeaderDictionary));
    std::string error;
    ASSERT_TRUE(store->Save(kvocore::utility::UTF8ToUTF16(path), &error)) << error;
}

// Damaged files fail with a message and release everything they made (the sanitizer build runs
// the host with the leak check on).
TEST_F(SafeRun, DamagedFilesFailCleanly)
{
    // The file made here is in the list in any case, and the fixtures join it only where they
    // exist, so the test has something to check without them.
    std::vector<std::string> files;
    WriteFileWithoutDictionary(dir + "/no_dictionary.aaf");
    files.push_back(dir + "/no_dictionary.aaf");
    const std::string damaged = std::string(TESS_SHARED_FIXTURES) + "/aaf/damaged/";
    for (const char* f : {"m1_truncated_half", "m1_truncated_header", "m2_empty", "m3_text", "m5_cfb_not_aaf",
                          "m5_signature_garbage", "m6_corrupt_directory"})
        if (Exists(damaged + f + ".aaf"))
            files.push_back(damaged + f + ".aaf");
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // The files share one output name and one temporary folder. Both are checked after each
        // run, so a leftover is reported under the file that caused it.
        Result r = WaitWithin(Spawn({"import", "--no", "--temp-dir", tmp, file, dir + "/out.xml"}), 120);
        EXPECT_EQ(r.status, 2) << r.err;
        // The same message is expected whether a file cannot be opened at all or, like the one
        // without a dictionary, fails later while it is read.
        EXPECT_NE(r.err.find("it is not an AAF file or it is damaged"), std::string::npos) << r.err;
        // The sanitizers write their name into their reports on standard error; in a build without
        // them these two checks hold by themselves.
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("AddressSanitizer"), std::string::npos) << r.err;
        EXPECT_FALSE(Exists(dir + "/out.xml"));
        EXPECT_TRUE(List(tmp).empty());
    }
}

} // namespace
