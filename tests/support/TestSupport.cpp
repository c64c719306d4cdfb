// TestSupport.cpp - files, fixtures and checks shared by the tests.
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>

// Supplies tests with scratch folders, byte-exact file access, shell commands and qpdf verdicts,
// and makes the one-page documents they inspect. The qpdf checks judge the exit status and
// captured text that RunCommand hands back. PrivateCopy keeps one folder and one map from path to
// copy for the process, so asking twice for a path gives the same copy. MakeOnePage records its
// last successful document in m_lastPdf, which DecodedImage reads, so it must run first.
std::string MakeTempDir()
{
    const char *pszBase = std::getenv("TMPDIR");
    std::string pattern = std::string(pszBase != nullptr ? pszBase : "/tmp") + "/orvimgpdf-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    return buffer.data();
}

void RemoveTree(const std::string &path)
{
    // The chmod comes first because rm cannot delete entries from a folder that has lost its write
    // permission.
    if (!path.empty())
        RunCommand("chmod -R u+w '" + path + "' 2>/dev/null; rm -rf '" + path + "'");
}

std::string ReadBytes(const std::string &path)
{
    // A file that cannot be opened reads as "", just like an empty one; PathExists tells them
    // apart.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

bool PathExists(const std::string &path)
{
    struct stat st;
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing.
    return lstat(path.c_str(), &st) == 0;
}

namespace {

// The folder of this process's private copies, removed when it exits.
struct PRIVATE_COPIES {
    std::string dir;
    std::map<std::string, std::string> copies;
    ~PRIVATE_COPIES() { RemoveTree(dir); }
};

PRIVATE_COPIES &GetPrivateCopies()
{
    static PRIVATE_COPIES s_Copies;
    if (s_Copies.dir.empty())
        s_Copies.dir = MakeTempDir();
    return s_Copies;
}

} // namespace

std::string PrivateCopy(const std::string &path)
{
    PRIVATE_COPIES &copies = GetPrivateCopies();
    auto it = copies.copies.find(path);
    if (it != copies.copies.end())
        return it->second;
    // The map's size as prefix keeps equal base names apart: a/x.tif becomes 0-x.tif, then b/x.tif
    // 1-x.tif. Without a slash, npos + 1 wraps to 0 and the whole path is used.
    std::string copy = copies.dir + "/" + std::to_string(copies.copies.size()) + "-" +
                       path.substr(path.find_last_of('/') + 1);
    std::string bytes = ReadBytes(path);
    EXPECT_FALSE(bytes.empty() && !PathExists(path)) << path << " is missing";
    WriteBytes(copy, bytes);
    copies.copies[path] = copy;
    return copy;
}

std::string DataPath(const std::string &name)
{
    return PrivateCopy(std::string(ORVIMGPDF_TEST_DATA) + "/" + name);
}

int RunCommand(const std::string &command, std::string *pOutput)
{
    FILE *pPipe = popen(command.c_str(), "r");
    if (pPipe == nullptr)
        return -1;
    std::string output;
    char buffer[4096];
    size_t cb;
    // Reads to the end before pclose, so the command can finish writing; appending by count keeps
    // NUL bytes.
    while ((cb = fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
        output.append(buffer, cb);
    int nStatus = pclose(pPipe);
    if (pOutput != nullptr)
        *pOutput = output;
    // A shell ended by a signal gives -1, the same as a failed popen.
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

::testing::AssertionResult QpdfCheckClean(const std::string &path)
{
    std::string output;
    int nStatus = RunCommand("qpdf --check '" + path + "' 2>&1", &output);
    // qpdf exits 0 only with neither errors nor warnings (3 for warnings).
    if (nStatus == 0 && output.find("WARNING") == std::string::npos &&
        output.find("No syntax or stream encoding errors found") != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf --check " << path << " exited " << nStatus
                                         << ":\n" << output;
}

::testing::AssertionResult QpdfCheckStructure(const std::string &path)
{
    std::string output;
    std::string copy = path + ".qpdf-copy";
    int nStatus = RunCommand("qpdf --decode-level=none '" + path + "' '" + copy + "' 2>&1", &output);
    std::remove(copy.c_str());
    if (nStatus == 0 && output.find("WARNING") == std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "qpdf rewrite of " << path << " exited " << nStatus
                                         << ":\n" << output;
}

size_t CountOf(const std::string &hay, const std::string &needle)
{
    size_t n = 0;
    // Stepping past the whole match makes "aa" count twice in "aaaa". The needle must not be
    // empty, or the search would never advance.
    for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size()))
        n++;
    return n;
}

std::string OnePageTest::MakeOnePage(const std::string &image, const IMGFILE_INFO &info)
{
    std::string pdf = Path("out" + std::to_string(m_cDocuments++) + ".pdf");
    EXPECT_EQ(OrvImgPdfOpen(pdf.c_str()), 1);
    if (OrvImgPdfFileWrite(image.c_str(), &info) != 1) {
        // A refused image must leave just the header line in the file. m_lastPdf then still names
        // the previous successful document.
        EXPECT_EQ(ReadBytes(pdf), "%PDF-1.3\r\n");
        OrvImgPdfClose();
        return "";
    }
    EXPECT_EQ(OrvImgPdfClose(), 1);
    EXPECT_TRUE(QpdfCheckClean(pdf));
    m_lastPdf = pdf;
    return ReadBytes(pdf);
}

std::string OnePageTest::DecodedImage()
{
    std::string out;
    // The image of page 1 is object 3 in the library's numbering.
    EXPECT_EQ(RunCommand("qpdf --show-object=3 --filtered-stream-data '" + m_lastPdf + "'", &out), 0);
    return out;
}
