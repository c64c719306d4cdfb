// CliPosixTest.cpp - the orvimgpdf command under what POSIX systems do to
// a run from outside: signals at any moment, another program holding an
// image or taking the output's name, FIFOs and devices among the images, a
// file-size limit, a full file system, closed standard streams, names at
// the file system's limit or with bytes a terminal would act on, a
// temporary folder that fails or that another user swaps for their own.
// Whatever happens, the output is either a whole PDF or absent, and nothing
// the run made is left behind.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "CliSupport.h"
#include "TiffBuilder.h"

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

// Caught while the run waits for a locked image, each signal whose default
// action ends a process (from a terminal, a CPU limit, a timer, another
// program) removes the temporary file and ends the run as the signal
// would; only SIGKILL, which no program can catch, leaves the temporary
// file, under a name that says what it is.
TEST_F(CliPosixTest, InterruptionLeavesNothingBehind)
{
    // The signals that dump core would leave a core file in the test's folder.
    struct rlimit noCore = {0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    std::string image = Sample("gray.jpg"), pdf = m_out + "/out.pdf";
    for (int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF,
                        SIGRTMIN, SIGRTMAX, SIGKILL}) {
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
    // Pages coded as Group 4 (modified Huffman), and such a page whose data
    // is damaged: 300 bytes of its strip zeroed.
    std::string g4 = Producer("gs-tiffcrle.tif"), mixed = Producer("tiffcp-mixed.tif"), damaged = Path("damaged.tif");
    std::string bytes = ReadBytes(g4);
    std::vector<TIFF_ENTRY> entries;
    ASSERT_TRUE(ReadTiffEntries(bytes, &entries));
    const TIFF_ENTRY *pStrip = FindTiffEntry(entries, TIFF_TAG_STRIP_OFFSETS);
    ASSERT_TRUE(pStrip != nullptr && pStrip->dwCount == 1);
    bytes.replace(pStrip->dwValue + 100, 300, std::string(300, '\0'));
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

// Started with standard input, output or error closed (a shell's 2>&-),
// the run opens them on /dev/null before anything else: otherwise the
// output's temporary file takes their place, the messages go into the PDF,
// and the library refuses every page after them.
TEST_F(CliPosixTest, ClosedStandardStreamsTakeNoFile)
{
    std::string images = Sample("fax.tif") + " " + Sample("colour.jpg");
    int nCase = 0;
    for (const char *pszClosed : {"2>&-", ">&-", "<&-", "<&- >&- 2>&-"}) {
        std::string pdf = m_out + "/closed" + std::to_string(nCase++) + ".pdf";
        int nStatus = RunCommand(Cli() + " -v -o " + pdf + " " + images + " " + pszClosed);
        EXPECT_EQ(nStatus, 0) << pszClosed;
        EXPECT_TRUE(QpdfCheckClean(pdf)) << pszClosed;
        EXPECT_EQ(PageSizes(pdf).size(), 2u) << pszClosed;
    }
    // A PDF for a standard output that is closed has nowhere to go.
    std::string output;
    EXPECT_EQ(RunCommand("TMPDIR='" + m_out + "' " + Cli() + " -o - " + images + " 2>&1 >&-", &output), 1);
    EXPECT_EQ(output, "orvimgpdf: standard output is closed, so the PDF has nowhere to go: give -o FILE\n");
    EXPECT_EQ(FolderEntries(m_out).size(), 4u);
}

// The temporary name is the output's and 22 bytes more: for a name the file
// system takes only just, the output's part of it is cut short; a name too
// long for it is refused before any work, with the reason.
TEST_F(CliPosixTest, OutputNamesUpToTheFileSystemsLimit)
{
    std::string image = Sample("gray.jpg");
    for (size_t cch : {232u, 233u, 234u, 254u, 255u}) {
        std::string name = std::string(cch - 4, 'n') + ".pdf";
        RUN run = Run("-q -o " + m_out + "/" + name + " " + image);
        EXPECT_EQ(run.nStatus, 0) << cch << ": " << run.err;
        EXPECT_EQ(FolderEntries(m_out), std::set<std::string>{name}) << cch;
        std::filesystem::remove(m_out + "/" + name);
    }
    // With a name of characters beyond ASCII, the cut falls between them.
    std::string cyrillic;
    for (int i = 0; i < 125; i++)
        cyrillic += "\xD0\xB6"; // U+0436, two bytes each
    RUN run = Run("-q -o " + m_out + "/" + cyrillic + ".pdf " + image);
    EXPECT_EQ(run.nStatus, 0) << run.err;
    EXPECT_EQ(FolderEntries(m_out), std::set<std::string>{cyrillic + ".pdf"});
    std::filesystem::remove(m_out + "/" + cyrillic + ".pdf");

    std::string tooLong = m_out + "/" + std::string(252, 'n') + ".pdf";
    run = Run("-o " + tooLong + " " + image);
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + tooLong + ": file name too long: 256 bytes, where its folder takes names of "
                       "up to 255 (give a shorter name)\n");
    EXPECT_EQ(FolderEntries(m_out), std::set<std::string>{});
}

// A temporary folder that cannot be made (missing, a file, read-only) or
// cannot take a prepared page (full) is reported once, and the run stops,
// as it does when the output's device is full: not a line for each page.
TEST_F(CliPosixTest, BrokenTemporaryFolderIsReportedOnceAndStops)
{
    std::string g4 = Producer("gs-tiffcrle.tif"), jpeg = Sample("colour.jpg");
    std::string images = jpeg + " " + g4 + " " + g4 + " " + g4, pdf = m_out + "/out.pdf";
    std::string file = Path("file");
    WriteBytes(file, "not a folder");
    std::string mnt = Path("mnt");
    std::filesystem::create_directory(mnt);
    std::string unshare;
    for (const char *pszCommand : {"unshare -m", "unshare -rm"}) {
        if (RunCommand(std::string(pszCommand) + " sh -c 'mount -t tmpfs -o size=64k tmpfs " + mnt +
                       "' >/dev/null 2>&1") == 0) {
            unshare = pszCommand;
            break;
        }
    }
    struct Case {
        const char *pszWhy;
        std::string tmp;
        std::string mount; // mount options for a tmpfs on tmp, "" for none
        std::string reason;
    };
    const std::string NO_FOLDER = "no temporary folder could be made there: ";
    const Case cases[] = {
        {"missing", Path("missing"), "", NO_FOLDER + "No such file or directory"},
        {"a file", file, "", NO_FOLDER + "Not a directory"},
        {"read-only", mnt, "ro,size=64k", NO_FOLDER + "Read-only file system"},
        {"full", mnt, "size=64k", "the device is full"},
    };
    for (const Case &c : cases) {
        // The test's paths need no quotes, and none may stand in sh -c '...'.
        std::string command = "TMPDIR=" + c.tmp + " " + Cli() + " -q -o " + pdf + " " + images;
        if (!c.mount.empty()) {
            if (unshare.empty()) {
                std::cout << c.pszWhy << ": skipped, no tmpfs can be mounted here\n";
                continue;
            }
            // Filled, but for what a folder takes.
            std::string fill = c.mount.rfind("ro", 0) == 0 ? "" : "cat /dev/zero >" + mnt + "/fill 2>/dev/null; ";
            command = unshare + " sh -c 'mount -t tmpfs -o " + c.mount + " tmpfs " + mnt + " && " + fill + command +
                      "; echo \"status $?\"'";
        } else {
            command = "(" + command + "; echo \"status $?\")";
        }
        std::string output;
        RunCommand(command + " 2>&1", &output);
        // "no temporary folder" when even the folder does not fit, else
        // the prepared page.
        std::string first = output.substr(0, output.find('\n') + 1);
        bool bFolder = first.find(NO_FOLDER) != std::string::npos;
        EXPECT_TRUE(first.find(c.reason) != std::string::npos ||
                    (std::string(c.pszWhy) == "full" && bFolder && first.find("No space left") != std::string::npos))
            << c.pszWhy << ": " << output;
        EXPECT_EQ(first.rfind("orvimgpdf: " + c.tmp + ": ", 0), 0u) << c.pszWhy << ": " << output;
        EXPECT_NE(first.find("; " + g4 + " page 1 could not be prepared, and no further image was tried\n"),
                  std::string::npos) << c.pszWhy << ": " << output;
        EXPECT_EQ(output.substr(first.size()),
                  "orvimgpdf: " + pdf + " holds 1 page; 1 of 2 pages could not be added\nstatus 1\n")
            << c.pszWhy;
        EXPECT_TRUE(QpdfCheckClean(pdf)) << c.pszWhy;
        std::filesystem::remove(pdf);
    }
}

// Another user who may rename what is in TMPDIR (one without the sticky
// bit) moves the run's private folder away as soon as it appears and puts
// one of theirs in its place, full of links to a file only root may write
// (and a temporary file for -o -, with a link to it).  The run makes,
// reads back and removes its files through the folder it holds, and the
// library writes and reads them through it: the file behind the links is
// neither written nor read, whatever the race gives; the run ends as a
// whole PDF, or with a message about the folder.
TEST_F(CliPosixTest, TemporaryFolderSwappedByAnotherUserIsNotFollowed)
{
    std::string shared = Path("shared"), secret = Path("secret"), victim = secret + "/victim.tif";
    std::filesystem::create_directory(shared);
    std::filesystem::create_directory(secret);
    ASSERT_EQ(chmod(m_dir.c_str(), 0711), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(secret.c_str(), 0700), 0);
    std::string secretBytes = ReadBytes(Sample("fax_fill_lsb.tif"));
    WriteBytes(victim, secretBytes);
    ASSERT_EQ(chmod(victim.c_str(), 0600), 0);

    // The attacker says once that it watches the folder, so that the runs
    // start only then.
    int afdReady[2];
    ASSERT_EQ(pipe(afdReady), 0);
    pid_t attacker = fork();
    ASSERT_GE(attacker, 0);
    if (attacker == 0) {
        close(afdReady[0]);
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        std::set<std::string> own;
        for (int nStolen = 0;;) {
            DIR *pList = opendir(shared.c_str());
            if (pList == nullptr)
                _exit(4);
            if (afdReady[1] >= 0) {
                (void)!write(afdReady[1], "r", 1);
                close(afdReady[1]);
                afdReady[1] = -1;
            }
            while (const dirent *pEntry = readdir(pList)) {
                std::string name = pEntry->d_name, path = shared + "/" + name;
                if (name.rfind("orvimgpdf-", 0) != 0 || own.count(name) != 0)
                    continue;
                bool bFile = name.size() > 5 && name.compare(name.size() - 5, 5, ".part") == 0;
                if (std::rename(path.c_str(), (shared + "/stolen-" + std::to_string(nStolen++)).c_str()) != 0 ||
                    (bFile ? symlink(victim.c_str(), path.c_str()) : mkdir(path.c_str(), 0777)) != 0)
                    continue;
                own.insert(name);
                for (int i = 1; !bFile && i <= 100; i++)
                    (void)symlink(victim.c_str(), (path + "/page-" + std::to_string(i) + ".tif").c_str());
            }
            closedir(pList);
        }
    }

    close(afdReady[1]);
    char cReady = 0;
    EXPECT_EQ(read(afdReady[0], &cReady, 1), 1) << "the attacker did not start";
    close(afdReady[0]);

    std::string g4 = Producer("gs-tiffcrle.tif"), images;
    for (int i = 0; i < 30; i++)
        images += " " + g4;
    // The runs are made again until the attacker has swapped a folder (on a
    // loaded machine it may not be given a processor in time); every run
    // must hold.
    for (int iTry = 0; iTry < 20 && !PathExists(shared + "/stolen-0"); iTry++) {
        SCOPED_TRACE("try " + std::to_string(iTry));
        std::string pdf = m_out + "/out-" + std::to_string(iTry) + ".pdf";
        // For -o -, a JPEG alone: the file read back is the output's only.
        RUN piped = Run("-q -o - " + Sample("colour.jpg"), "TMPDIR='" + shared + "' ");
        RUN run = Run("-q -o " + pdf + images, "TMPDIR='" + shared + "' ");
        EXPECT_EQ(piped.out.find(secretBytes.substr(8, 400)), std::string::npos)
            << "the victim went to standard output";
        if (piped.nStatus == 0) {
            EXPECT_EQ(piped.out.rfind("%PDF-1.3", 0), 0u);
        } else {
            EXPECT_NE(piped.err.find("another folder was put in its place"), std::string::npos) << piped.err;
        }
        EXPECT_TRUE(ReadBytes(victim) == secretBytes) << "the run wrote through the links";
        if (run.nStatus == 0) {
            EXPECT_EQ(PageSizes(pdf).size(), 60u);
        } else {
            EXPECT_EQ(run.nStatus, 1);
            EXPECT_NE(run.err.find("another folder was put in its place"), std::string::npos) << run.err;
        }
        // Whatever went in, the file behind the links did not: its strip is
        // not in the PDF.
        if (PathExists(pdf)) {
            EXPECT_TRUE(QpdfCheckClean(pdf));
            EXPECT_EQ(ReadBytes(pdf).find(secretBytes.substr(8, 400)), std::string::npos)
                << "the library read the victim";
        }
    }
    kill(attacker, SIGKILL);
    Finish(attacker);
    EXPECT_TRUE(PathExists(shared + "/stolen-0")) << "the attacker never swapped the folder";
    // The folders the run made were emptied wherever they were moved.
    for (const std::string &name : FolderEntries(shared)) {
        if (name.rfind("stolen-", 0) == 0 && std::filesystem::is_directory(shared + "/" + name)) {
            EXPECT_EQ(FolderEntries(shared + "/" + name), std::set<std::string>{}) << name;
        }
    }
}

// A page of a size the library refuses is refused before anything is
// prepared for it: given a TMPDIR where nothing can be made, the run says
// so of the page's size, not of the folder.
TEST_F(CliPosixTest, PageOfAHugeSizeIsRefusedBeforeAnythingIsPrepared)
{
    std::string bytes = RebuiltTiff(Producer("pillow-tiff_ccitt.tif"),
                                    {{TIFF_TAG_IMAGE_LENGTH, TIFF_TYPE_LONG, 1, 2000000000},
                                     {TIFF_TAG_ROWS_PER_STRIP, TIFF_TYPE_LONG, 1, 2000000000}});
    std::string huge = Path("huge.tif"), pdf = m_out + "/huge.pdf";
    WriteBytes(huge, bytes);
    RUN run = Run("-o " + pdf + " " + huge + " " + Sample("colour.jpg"), "TMPDIR=" + Path("missing") + " ");
    EXPECT_EQ(run.nStatus, 1);
    EXPECT_EQ(run.err, "orvimgpdf: " + huge + " page 1: the page would be too large: 1728 x 2000000000 pixels at "
                       "204 x 196 dpi (give a higher --dpi)\n"
                       "orvimgpdf: " + pdf + " holds 1 page; 1 of 2 pages could not be added\n");
}

// The pages that go in as they are are checked ahead, each on a thread of
// its own, as many as the run has processors: with one processor they are
// checked one after the other instead, and the run says and makes the
// same, damaged pages included, in the same order.
TEST_F(CliPosixTest, ChecksAheadMakeWhatChecksInTurnMake)
{
    std::string fax = ReadBytes(Sample("fax.tif"));
    std::vector<TIFF_ENTRY> entries;
    ASSERT_TRUE(ReadTiffEntries(fax, &entries));
    const TIFF_ENTRY *pStrip = FindTiffEntry(entries, TIFF_TAG_STRIP_OFFSETS);
    const TIFF_ENTRY *pCount = FindTiffEntry(entries, TIFF_TAG_STRIP_BYTE_COUNTS);
    ASSERT_TRUE(pStrip != nullptr && pCount != nullptr);
    fax.replace(pStrip->dwValue + pCount->dwValue / 2, 8, std::string(8, '\xFF'));
    std::string damaged = Path("damaged.tif");
    WriteBytes(damaged, fax);
    std::string images;
    for (const char *pszName : {"gs-tiffg4.tif", "tiffcp-mixed.tif", "gs-tiffcrle.tif", "mgetty-fax2tiff.tif"})
        images += " " + Producer(pszName);
    images += " " + damaged + " " + Producer("tiffcp-bigtiff.tif");
    std::string ahead = Path("ahead.pdf"), inTurn = Path("in-turn.pdf");
    RUN runAhead = Run("--verbose -o " + ahead + images);
    RUN runInTurn = Run("--verbose -o " + inTurn + images, "taskset -c 0 ");
    EXPECT_EQ(runAhead.nStatus, 1);
    EXPECT_EQ(runInTurn.nStatus, 1);
    std::string err = runInTurn.err;
    for (size_t at; (at = err.find(inTurn)) != std::string::npos;)
        err.replace(at, inTurn.size(), ahead);
    EXPECT_EQ(runAhead.err, err);
    EXPECT_NE(err.find(damaged + " page 1: damaged at row"), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(ahead), ReadBytes(inTurn));
}

// A name with a newline, quotes or bytes that are no UTF-8 is quoted in the
// messages as `ls --quoting-style=shell-escape` shows it, and stays on its
// line; the file itself is read by its bytes.
TEST_F(CliPosixTest, NamesInMessagesAreQuotedAsAShellReadsThem)
{
    std::string pdf = m_out + "/out.pdf";
    const std::vector<std::string> names = {"line\nbreak.jpg", "it's.jpg",       "two words.jpg",
                                            "caf\xC3\xA9.jpg",  "bad\xFF" "byte.jpg", "dollar$HOME.jpg"};
    std::vector<std::string> args = {"-o", pdf};
    for (const std::string &name : names) {
        WriteBytes(Path(name), "not an image");
        args.push_back(Path(name));
    }
    int nStatus = Finish(Start(args));
    EXPECT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 1);
    std::string err = ReadBytes(StderrPath());

    std::string listing;
    RunCommand("cd '" + m_dir + "' && LC_ALL=C.UTF-8 ls -d --quoting-style=shell-escape -- *.jpg", &listing);
    std::istringstream lines(listing);
    size_t cNames = 0;
    for (std::string quoted; std::getline(lines, quoted); cNames++) {
        // ls quotes the name; the message quotes the path, whose folder
        // needs no quotes of its own.
        std::string inMessage = quoted[0] == '\'' || quoted[0] == '"' ? quoted[0] + m_dir + "/" + quoted.substr(1)
                                                                      : m_dir + "/" + quoted;
        EXPECT_NE(err.find("orvimgpdf: " + inMessage + ": not a JPEG, TIFF or PNG file\n"), std::string::npos)
            << quoted << "\n" << err;
    }
    EXPECT_EQ(cNames, names.size()) << listing;
    // A line each, and the summary's.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), static_cast<long>(names.size() + 1)) << err;
}

} // namespace
