// InterruptSweepTest.cpp - every system call that the file layer makes
// while a document is made, interrupted by a signal in turn (EINTR), and
// every read of an image turned away for its O_NONBLOCK (EAGAIN), as a
// file system that honours the flag would turn it away.  The library must
// make the call again, and the document must come out byte for byte as it
// does without.
//
// The calls are intercepted where the program is linked (--wrap, see
// CMakeLists.txt): the library's references to open, fstat and the rest
// reach the __wrap_ functions below, which fail the armed call and hand
// every other one to the system.  Only calls made while the library runs
// are counted; close is left alone, as the library does not make it again.
//
// A real signal interrupts only what sleeps (SignalTest.cpp has a thread
// that gets them); here every call is failed, the ones that local file
// systems never interrupt too.
#include <cerrno>
#include <cstdarg>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "DocumentChecks.h"
#include "TestSupport.h"

namespace {

enum INTERRUPT_MODE {
    INTERRUPT_NONE,
    INTERRUPT_EINTR,  // the nFail-th call fails with EINTR
    INTERRUPT_EAGAIN, // the nFail-th read fails with EAGAIN, and every read of its file after it until
                      // O_NONBLOCK is cleared
};

struct INTERRUPTS {
    bool bCounting = false;
    INTERRUPT_MODE mode = INTERRUPT_NONE;
    uint32_t nFail = 0;                       // 1-based, among the counted calls
    uint32_t cCalls = 0;
    std::map<std::string, uint32_t> calls;    // by function, of the counted calls
    std::string failed;                       // the function whose call failed
    int fdTurnedAway = -1;                    // INTERRUPT_EAGAIN: reads fail until F_SETFL clears O_NONBLOCK
    int fdHolder = -1;                        // an image's lock held by the test, let go at the first sleep
};

INTERRUPTS s_Interrupts;

// Counts a call of pszCall; the error it must fail with, or 0.
int GetInjectedError(const char *pszCall, bool bRead)
{
    INTERRUPTS &s = s_Interrupts;
    if (!s.bCounting || (s.mode == INTERRUPT_EAGAIN && !bRead))
        return 0;
    s.calls[pszCall]++;
    if (++s.cCalls != s.nFail)
        return 0;
    s.failed = pszCall;
    return s.mode == INTERRUPT_EINTR ? EINTR : s.mode == INTERRUPT_EAGAIN ? EAGAIN : 0;
}

// A read of fd: 0, or the error it fails with.
int GetReadError(const char *pszCall, int fd)
{
    if (s_Interrupts.bCounting && fd == s_Interrupts.fdTurnedAway) {
        s_Interrupts.calls[pszCall]++;
        return EAGAIN;
    }
    int nError = GetInjectedError(pszCall, true);
    if (nError == EAGAIN)
        s_Interrupts.fdTurnedAway = fd;
    return nError;
}

} // namespace

extern "C" {

int __real_open(const char *pszPath, int nFlags, ...);
int __real_fstat(int fd, struct stat *pStat);
int __real_flock(int fd, int nOperation);
ssize_t __real_read(int fd, void *pBuffer, size_t cb);
ssize_t __real_pread(int fd, void *pBuffer, size_t cb, off_t offset);
ssize_t __real_write(int fd, const void *pBuffer, size_t cb);
off_t __real_lseek(int fd, off_t offset, int nWhence);
int __real_fcntl(int fd, int nCommand, ...);
int __real_nanosleep(const struct timespec *pRequest, struct timespec *pRemaining);

int __wrap_open(const char *pszPath, int nFlags, ...)
{
    va_list args;
    va_start(args, nFlags);
    mode_t nMode = (nFlags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(args, unsigned int)) : 0;
    va_end(args);
    if ((errno = GetInjectedError("open", false)) != 0)
        return -1;
    return __real_open(pszPath, nFlags, nMode);
}

int __wrap_fstat(int fd, struct stat *pStat)
{
    if ((errno = GetInjectedError("fstat", false)) != 0)
        return -1;
    return __real_fstat(fd, pStat);
}

int __wrap_flock(int fd, int nOperation)
{
    if ((errno = GetInjectedError("flock", false)) != 0)
        return -1;
    return __real_flock(fd, nOperation);
}

ssize_t __wrap_read(int fd, void *pBuffer, size_t cb)
{
    if ((errno = GetReadError("read", fd)) != 0)
        return -1;
    return __real_read(fd, pBuffer, cb);
}

ssize_t __wrap_pread(int fd, void *pBuffer, size_t cb, off_t offset)
{
    if ((errno = GetReadError("pread", fd)) != 0)
        return -1;
    return __real_pread(fd, pBuffer, cb, offset);
}

ssize_t __wrap_write(int fd, const void *pBuffer, size_t cb)
{
    if ((errno = GetInjectedError("write", false)) != 0)
        return -1;
    return __real_write(fd, pBuffer, cb);
}

off_t __wrap_lseek(int fd, off_t offset, int nWhence)
{
    if ((errno = GetInjectedError("lseek", false)) != 0)
        return -1;
    return __real_lseek(fd, offset, nWhence);
}

// The library's one fcntl is F_SETFL, whose argument is an int.
int __wrap_fcntl(int fd, int nCommand, ...)
{
    va_list args;
    va_start(args, nCommand);
    int nArg = va_arg(args, int);
    va_end(args);
    if ((errno = GetInjectedError("fcntl", false)) != 0)
        return -1;
    int nResult = __real_fcntl(fd, nCommand, nArg);
    if (nResult == 0 && nCommand == F_SETFL && (nArg & O_NONBLOCK) == 0 && fd == s_Interrupts.fdTurnedAway)
        s_Interrupts.fdTurnedAway = -1;
    return nResult;
}

int __wrap_nanosleep(const struct timespec *pRequest, struct timespec *pRemaining)
{
    if (s_Interrupts.bCounting && s_Interrupts.fdHolder >= 0) {
        close(s_Interrupts.fdHolder);
        s_Interrupts.fdHolder = -1;
    }
    if ((errno = GetInjectedError("nanosleep", false)) != 0)
        return -1;
    return __real_nanosleep(pRequest, pRemaining);
}

} // extern "C"

namespace {

const IMGFILE_INFO JPEG = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
const IMGFILE_INFO FAX = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 120, 204, 98);

struct STEP {
    std::string image; // "" for the open and the close
    IMGFILE_INFO info;
    bool bHeld;        // the image's lock is held by another open file until the library's first pause
};

// What one run gave: each call's result, and the document.
struct RUN {
    std::vector<int> results;
    std::string document;
};

class InterruptSweepTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // A JPEG of three copy blocks; a fax read whole from the heap; one
        // read through the small window; one bit-reversed.
        WriteBytes(Path("big.jpg"), ReadBytes(DataPath("rgb.jpg")) + std::string(600000, '\0'));
        WriteBytes(Path("sample.tif"), ReadBytes(std::string(ORVIMGPDF_TEST_DATA) + "/../../samples/fax.tif"));
        for (const char *pszName : {"fax_g3.tif", "fax_g3_lsb.tif", "gray.jpg", "rgb.jpg"})
            WriteBytes(Path(pszName), ReadBytes(DataPath(pszName)));
        m_steps = {
            {"", {}, false},
            {Path("big.jpg"), JPEG, false},
            {Path("fax_g3.tif"), FAX, false},
            {Path("sample.tif"), FAX, false},
            {Path("rgb.jpg"), JPEG, true},
            {Path("fax_g3_lsb.tif"), FAX, false},
            {Path("gray.jpg"), JPEG, false},
            {"", {}, false},
        };
    }

    RUN RunDocument(const std::string &pdf)
    {
        RUN run;
        for (size_t i = 0; i < m_steps.size(); i++) {
            const STEP &step = m_steps[i];
            if (step.bHeld) {
                s_Interrupts.fdHolder = open(step.image.c_str(), O_RDONLY);
                EXPECT_EQ(flock(s_Interrupts.fdHolder, LOCK_EX), 0);
            }
            s_Interrupts.bCounting = true;
            int nResult = i == 0                    ? OrvImgPdfOpen(pdf.c_str())
                          : i + 1 == m_steps.size() ? OrvImgPdfClose()
                                                    : OrvImgPdfFileWrite(step.image.c_str(), &step.info);
            s_Interrupts.bCounting = false;
            EXPECT_EQ(s_Interrupts.fdHolder, -1) << "the library did not wait for the held lock";
            run.results.push_back(nResult);
        }
        run.document = ReadBytes(pdf);
        return run;
    }

    // Every counted call of mode failed in turn: the same results and the
    // same document as the clean run, no descriptor left open.
    void Sweep(INTERRUPT_MODE mode)
    {
        s_Interrupts = INTERRUPTS{};
        RUN clean = RunDocument(Path("clean.pdf"));
        ASSERT_EQ(clean.results, std::vector<int>(m_steps.size(), 1));
        ASSERT_TRUE(QpdfCheckClean(Path("clean.pdf")));

        s_Interrupts = INTERRUPTS{};
        s_Interrupts.mode = mode;
        RunDocument(Path("counted.pdf"));
        const uint32_t cCalls = s_Interrupts.cCalls;
        const std::map<std::string, uint32_t> calls = s_Interrupts.calls;
        ASSERT_GT(cCalls, 0u);

        std::set<std::string> fdsBefore = GetOpenFds();
        std::map<std::string, uint32_t> failed;
        for (uint32_t nFail = 1; nFail <= cCalls; nFail++) {
            s_Interrupts = INTERRUPTS{};
            s_Interrupts.mode = mode;
            s_Interrupts.nFail = nFail;
            std::string pdf = Path("run" + std::to_string(nFail) + ".pdf");
            RUN run = RunDocument(pdf);
            SCOPED_TRACE("call " + std::to_string(nFail) + " (" + s_Interrupts.failed + ")");
            ASSERT_FALSE(s_Interrupts.failed.empty());
            EXPECT_EQ(s_Interrupts.fdTurnedAway, -1) << "O_NONBLOCK was not cleared";
            EXPECT_EQ(run.results, clean.results);
            EXPECT_TRUE(run.document == clean.document);
            EXPECT_EQ(GetOpenFds(), fdsBefore);
            failed[s_Interrupts.failed]++;
            unlink(pdf.c_str());
            if (HasFailure())
                return;
        }
        EXPECT_EQ(failed, calls);
        std::string summary;
        for (const auto &call : calls)
            summary += " " + call.first + " " + std::to_string(call.second);
        std::printf("%s: %u calls failed in turn:%s\n", mode == INTERRUPT_EINTR ? "EINTR" : "EAGAIN", cCalls,
                    summary.c_str());
    }

    std::vector<STEP> m_steps;
};

TEST_F(InterruptSweepTest, EveryInterruptedCallIsMadeAgain)
{
    Sweep(INTERRUPT_EINTR);
}

TEST_F(InterruptSweepTest, AReadTurnedAwayForONonblockClearsItAndReadsAgain)
{
    Sweep(INTERRUPT_EAGAIN);
}

} // namespace
