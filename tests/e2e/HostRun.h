// Running tessaron-host as a user runs it: a scratch folder, the program started without a shell,
// its exit status and what it printed.
#pragma once
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "support/TestFiles.h"

namespace e2e {

// Both folders come from macros the build defines; wrapping the first in std::string lets + join
// the parts. kFixture is built from kSynthetic and so must stay below it.
inline const std::string kHost = std::string(TESS_BIN_DIR) + "/tessaron-host";
inline const std::string kSynthetic = std::string(TESS_SHARED_FIXTURES) + "/aaf/synthetic/";
inline const std::string kFixture = kSynthetic + "b_composition_tracks_tc_df.aaf";

using testsupport::Exists;
using testsupport::List;
using testsupport::ReadFile;

// A copy that the test may change (the fixtures are read-only).
inline void CopyFile(const std::string& from, const std::string& to)
{
    // The temporary stream is flushed and closed at the end of this statement, so the copy is
    // complete before a host can be started on it.
    std::ofstream(to, std::ios::binary) << ReadFile(from);
}

// The status is the exit code, or 128 plus the signal number for a killed run; -1 stands until
// Wait fills it.
struct Result {
    int status = -1;
    std::string out, err;
};

// How a run is started beyond its arguments.
struct Launch {
    std::vector<std::string> env;
    rlim_t fileSizeLimit = RLIM_INFINITY;
    std::string stdoutPath, stderrPath; // default: dir/stdout, dir/stderr
};

// Each test gets its own folder, where Spawn starts the host and Wait collects it. The default
// captures are shared by the runs of a test, so runs that overlap need their own paths in Launch,
// and Wait must get the same Launch as Spawn.
class HostProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array.
        char templ[] = "/tmp/tess-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(templ), nullptr);
        dir = templ;
        tmp = dir + "/tmp";
        ::mkdir(tmp.c_str(), 0755);
    }
    void TearDown() override
    {
        (void)std::system(("chmod -R u+w '" + dir + "' 2>/dev/null; rm -rf '" + dir + "'").c_str());
    }

    // Runs the host with args (no shell), standard input from /dev/null.
    pid_t Spawn(const std::vector<std::string>& args, const Launch& launch)
    {
        const std::string outPath = launch.stdoutPath.empty() ? dir + "/stdout" : launch.stdoutPath;
        const std::string errPath = launch.stderrPath.empty() ? dir + "/stderr" : launch.stderrPath;
        pid_t pid = ::fork();
        if (pid == 0) {
            int in = ::open("/dev/null", O_RDONLY);
            int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            // putenv keeps the pointer and not a copy; the strings live on in the child's copy of
            // launch until execv.
            for (const auto& e : launch.env)
                ::putenv(const_cast<char*>(e.c_str()));
            if (launch.fileSizeLimit != RLIM_INFINITY) {
                // The hard limit is lowered with the soft one, so an ordinary process cannot raise
                // it again.
                rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv{const_cast<char*>(kHost.c_str())};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(kHost.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }
    pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        Launch launch;
        launch.env = env;
        return Spawn(args, launch);
    }
    Result Wait(pid_t pid, const Launch& launch = {})
    {
        Result r;
        int status = 0;
        ::waitpid(pid, &status, 0);
        // For example, exit code 2 gives 2, and SIGKILL (9) gives 137.
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = ReadFile(launch.stdoutPath.empty() ? dir + "/stdout" : launch.stdoutPath);
        r.err = ReadFile(launch.stderrPath.empty() ? dir + "/stderr" : launch.stderrPath);
        return r;
    }
    Result Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        return Wait(Spawn(args, env));
    }
    Result Run(const std::vector<std::string>& args, const Launch& launch)
    {
        return Wait(Spawn(args, launch), launch);
    }
    // Waits until the run's standard error holds text (the work is held until a cancel).
    bool WaitForOutput(const std::string& text)
    {
        // At least 4000 x 5 ms = 20 s pass before it gives up. It reads the default capture only,
        // and text left there by an earlier run counts as found.
        for (int i = 0; i < 4000; ++i) {
            if (ReadFile(dir + "/stderr").find(text) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string dir, tmp;
};

} // namespace e2e
