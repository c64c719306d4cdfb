// CliPosixTest.cpp - the orvimgpdf command under what POSIX systems do to
// a run from outside: signals at any moment, another program holding an
// image or taking the output's name, FIFOs and devices among the images, a
// file-size limit, a full file system.  Whatever happens, the output is
// either a whole PDF or absent, and nothing the run made is left behind.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliSupport.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

class CliPosixTest : public CliTestBase {
protected:
    void SetUp() override
    {
        CliTestBase::SetUp();
        // The outputs go to a folder of their own, to see what is left there.
        m_out = Path("out");
        std::filesystem::create_directory(m_out);
    }

    // Starts orvimgpdf with these arguments, without a shell (whose
    // background jobs ignore SIGINT), its output to Run's files.
    pid_t Start(const std::vector<std::string> &args)
    {
        std::vector<std::string> argv = {ORVIMGPDF_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> pointers;
        for (std::string &arg : argv)
            pointers.push_back(&arg[0]);
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, StdoutPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, StderrPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = -1;
        EXPECT_EQ(posix_spawn(&pid, pointers[0], &actions, nullptr, pointers.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        return pid;
    }

    // The child's wait status.
    static int Finish(pid_t pid)
    {
        int nStatus = 0;
        while (waitpid(pid, &nStatus, 0) < 0 && errno == EINTR) {
        }
        return nStatus;
    }

    // The name of the temporary file the run writes, once it exists in the
    // output folder; "" when none appears within ten seconds.
    std::string WaitForTempFile() const
    {
        Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < end) {
            for (const std::string &name : FolderEntries(m_out)) {
                if (name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0)
                    return name;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return "";
    }

    // Holds the lock the library takes on a file, as another program's page
    // call or a scanner's writer would; closing the descriptor releases it.
    static int HoldLock(const std::string &path)
    {
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0) << path;
        EXPECT_EQ(flock(fd, LOCK_EX), 0) << path;
        return fd;
    }

    std::string m_out;
};

bool EndsWith(const std::string &text, const std::string &end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The text between start and end, when text is start, something, end;
// else "".  (std::regex trips GCC 12's warnings under the sanitizers.)
std::string Between(const std::string &text, const std::string &start, const std::string &end)
{
    if (text.size() < start.size() + end.size() || text.rfind(start, 0) != 0 || !EndsWith(text, end))
        return "";
    return text.substr(start.size(), text.size() - start.size() - end.size());
}

// Caught while the run waits for a locked image, each signal removes the
// temporary file and ends the run as the signal would; only SIGKILL, which
// no program can catch, leaves the temporary file, under a name that says
// what it is.
TEST_F(CliPosixTest, InterruptionLeavesNothingBehind)
{
    std::string image = Sample("gray.jpg"), pdf = m_out + "/out.pdf";
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        int fd = HoldLock(image);
        pid_t pid = Start({"-o", pdf, image});
        std::string temp = WaitForTempFile();
        EXPECT_NE(temp, "") << "signal " << nSignal;
        kill(pid, nSignal);
        int nStatus = Finish(pid);
        close(fd);
        EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == nSignal)
            << "signal " << nSignal << ": wait status " << nStatus << ", " << ReadBytes(StderrPath());
        std::set<std::string> left = FolderEntries(m_out);
        if (nSignal == SIGKILL) {
            std::string unique = Between(temp, "out.pdf.orvimgpdf-", ".part");
            EXPECT_TRUE(unique.size() == 6 && unique.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz") ==
                                                  std::string::npos)
                << temp;
            EXPECT_EQ(left, std::set<std::string>{temp});
            std::filesystem::remove(m_out + "/" + temp);
        } else {
            EXPECT_EQ(left, std::set<std::string>{}) << "signal " << nSignal;
        }
    }
}

// TIFF pages the library cannot take as they are are prepared in a
// private folder under TMPDIR: neither it nor any file in it is left after
// a run that succeeds, one that fails (a refused page, a page whose data
// is damaged) or one interrupted while the folder exists.
TEST_F(CliPosixTest, PreparedPagesLeaveNothingInTheTemporaryFolder)
{
    std::string tmp = Path("tmp");
    std::filesystem::create_directory(tmp);
    std::string g4 = Producer("gs-tiffg4.tif"), mixed = Producer("tiffcp-mixed.tif"), damaged = Path("damaged.tif");
    std::string bytes = ReadBytes(Fixture("g4.tif"));
    bytes.replace(8 + 100, 160, std::string(160, '\0'));
    WriteBytes(damaged, bytes);
    std::string env = "TMPDIR='" + tmp + "' ";

    RUN run = Run("-o " + m_out + "/ok.pdf " + g4, env);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});
    run = Run("-o " + m_out + "/failed.pdf " + mixed + " " + damaged, env);
    EXPECT_EQ(run.nStatus, 1) << run.err;
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});

    // The run waits for a locked JPEG after its first image, a prepared
    // page: the folder exists then.
    std::string image = Sample("gray.jpg"), pdf = m_out + "/out.pdf";
    std::string oldTmp = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", tmp.c_str(), 1);
    for (int nSignal : {SIGINT, SIGTERM}) {
        int fd = HoldLock(image);
        pid_t pid = Start({"-o", pdf, g4, image});
        EXPECT_NE(WaitForTempFile(), "") << "signal " << nSignal;
        Clock::time_point end = Clock::now() + std::chrono::seconds(10);
        while (FolderEntries(tmp).empty() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::set<std::string> made = FolderEntries(tmp);
        EXPECT_TRUE(made.size() == 1 && made.begin()->rfind("orvimgpdf-", 0) == 0) << "signal " << nSignal;
        kill(pid, nSignal);
        int nStatus = Finish(pid);
        close(fd);
        EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == nSignal) << "signal " << nSignal;
        EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{}) << "signal " << nSignal;
        EXPECT_EQ(FolderEntries(m_out), (std::set<std::string>{"ok.pdf", "failed.pdf"})) << "signal " << nSignal;
    }
    if (oldTmp.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", oldTmp.c_str(), 1);
}

// SIGINT and SIGTERM at random moments of a long run, from before the
// handlers are set up to after the PDF is published: the output is then
// whole, or absent with nothing else left.
TEST_F(CliPosixTest, SignalsAtRandomMomentsLeaveAWholePdfOrNothing)
{
    std::string big = BigJpeg(Path("big.jpg"), 2 << 20), pdf = m_out + "/out.pdf";
    std::vector<std::string> args = {"-q", "-o", pdf};
    for (int i = 0; i < 200; i++)
        args.push_back(big);

    // How long a whole run takes on this machine, to spread the signals
    // over it.
    Clock::time_point start = Clock::now();
    int nStatus = Finish(Start(args));
    auto usRun = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << ReadBytes(StderrPath());
    std::filesystem::remove(pdf);

    unsigned nSeed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(nSeed) + ", a run takes " + std::to_string(usRun) + " us");
    std::mt19937 random(nSeed);
    std::uniform_int_distribution<long long> delay(0, usRun + usRun / 5);
    for (int nSignal : {SIGINT, SIGTERM}) {
        for (int nTry = 0; nTry < 6; nTry++) {
            long long usDelay = delay(random);
            pid_t pid = Start(args);
            std::this_thread::sleep_for(std::chrono::microseconds(usDelay));
            kill(pid, nSignal);
            nStatus = Finish(pid);
            std::string where = "signal " + std::to_string(nSignal) + " after " + std::to_string(usDelay) + " us";
            if (WIFEXITED(nStatus)) {
                // Done before the signal came.
                EXPECT_EQ(WEXITSTATUS(nStatus), 0) << where << ": " << ReadBytes(StderrPath());
                std::string pages;
                RunCommand("qpdf --show-npages '" + pdf + "' 2>&1", &pages);
                EXPECT_EQ(pages, "200\n") << where;
                std::filesystem::remove(pdf);
            } else {
                EXPECT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == nSignal) << where;
            }
            EXPECT_EQ(FolderEntries(m_out), std::set<std::string>{}) << where;
        }
    }
}

// Another program renames a file onto OUT.pdf while the run is busy.  That
// file is left as it is: the finished PDF keeps its temporary name, and a
// run that makes no PDF removes only its own file.
TEST_F(CliPosixTest, FileRenamedOntoTheOutputDuringTheRunSurvives)
{
    std::string image = Sample("gray.jpg"), pdf = m_out + "/out.pdf", other = Path("other.pdf");
    struct Case {
        const char *pszWhy;
        std::vector<std::string> args;
        bool bPdfMade;
    };
    const Case cases[] = {
        {"a PDF made", {"-o", pdf, image}, true},
        {"no page", {"--wait", "1", "-o", pdf, image}, false},
    };
    for (const Case &c : cases) {
        int fd = HoldLock(image);
        pid_t pid = Start(c.args);
        std::string temp = WaitForTempFile();
        WriteBytes(other, "another program's file");
        ASSERT_EQ(std::rename(other.c_str(), pdf.c_str()), 0);
        if (c.bPdfMade)
            close(fd);
        int nStatus = Finish(pid);
        if (!c.bPdfMade)
            close(fd);

        EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1) << c.pszWhy;
        EXPECT_EQ(ReadBytes(pdf), "another program's file") << c.pszWhy;
        std::string err = ReadBytes(StderrPath());
        if (c.bPdfMade) {
            EXPECT_TRUE(EndsWith(err, "orvimgpdf: " + pdf + ": another file took this name during the run and is "
                                      "left as it is; the new PDF is kept as " + m_out + "/" + temp + "\n"))
                << err;
            EXPECT_TRUE(QpdfCheckClean(m_out + "/" + temp));
            EXPECT_EQ(FolderEntries(m_out), (std::set<std::string>{"out.pdf", temp}));
            std::filesystem::remove(m_out + "/" + temp);
        } else {
            EXPECT_TRUE(EndsWith(err, pdf + ": not made: none of the pages could be added\n")) << err;
            EXPECT_EQ(FolderEntries(m_out), std::set<std::string>{"out.pdf"});
        }
        std::filesystem::remove(pdf);
    }
}

// A FIFO would keep a read waiting for a writer for ever; it and a device
// are refused at once (the time limit only turns a hang into a failure).
TEST_F(CliPosixTest, FifoAndDeviceAreRefused)
{
    std::string fifo = Path("pipe.jpg"), pdf = m_out + "/out.pdf";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RUN run = Run("-o " + pdf + " " + fifo + " /dev/null " + Sample("gray.jpg"), "timeout 20 ");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + fifo + ": is a FIFO (named pipe), not a regular file\n"
                       "orvimgpdf: /dev/null: is a character device, not a regular file\n"
                       "orvimgpdf: " + pdf + " holds 1 page; 2 of 3 pages could not be added\n");
    EXPECT_TRUE(QpdfCheckClean(pdf));
}

// An image another program holds is waited for while it is held, up to
// --wait seconds, and the user is told which one and for how long.
TEST_F(CliPosixTest, LockedImageIsWaitedFor)
{
    std::string image = Sample("gray.jpg"), other = Sample("colour.jpg"), pdf = m_out + "/out.pdf";
    int fd = HoldLock(image);
    pid_t pid = Start({"-o", pdf, image, other});
    EXPECT_NE(WaitForTempFile(), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    close(fd);
    int nStatus = Finish(pid);
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) << ReadBytes(StderrPath());
    std::string err = ReadBytes(StderrPath());
    std::string seconds = Between(err, "orvimgpdf: " + image + ": waited ", " s for another program to release it\n");
    ASSERT_NE(seconds, "") << err;
    EXPECT_GE(std::stod(seconds), 0.5) << err;
    EXPECT_EQ(PageSizes(pdf).size(), 2u);

    // Held for the whole run: at once with --wait 0, after a second with
    // --wait 1.
    fd = HoldLock(image);
    RUN run = Run("--wait 0 -o " + m_out + "/now.pdf " + image + " " + other);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err.rfind("orvimgpdf: " + image + ": in use by another program, which holds it locked (not "
                            "waited for: --wait 0)\n", 0), 0u) << run.err;
    run = Run("--wait 1 -o " + m_out + "/later.pdf " + image + " " + other);
    EXPECT_EQ(run.nStatus, 1);
    std::string firstLine = run.err.substr(0, run.err.find('\n') + 1);
    seconds = Between(firstLine, "orvimgpdf: " + image + ": in use by another program, which still held it locked after ",
                      " s (--wait SECONDS waits longer)\n");
    EXPECT_EQ(seconds.rfind("1.", 0), 0u) << run.err;
    close(fd);
    EXPECT_EQ(PageSizes(m_out + "/later.pdf").size(), 1u);
}

// A file-size limit (ulimit -f) that the pages or the close run into is
// named with the page that did not fit, and nothing is left.
TEST_F(CliPosixTest, FileSizeLimitIsNamed)
{
    std::string a = BigJpeg(Path("a.jpg"), 100000), b = BigJpeg(Path("b.jpg"), 100000);
    std::string c = BigJpeg(Path("c.jpg"), 100000), pdf = m_out + "/out.pdf";
    ASSERT_EQ(Run("-q -o " + pdf + " " + a + " " + b).nStatus, 0);
    uint64_t cbTwoPages = std::filesystem::file_size(pdf);
    std::filesystem::remove(pdf);

    std::string limit = "the file-size limit of 250000 bytes";
    RUN run = Run("-o " + pdf + " " + a + " " + b + " " + c + " " + a, "prlimit --fsize=250000 ");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + pdf + ": it would grow past " + limit + ": " + c +
                           " did not fit as page 3, and no further image was tried\n"
                           "orvimgpdf: " + pdf + ": not made: it would grow past " + limit +
                           ", so it could not be completed\n");
    EXPECT_EQ(FolderEntries(m_out), std::set<std::string>{});

    // Room for the pages but not for the cross-reference table.
    std::string fsize = std::to_string(cbTwoPages - 100);
    run = Run("-o " + pdf + " " + a + " " + b, "prlimit --fsize=" + fsize + " ");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + pdf + ": not made: it would grow past the file-size limit of " + fsize +
                           " bytes, so it could not be completed\n");
    EXPECT_EQ(FolderEntries(m_out), std::set<std::string>{});
}

// A full file system: a tmpfs of 1 MiB, mounted for one shell command in a
// mount namespace of its own (a user namespace's where the test is not
// root), so nothing outside sees it and it goes away with the command.
TEST_F(CliPosixTest, FullFileSystemIsNamed)
{
    std::string unshare;
    for (const char *pszCommand : {"unshare -m", "unshare -rm"}) {
        std::string probe = std::string(pszCommand) + " sh -c 'mount -t tmpfs -o size=64k tmpfs " + m_out +
                            "' >/dev/null 2>&1";
        if (RunCommand(probe) == 0) {
            unshare = pszCommand;
            break;
        }
    }
    if (unshare.empty())
        GTEST_SKIP() << "no tmpfs can be mounted here (neither as root nor in a user namespace)";

    std::string a = BigJpeg(Path("a.jpg"), 400000), b = BigJpeg(Path("b.jpg"), 400000);
    std::string c = BigJpeg(Path("c.jpg"), 400000), pdf = m_out + "/out.pdf";
    auto RunOnTmpfs = [&](const std::string &script) {
        std::string output;
        RunCommand(unshare + " sh -c 'mount -t tmpfs -o size=1m tmpfs " + m_out + " && " + script +
                       "; echo \"status $?\"; ls -A " + m_out + "' 2>&1",
                   &output);
        return output;
    };
    std::string cli = ORVIMGPDF_CLI;
    EXPECT_EQ(RunOnTmpfs(cli + " -o " + pdf + " " + a + " " + b + " " + c + " " + a),
              "orvimgpdf: " + pdf + ": the device is full: " + c +
                  " did not fit as page 3, and no further image was tried\n"
                  "orvimgpdf: " + pdf + ": not made: the device is full, so it could not be completed\n"
                  "status 1\n");
    // Not even the header line fits.
    EXPECT_EQ(RunOnTmpfs("cat /dev/zero >" + m_out + "/fill 2>/dev/null; " + cli + " -o " + pdf + " " + a),
              "orvimgpdf: " + pdf + ": cannot be created: the device is full\nstatus 1\nfill\n");
}

// With -o -, a reader that goes away ends the run by SIGPIPE, and the
// temporary file goes too.
TEST_F(CliPosixTest, ReaderOfStandardOutputGoingAwayLeavesNothing)
{
    std::string big = BigJpeg(Path("big.jpg"), 2 << 20), tmp = m_out;
    std::string output;
    RunCommand("bash -c \"TMPDIR='" + tmp + "' " + ORVIMGPDF_CLI + " -o - '" + big + "' '" + big +
                   "' | head -c 100 >/dev/null; echo \\${PIPESTATUS[0]}\" 2>&1",
               &output);
    EXPECT_EQ(output, "141\n");
    EXPECT_EQ(FolderEntries(tmp), std::set<std::string>{});
}

} // namespace
