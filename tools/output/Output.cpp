// Output.cpp - writing the PDF under a temporary name and publishing it
// once it is complete.
//
// Local functions: PathExists, GetFolder, SplitName, MakeTempPath,
// IsLeftByFailedOpen, ProbeFolder, FindNoRoom, DescribeCreateFailure,
// CopyToStandardOutput.
#include "tools/output/Output.h"

#include <cstring>
#include <filesystem>

#include "OrvImgPDF.h"
#include "tools/output/Cleanup.h"
#include "tools/platform/HostFile.h"
#include "tools/platform/NativePath.h"
#include "tools/platform/QuotedName.h"

namespace fs = std::filesystem;

namespace {

// What the library's open writes first.
constexpr char PDF_HEADER_LINE[] = "%PDF-1.3\r\n";
constexpr size_t CB_PDF_HEADER_LINE = sizeof(PDF_HEADER_LINE) - 1;

// Names tried before giving up: each is new unless another program made
// the very same one in the meantime.
constexpr int MAX_NAME_TRIES = 20;

// A probe writes this much at most: enough to see a full device or quota
// without filling one that is not.
constexpr uint32_t MAX_PROBE_BYTES = 64 * 1024;

constexpr size_t COPY_BLOCK = size_t{256} * 1024;

// Anything under that name, a dangling symbolic link included.
bool PathExists(const std::string &path)
{
    std::error_code error;
    fs::file_type type = fs::symlink_status(NativePath(path), error).type();
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

std::string GetFolder(const std::string &path)
{
    std::string folder = NarrowPath(NativePath(path).parent_path());
    return folder.empty() ? "." : folder;
}

// The path up to its file name, and the name.
void SplitName(const std::string &path, std::string *pFolderPart, std::string *pName)
{
    size_t cchFolder = path.size();
    while (cchFolder > 0 && !IsPathSeparator(path[cchFolder - 1]))
        cchFolder--;
    *pFolderPart = path.substr(0, cchFolder);
    *pName = path.substr(cchFolder);
}

// OUT.pdf.orvimgpdf-XXXXXX.part, which says whose it is; for a name that
// the folder takes only just, with OUT.pdf cut short (by whole characters)
// so that the temporary name is no longer than the folder takes.
// cchNameMax: the folder's limit (HostGetNameMax).  For -o -, a name in
// the private folder privateFolder.
std::string MakeTempPath(const std::string &path, const std::string &privateFolder, size_t cchNameMax)
{
    if (!privateFolder.empty())
        return privateFolder + "/orvimgpdf-" + HostMakeUniqueText() + ".pdf.part";
    std::string folderPart, name;
    SplitName(path, &folderPart, &name);
    std::string suffix = ".orvimgpdf-" + HostMakeUniqueText() + ".part";
    while (name.size() > 1 && HostCountNameUnits(name + suffix) > cchNameMax) {
        size_t cbKept = name.size() - 1;
        while (cbKept > 0 && (static_cast<unsigned char>(name[cbKept]) & 0xC0) == 0x80)
            cbKept--;
        name.resize(cbKept);
    }
    return folderPart + name + suffix;
}

// A failed open whose create worked leaves the new file behind, holding at
// most part of the header line: another program took the lock on it at
// once, or the header line could not be written.
bool IsLeftByFailedOpen(const std::string &path)
{
    HOSTFILE hFile = HOSTFILE_NONE;
    uint64_t cbFile = 0;
    HOST_FILE_KIND kind = HOST_KIND_OTHER;
    int nError = 0;
    if (!HostOpenRegularFile(path.c_str(), &hFile, &cbFile, &kind, &nError))
        return false;
    char abStart[CB_PDF_HEADER_LINE + 1] = {};
    size_t cbRead = 0;
    bool bRead = HostReadFile(hFile, abStart, sizeof(abStart), &cbRead, &nError) != 0;
    HostCloseFile(hFile);
    return bRead && cbRead <= CB_PDF_HEADER_LINE && std::memcmp(abStart, PDF_HEADER_LINE, cbRead) == 0;
}

// Writes cb bytes to a new file in the folder and removes it: 1 when that
// worked, else 0 with the error.
int ProbeFolder(const std::string &folder, uint64_t cb, int *pnError)
{
    std::string probe = folder + "/.orvimgpdf-probe-" + HostMakeUniqueText();
    uint32_t cbProbe = cb < MAX_PROBE_BYTES ? static_cast<uint32_t>(cb) : MAX_PROBE_BYTES;
    // Listed before it exists, with interruptions held until it is gone:
    // the probe's create fails on a name that exists, so nothing else can
    // be removed under it.
    HostHoldInterrupts();
    AddCleanupPath(probe, false);
    int bWritten = HostProbeWrite(probe.c_str(), cbProbe > 0 ? cbProbe : 1, pnError);
    DropCleanupPath(probe);
    HostReleaseInterrupts();
    return bWritten;
}

// Why a file in the folder that holds cbSoFar bytes cannot take cbWanted
// more; "" when no such reason shows.  *pnProbeError: what a probe write
// ran into, 0 when none was made or it worked.
std::string FindNoRoom(const std::string &folder, uint64_t cbSoFar, uint64_t cbWanted, int *pnProbeError)
{
    *pnProbeError = 0;
    uint64_t cbLimit = 0;
    std::string limit = "it would grow past the file-size limit of ";
    if (HostGetFileSizeLimit(&cbLimit) && cbSoFar + cbWanted > cbLimit)
        return limit + std::to_string(cbLimit) + " bytes";
    uint64_t cbFree = 0;
    if (HostGetFreeSpace(folder.c_str(), &cbFree) && cbFree < cbWanted)
        return "the device is full";
    if (ProbeFolder(folder, cbWanted, pnProbeError))
        return "";
    switch (ClassifyHostError(*pnProbeError)) {
    case HOST_ERROR_DEVICE_FULL:
        return "the device is full";
    case HOST_ERROR_QUOTA:
        return "the disk quota is used up";
    case HOST_ERROR_TOO_LARGE:
        return limit + std::to_string(cbLimit) + " bytes";
    default:
        return "";
    }
}

// What became of the file a failed open created.
enum LEFT_BY_OPEN {
    LEFT_NOTHING,
    LEFT_TAKEN,    // another program held its lock as it was made
    LEFT_UNWRITTEN, // its first line could not be written
};

// Why the library could not create the file at the temporary path (which
// does not exist now); left: what the failed open had made.
std::string DescribeCreateFailure(const std::string &subject, const std::string &tempPath, LEFT_BY_OPEN left)
{
    std::string folder = GetFolder(tempPath);
    std::error_code error;
    fs::file_status status = fs::status(NativePath(folder), error);
    if (status.type() == fs::file_type::not_found)
        return subject + ": cannot be created: folder " + QuoteName(folder) + " does not exist";
    if (status.type() != fs::file_type::directory && status.type() != fs::file_type::none)
        return subject + ": cannot be created: " + QuoteName(folder) + " is not a folder";

    int nProbeError = 0;
    std::string noRoom = FindNoRoom(folder, 0, CB_PDF_HEADER_LINE, &nProbeError);
    if (!noRoom.empty())
        return subject + ": cannot be created: " + noRoom;
    if (nProbeError != 0)
        return subject + ": cannot be created: " + DescribeHostError(nProbeError);
    if (left == LEFT_TAKEN)
        return subject + ": cannot be created: another program opened the new file as it was made";
    if (left == LEFT_UNWRITTEN)
        return subject + ": cannot be created: the new file's first line could not be written";
    return subject + ": cannot be created (the library's create failed, for a reason that does not show: the "
                     "folder takes new files)";
}

int CopyToStandardOutput(const OUTPUT &output, std::string *pProblem)
{
    HostSetBinaryOutput();
    HOSTFILE hFile = HOSTFILE_NONE;
    uint64_t cbFile = 0;
    HOST_FILE_KIND kind = HOST_KIND_OTHER;
    int nError = 0;
    if (!HostOpenRegularFile(HostGetHeldPath(output.tempPath).c_str(), &hFile, &cbFile, &kind, &nError)) {
        *pProblem = QuoteName(output.tempPath) + ": cannot be read back: " + DescribeHostError(nError);
        return 0;
    }
    std::string block(COPY_BLOCK, '\0');
    int bCopied = 1;
    for (;;) {
        size_t cbRead = 0;
        if (!HostReadFile(hFile, block.data(), block.size(), &cbRead, &nError)) {
            *pProblem = QuoteName(output.tempPath) + ": cannot be read back: " + DescribeHostError(nError);
            bCopied = 0;
            break;
        }
        if (cbRead == 0)
            break;
        if (!HostWriteStandardOutput(block.data(), cbRead, &nError)) {
            *pProblem = "standard output: the PDF could not be written: " + DescribeHostError(nError);
            bCopied = 0;
            break;
        }
    }
    HostCloseFile(hFile);
    return bCopied;
}

} // namespace

int CheckOutput(const std::string &path, bool bToStdout, const std::vector<std::string> &imagePaths,
                std::string *pProblem)
{
    if (bToStdout) {
        if (!HostIsTerminal(1))
            return 1;
        *pProblem = "standard output is a terminal: send the PDF to a file or a pipe, or give -o FILE";
        return 0;
    }
    if (PathExists(path)) {
        *pProblem = QuoteName(path) + ": already exists; it is left as it is (give a new name or remove it)";
        return 0;
    }
    // A name the folder cannot take would fail only once the PDF is made.
    std::string folderPart, fileName;
    SplitName(path, &folderPart, &fileName);
    size_t cchName = HostCountNameUnits(fileName), cchNameMax = HostGetNameMax(GetFolder(path));
    if (cchName > cchNameMax) {
        *pProblem = QuoteName(path) + ": file name too long: " + std::to_string(cchName) + " " +
                    HostGetNameUnit() + ", where its folder takes names of up to " + std::to_string(cchNameMax) +
                    " (give a shorter name)";
        return 0;
    }
    // The output does not exist yet, so the names are compared, with every
    // link and ".." resolved as far as they exist.  Its own name is not
    // resolved, so a path that can name it spells that name: the others
    // are passed over without asking the system (resolving costs a call
    // for each folder of the path).
    std::error_code error;
    fs::path output = fs::weakly_canonical(NativePath(path), error);
    std::string name = NarrowPath(NativePath(path).filename());
    for (const std::string &image : imagePaths) {
        if (image.find(name) == std::string::npos)
            continue;
        fs::path imagePath = fs::weakly_canonical(NativePath(image), error);
        if (!error && imagePath == output) {
            *pProblem = QuoteName(image) + ": is the output (-o), so it cannot be an image too";
            return 0;
        }
    }
    return 1;
}

int OpenOutput(const std::string &path, bool bToStdout, OUTPUT *pOutput, std::string *pProblem)
{
    std::string tempPath, privateFolder;
    if (bToStdout && !MakePrivateTempFolder(&privateFolder, pProblem))
        return 0;
    size_t cchNameMax = bToStdout ? 0 : HostGetNameMax(GetFolder(path));
    for (int nTry = 0; nTry < MAX_NAME_TRIES; nTry++) {
        tempPath = MakeTempPath(path, privateFolder, cchNameMax);
        if (PathExists(tempPath))
            continue;
        // The file and its place on the cleanup list come together, and a
        // file that a failed open left is removed before any signal can
        // end the run.
        std::string heldPath = HostGetHeldPath(tempPath);
        HostHoldInterrupts();
        int bOpen = OrvImgPdfOpen(heldPath.c_str());
        LEFT_BY_OPEN left = LEFT_NOTHING;
        if (bOpen && !AddCleanupPath(tempPath, false)) {
            OrvImgPdfClose();
            HostRemoveFile(tempPath.c_str());
            bOpen = 0;
        } else if (!bOpen && IsLeftByFailedOpen(heldPath)) {
            left = HostProbeLock(heldPath.c_str()) == HOST_LOCK_HELD ? LEFT_TAKEN : LEFT_UNWRITTEN;
            // What cannot be removed now, the end of the run tries again.
            if (!HostRemoveFile(tempPath.c_str()))
                AddCleanupPath(tempPath, false);
        }
        HostReleaseInterrupts();

        if (bOpen) {
            *pOutput = OUTPUT{path, bToStdout, tempPath};
            return 1;
        }
        // Another program made a file of that very name first: next name.
        if (left == LEFT_NOTHING && PathExists(tempPath))
            continue;
        *pProblem = DescribeCreateFailure(QuoteName(bToStdout ? tempPath : path), tempPath, left);
        return 0;
    }
    *pProblem = QuoteName(bToStdout ? tempPath : path) + ": cannot be created: every temporary name tried was taken";
    return 0;
}

std::string GetOutputName(const OUTPUT &output)
{
    return output.bToStdout ? "standard output" : QuoteName(output.path);
}

uint64_t GetOutputSize(const OUTPUT &output)
{
    std::error_code error;
    uint64_t cb = fs::file_size(NativePath(HostGetHeldPath(output.tempPath)), error);
    return error ? 0 : cb;
}

std::string ExplainNoRoom(const OUTPUT &output, uint64_t cbWanted)
{
    // Standard output's PDF is written under the temporary folder: say which.
    int nProbeError = 0;
    std::string folder = GetFolder(output.tempPath);
    std::string noRoom = FindNoRoom(folder, GetOutputSize(output), cbWanted, &nProbeError);
    if (!noRoom.empty() && output.bToStdout)
        noRoom += " (in the temporary folder " + QuoteName(HostGetTempFolder()) + ")";
    return noRoom;
}

int PublishOutput(const OUTPUT &output, std::string *pProblem)
{
    if (output.bToStdout) {
        int bCopied = CopyToStandardOutput(output, pProblem);
        DiscardOutput(output);
        return bCopied;
    }

    // An interrupt that comes from here on is held.  Once the PDF is in
    // place it is never acted on: the run has made what it was asked to,
    // and ends as a run that did (the signal is dropped when the process
    // exits), so that no interrupted run leaves a published PDF behind.
    HostHoldInterrupts();
    int nError = 0;
    if (HostRenameNoReplace(output.tempPath.c_str(), output.path.c_str(), &nError)) {
        // A move by link whose second name could not be removed: it is
        // tried again now, and if need be at the end of the run, which
        // names it if it still cannot go.
        if (nError == 0)
            DropCleanupPath(output.tempPath);
        else
            RemoveCleanupPath(output.tempPath);
        return 1;
    }
    // The document is whole: it stays, under the temporary name.
    DropCleanupPath(output.tempPath);
    HostReleaseInterrupts();
    if (ClassifyHostError(nError) == HOST_ERROR_EXISTS)
        *pProblem = QuoteName(output.path) + ": another file took this name during the run and is left as it is; "
                                             "the new PDF is kept as " + QuoteName(output.tempPath);
    else
        *pProblem = QuoteName(output.path) + ": cannot be put in place (" + DescribeHostError(nError) +
                    "); the new PDF is kept as " + QuoteName(output.tempPath);
    return 0;
}

void DiscardOutput(const OUTPUT &output)
{
    RemoveCleanupPath(output.tempPath);
}
