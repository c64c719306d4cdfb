// LibraryBench.cpp - in-process benchmarks of the library's costs: the
// image data copy against a plain read/write loop at several block sizes
// and against a copy inside the kernel, and the cost of a page call and of
// the close as the document grows.
//
// Every file is a real file in a folder of its own under $TMPDIR (or /tmp),
// removed at the end.  The page benchmarks use the small JPEG of the test
// corpus.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "api/OrvImgPDF.h"
#include "pdf/ImageCopy.h"
#include "platform/FileApi.h"
#include "platform/LibraryLock.h"

namespace {

constexpr uint32_t SOURCE_SIZE = 64u << 20;
// An output that grows past this is replaced by a new empty one, so that a
// long run does not fill the disk.
constexpr uint64_t OUTPUT_LIMIT = 512u << 20;

std::string g_benchDir;

std::string GetBenchPath(const char *pszName)
{
    return g_benchDir + "/" + pszName;
}

// The copy's source: 64 MiB of varied bytes on disk.
bool MakeSourceFile()
{
    std::vector<uint8_t> abBlock(1u << 20);
    uint32_t dwState = 12345;
    for (auto &b : abBlock) {
        dwState = dwState * 1103515245u + 12345u;
        b = static_cast<uint8_t>(dwState >> 24);
    }
    FILE *pFile = std::fopen(GetBenchPath("source.bin").c_str(), "wb");
    if (pFile == nullptr)
        return false;
    bool bOk = true;
    for (uint32_t i = 0; i < SOURCE_SIZE / abBlock.size() && bOk; i++)
        bOk = std::fwrite(abBlock.data(), 1, abBlock.size(), pFile) == abBlock.size();
    return std::fclose(pFile) == 0 && bOk;
}

// The next range to copy: walking through the source, so that the data
// does not stay in the processor's caches between iterations, the same way
// for every copy benchmark.
uint32_t GetNextOffset(uint32_t dwOffset, uint32_t dwLength)
{
    return dwOffset + 2 * static_cast<uint64_t>(dwLength) <= SOURCE_SIZE ? dwOffset + dwLength : 0;
}

// The output of the copy benchmarks: created new, and replaced by a new
// empty file once it has grown past OUTPUT_LIMIT.
class BenchOutput {
public:
    BenchOutput() : m_path(GetBenchPath("copy.out")) { Create(); }
    ~BenchOutput()
    {
        FileClose(m_hFile);
        unlink(m_path.c_str());
    }
    HANDLE Get() const { return m_hFile; }
    bool IsValid() const { return m_hFile != INVALID_HANDLE_VALUE; }

    void RecycleOutput(benchmark::State &state)
    {
        uint64_t qwSize = 0;
        if (!FileGetSize(m_hFile, &qwSize) || qwSize < OUTPUT_LIMIT)
            return;
        state.PauseTiming();
        FileClose(m_hFile);
        unlink(m_path.c_str());
        Create();
        state.ResumeTiming();
    }

private:
    void Create() { m_hFile = FileCreateNew(m_path.c_str()); }

    std::string m_path;
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

// CopyImageData moving one range of the source per iteration; arguments:
// the range's length and bMsbFirst (0 reverses every byte's bits).
void BM_CopyImageData(benchmark::State &state)
{
    uint32_t dwLength = static_cast<uint32_t>(state.range(0));
    int bMsbFirst = static_cast<int>(state.range(1));
    ScopedFile source(FileOpenRead(GetBenchPath("source.bin").c_str()));
    BenchOutput output;
    if (!source.IsValid() || !output.IsValid()) {
        state.SkipWithError("cannot open the files");
        return;
    }
    uint32_t dwOffset = 0;
    for (auto _ : state) {
        if (!CopyImageData(output.Get(), source.Get(), dwOffset, dwLength, bMsbFirst)) {
            state.SkipWithError("CopyImageData failed");
            break;
        }
        dwOffset = GetNextOffset(dwOffset, dwLength);
        output.RecycleOutput(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * dwLength);
}
BENCHMARK(BM_CopyImageData)
    ->ArgNames({"bytes", "msb_first"})
    ->Args({4 << 10, 1})
    ->Args({64 << 10, 1})
    ->Args({1 << 20, 1})
    ->Args({16 << 20, 1})
    ->Args({1 << 20, 0})
    ->Args({16 << 20, 0})
    ->Unit(benchmark::kMicrosecond);

// The bound the copy is held to: read() and write() of 16 MiB of the same
// source in blocks of the given size, with nothing else around them.
void BM_ReadWriteLoop(benchmark::State &state)
{
    size_t cbBlock = static_cast<size_t>(state.range(0));
    const uint32_t cbRange = 16u << 20;
    std::vector<char> abBuffer(cbBlock);
    int fdSource = open(GetBenchPath("source.bin").c_str(), O_RDONLY | O_CLOEXEC);
    BenchOutput output;
    if (fdSource < 0 || !output.IsValid()) {
        state.SkipWithError("cannot open the files");
        if (fdSource >= 0)
            close(fdSource);
        return;
    }
    uint32_t dwOffset = 0;
    for (auto _ : state) {
        // The output's descriptor is the handle's value on this platform.
        int fdOutput = static_cast<int>(reinterpret_cast<intptr_t>(output.Get()));
        lseek(fdSource, dwOffset, SEEK_SET);
        dwOffset = GetNextOffset(dwOffset, cbRange);
        for (size_t cbDone = 0; cbDone < cbRange; cbDone += cbBlock) {
            if (read(fdSource, abBuffer.data(), cbBlock) != static_cast<ssize_t>(cbBlock) ||
                write(fdOutput, abBuffer.data(), cbBlock) != static_cast<ssize_t>(cbBlock)) {
                state.SkipWithError("read or write failed");
                break;
            }
        }
        output.RecycleOutput(state);
    }
    close(fdSource);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cbRange);
}
BENCHMARK(BM_ReadWriteLoop)
    ->ArgName("block")
    ->RangeMultiplier(4)
    ->Range(4 << 10, 1 << 20)
    ->Unit(benchmark::kMicrosecond);

// The same 16 MiB moved inside the kernel with copy_file_range(), which is
// how cat copies one file into another: the floor for any copy that goes
// through a user-space buffer.
void BM_KernelCopy(benchmark::State &state)
{
    const uint32_t cbRange = 16u << 20;
    int fdSource = open(GetBenchPath("source.bin").c_str(), O_RDONLY | O_CLOEXEC);
    BenchOutput output;
    if (fdSource < 0 || !output.IsValid()) {
        state.SkipWithError("cannot open the files");
        if (fdSource >= 0)
            close(fdSource);
        return;
    }
    uint32_t dwOffset = 0;
    for (auto _ : state) {
        int fdOutput = static_cast<int>(reinterpret_cast<intptr_t>(output.Get()));
        off_t nSourceOffset = dwOffset;
        dwOffset = GetNextOffset(dwOffset, cbRange);
        size_t cbDone = 0;
        while (cbDone < cbRange) {
            ssize_t cbCopied = copy_file_range(fdSource, &nSourceOffset, fdOutput, nullptr,
                                               cbRange - cbDone, 0);
            if (cbCopied <= 0) {
                state.SkipWithError("copy_file_range failed");
                break;
            }
            cbDone += static_cast<size_t>(cbCopied);
        }
        output.RecycleOutput(state);
    }
    close(fdSource);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * cbRange);
}
BENCHMARK(BM_KernelCopy)->Unit(benchmark::kMicrosecond);

const IMGFILE_INFO SMALL_JPEG_INFO = {IMGFILE_TYPE_JPEG, 64, 48, 72, 72};

// The small JPEG's copy in the benchmark's folder: the library holds an
// image exclusively while it reads it, so a file that others may open at
// the same time (the one in the source tree) could refuse a page now and
// then.
std::string g_jpegPath;

bool CopySmallJpeg()
{
    g_jpegPath = GetBenchPath("page.jpg");
    FILE *pIn = std::fopen(ORVIMGPDF_BENCH_JPEG, "rb");
    FILE *pOut = std::fopen(g_jpegPath.c_str(), "wb");
    bool bOk = pIn != nullptr && pOut != nullptr;
    char buffer[4096];
    size_t cb;
    while (bOk && (cb = std::fread(buffer, 1, sizeof(buffer), pIn)) > 0)
        bOk = std::fwrite(buffer, 1, cb, pOut) == cb;
    if (pIn != nullptr)
        std::fclose(pIn);
    if (pOut != nullptr && std::fclose(pOut) != 0)
        bOk = false;
    return bOk;
}

// Opens a new document at path and adds nPages pages of the small JPEG.
bool OpenDocumentWithPages(const std::string &path, int64_t nPages)
{
    unlink(path.c_str());
    if (!OrvImgPdfOpen(path.c_str()))
        return false;
    // A page is tried again a few times: now and then the image's lock is
    // still held for a moment after the previous page let go of it (seen
    // about once in 100,000 page calls on the shared machine), and the
    // library refuses a held image.
    for (int64_t i = 0; i < nPages; i++) {
        int cTries = 0;
        while (!OrvImgPdfFileWrite(g_jpegPath.c_str(), &SMALL_JPEG_INFO))
            if (++cTries == 3)
                return false;
    }
    return true;
}

void CloseDocument(const std::string &path)
{
    OrvImgPdfClose();
    unlink(path.c_str());
}

// One page call on a document that already holds the given number of pages
// (a fixed number of iterations, so that it stays near that size).
void BM_PageCall(benchmark::State &state)
{
    const std::string path = GetBenchPath("pages.pdf");
    if (!OpenDocumentWithPages(path, state.range(0))) {
        state.SkipWithError("cannot build the document");
        CloseDocument(path);
        return;
    }
    for (auto _ : state) {
        if (!OrvImgPdfFileWrite(g_jpegPath.c_str(), &SMALL_JPEG_INFO)) {
            state.SkipWithError("page call failed");
            break;
        }
    }
    CloseDocument(path);
}
BENCHMARK(BM_PageCall)
    ->ArgName("pages_before")
    ->Arg(0)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

// The close of a document of the given number of pages: page tree,
// catalog, cross-reference table, trailer.
void BM_Close(benchmark::State &state)
{
    const std::string path = GetBenchPath("close.pdf");
    for (auto _ : state) {
        state.PauseTiming();
        bool bBuilt = OpenDocumentWithPages(path, state.range(0));
        state.ResumeTiming();
        if (!bBuilt || !OrvImgPdfClose()) {
            state.SkipWithError("cannot build or close the document");
            break;
        }
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
    }
    CloseDocument(path);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Close)
    ->ArgName("pages")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);
// The close of 100,000 pages, whose target is 30 ms: a few rounds only, as
// each builds its document first.
BENCHMARK(BM_Close)->Name("BM_Close100k")->ArgName("pages")->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The library lock that every exported call takes, uncontended: what it
// adds to each call.
void BM_LibraryLock(benchmark::State &state)
{
    for (auto _ : state) {
        LockLibrary();
        UnlockLibrary();
    }
}
BENCHMARK(BM_LibraryLock)->Unit(benchmark::kNanosecond);

// A whole document: open, the pages, close.
void BM_Document(benchmark::State &state)
{
    const std::string path = GetBenchPath("document.pdf");
    for (auto _ : state) {
        if (!OpenDocumentWithPages(path, state.range(0)) || !OrvImgPdfClose()) {
            state.SkipWithError("cannot write the document");
            break;
        }
        state.PauseTiming();
        unlink(path.c_str());
        state.ResumeTiming();
    }
    CloseDocument(path);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Document)
    ->ArgName("pages")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const char *pszTmp = std::getenv("TMPDIR");
    std::string pattern = std::string(pszTmp != nullptr && *pszTmp != '\0' ? pszTmp : "/tmp") +
                          "/orvimgpdf-bench.XXXXXX";
    std::vector<char> szDir(pattern.begin(), pattern.end());
    szDir.push_back('\0');
    if (mkdtemp(szDir.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    g_benchDir = szDir.data();
    int nResult = 0;
    if (MakeSourceFile() && CopySmallJpeg()) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::perror("source.bin");
        nResult = 1;
    }
    benchmark::Shutdown();

    unlink(GetBenchPath("source.bin").c_str());
    unlink(GetBenchPath("page.jpg").c_str());
    rmdir(g_benchDir.c_str());
    return nResult;
}
