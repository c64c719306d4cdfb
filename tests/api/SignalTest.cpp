// SignalTest.cpp - pages added while the calling thread gets a signal
// every 100 us, from a handler installed without SA_RESTART, so that any
// call the kernel interrupts comes back with EINTR instead of going on:
// through a large copy, a wait for an image's lock that another open file
// holds, and many small pages.  The document must be the one made without
// signals.  (On a local file system the kernel interrupts only the wait's
// sleep; InterruptSweepTest.cpp fails every other call in turn.)
#include <atomic>
#include <string>
#include <thread>

#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

std::atomic<unsigned> s_cSignals{0};

void CountSignal(int)
{
    s_cSignals.fetch_add(1, std::memory_order_relaxed);
}

const IMGFILE_INFO JPEG = ImageInfo(IMGFILE_TYPE_JPEG, 64, 48, 72, 72);
const IMGFILE_INFO FAX = ImageInfo(IMGFILE_TYPE_TIFF, 1728, 120, 204, 98);

class SignalTest : public TempDirTest {
protected:
    void SetUp() override
    {
        TempDirTest::SetUp();
        // 32 MiB: a real JPEG, then a hole, which reads as zeros.
        WriteBytes(Path("big.jpg"), ReadBytes(DataPath("rgb.jpg")));
        ASSERT_EQ(truncate(Path("big.jpg").c_str(), 32L << 20), 0);
        WriteBytes(Path("held.jpg"), ReadBytes(DataPath("gray.jpg")));
        WriteBytes(Path("fax.tif"), ReadBytes(DataPath("fax_g3_lsb.tif")));

        struct sigaction action = {};
        action.sa_handler = CountSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0; // no SA_RESTART
        ASSERT_EQ(sigaction(SIGALRM, &action, &m_oldAction), 0);
    }

    void TearDown() override
    {
        sigaction(SIGALRM, &m_oldAction, nullptr);
        TempDirTest::TearDown();
    }

    // Signals for this thread alone, every 100 us, until StopSignals.
    void StartSignals()
    {
        sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
        ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &m_timer), 0);
        itimerspec every = {{0, 100 * 1000}, {0, 100 * 1000}};
        ASSERT_EQ(timer_settime(m_timer, 0, &every, nullptr), 0);
        m_bTimer = true;
    }

    void StopSignals()
    {
        if (m_bTimer)
            timer_delete(m_timer);
        m_bTimer = false;
    }

    // The document: the large page, the held page, 200 small ones.  The
    // held page's lock is let go by another thread after 30 ms.  The
    // signals that came during the first two pages, in *pcDuring.
    std::string MakeDocument(const std::string &name, bool bSignals, unsigned acDuring[2])
    {
        std::string pdf = Path(name);
        int fdHolder = open(Path("held.jpg").c_str(), O_RDONLY);
        EXPECT_EQ(flock(fdHolder, LOCK_EX), 0);

        std::thread releaser;

        if (bSignals)
            StartSignals();
        EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
        unsigned cBefore = s_cSignals.load();
        EXPECT_EQ(OrvImgPdfFileWrite(Path("big.jpg").c_str(), &JPEG), 1);
        acDuring[0] = s_cSignals.load() - cBefore;

        // The thread that lets the lock go takes no signal: it starts with
        // SIGALRM blocked.
        sigset_t alarm, previous;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &previous);
        releaser = std::thread([fdHolder] {
            timespec hold = {0, 30L * 1000 * 1000};
            nanosleep(&hold, nullptr);
            close(fdHolder);
        });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        cBefore = s_cSignals.load();
        EXPECT_EQ(OrvImgPdfFileWrite(Path("held.jpg").c_str(), &JPEG), 1);
        acDuring[1] = s_cSignals.load() - cBefore;

        int cPages = 0;
        for (int i = 0; i < 200; i++)
            cPages += OrvImgPdfFileWrite(Path("fax.tif").c_str(), &FAX);
        EXPECT_EQ(cPages, 200);
        EXPECT_EQ(OrvImgPdfClose(), 1);
        StopSignals();
        releaser.join();
        return ReadBytes(pdf);
    }

    struct sigaction m_oldAction = {};
    timer_t m_timer = {};
    bool m_bTimer = false;
};

TEST_F(SignalTest, PagesGoInWhileSignalsArrive)
{
    unsigned acQuiet[2] = {}, acDuring[2] = {};
    std::string quiet = MakeDocument("quiet.pdf", false, acQuiet);
    std::string signalled = MakeDocument("signalled.pdf", true, acDuring);
    EXPECT_GT(acDuring[0], 0u) << "no signal came during the large copy";
    EXPECT_GT(acDuring[1], 0u) << "no signal came during the wait for the lock";
    EXPECT_TRUE(signalled == quiet) << "the document differs from the one made without signals";
    EXPECT_TRUE(QpdfCheckStructure(Path("signalled.pdf")));
    std::printf("signals during the large copy: %u, during the wait for the lock: %u\n", acDuring[0],
                acDuring[1]);
}

} // namespace
