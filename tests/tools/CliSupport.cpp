// CliSupport.cpp - running the orvimgpdf command for its tests.
#include "CliSupport.h"

#include "TiffBuilder.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Where Run keeps the command's output; not among FolderEntries.
const char STDOUT_FILE[] = "stdout.txt";
// FolderEntries compares these by value in whatever folder it lists, so an image or PDF of either
// name would go unreported there too.
const char STDERR_FILE[] = "stderr.txt";

} // namespace

std::string CliTestBase::Cli()
{
    const char *pszRunner = std::getenv("ORVIMGPDF_CLI_RUNNER");
    // A variable that is set but empty counts as unset.
    return pszRunner != nullptr && *pszRunner != '\0' ? pszRunner : ORVIMGPDF_CLI;
}

RUN CliTestBase::Run(const std::string &args, const std::string &prefix)
{
    return RunProgram(Cli(), args, prefix);
}

RUN CliTestBase::RunProgram(const std::string &program, const std::string &args, const std::string &prefix)
{
    RUN run{};
    std::string out = StdoutPath(), err = StderrPath();
    // The prefix, program and arguments go in unquoted, so the shell splits them into words and a
    // prefix must bring its own trailing space. After a "cd ... && " prefix the redirections
    // belong to the program alone.
    run.nStatus = RunCommand(prefix + program + " " + args + " >'" + out + "' 2>'" + err +
                             "' </dev/null");
    // Each run overwrites both files, so what they held has to be copied into the result before
    // the next run.
    run.out = ReadBytes(out);
    run.err = ReadBytes(err);
    return run;
}

std::string CliTestBase::StdoutPath() const
{
    return Path(STDOUT_FILE);
}

std::string CliTestBase::StderrPath() const
{
    return Path(STDERR_FILE);
}

std::vector<std::string> CliTestBase::PageSizes(const std::string &pdf)
{
    std::string output;
    // Naming a page range makes pdfinfo print a size line for each page. The exit status is not
    // looked at: a PDF that cannot be read gives an empty list.
    RunCommand("pdfinfo -f 1 -l 100000 '" + pdf + "' 2>&1", &output);
    std::vector<std::string> sizes;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        size_t at = line.find(" size: ");
        size_t end = line.find(" pts");
        if (line.rfind("Page ", 0) != 0 || at == std::string::npos || end == std::string::npos)
            continue;
        // Skips the 7 characters of " size: " and any padding: "Page    1 size:  612 x 792 pts
        // (letter)" gives "612 x 792".
        at = line.find_first_not_of(' ', at + 7);
        sizes.push_back(line.substr(at, end - at));
    }
    return sizes;
}

std::set<std::string> CliTestBase::FolderEntries(const std::string &folder) const
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        if (name != STDOUT_FILE && name != STDERR_FILE)
            names.insert(name);
    }
    return names;
}

std::string CliTestBase::Sample(const std::string &name)
{
    return PrivateCopy(std::string(ORVIMGPDF_SAMPLES) + "/" + name);
}

std::string CliTestBase::Fixture(const std::string &name)
{
    return PrivateCopy(std::string(ORVIMGPDF_TOOLS_DATA) + "/" + name);
}

std::string CliTestBase::Producer(const std::string &name)
{
    return PrivateCopy(std::string(ORVIMGPDF_PRODUCERS) + "/" + name);
}

std::string CliTestBase::BigJpeg(const std::string &path, size_t cbTotal)
{
    std::string jpeg = ReadBytes(std::string(ORVIMGPDF_TOOLS_DATA) + "/jpeg/baseline.jpg");
    // Comment segments of up to 65,537 bytes each (marker, length, text).
    std::string padding;
    // A target no larger than the fixture adds no padding.
    size_t cbLeft = cbTotal > jpeg.size() ? cbTotal - jpeg.size() : 0;
    while (cbLeft >= 4) {
        size_t cbSegment = cbLeft < 65537 ? cbLeft : 65537;
        // A segment needs 4 bytes for its marker and length, so a rest of 1 to 3 could not be
        // filled. With 65,539 left, 65,537 would leave 2; taking 65,533 leaves 6, enough for
        // another segment.
        if (cbLeft - cbSegment > 0 && cbLeft - cbSegment < 4)
            cbSegment -= 4;
        // The length field counts its own two bytes but not the marker, so 65,537 bytes give
        // 65,535, the most 16 bits hold.
        size_t cbLength = cbSegment - 2;
        padding += std::string("\xFF\xFE", 2) + static_cast<char>(cbLength >> 8) + static_cast<char>(cbLength & 0xFF) +
                   std::string(cbLength - 2, 'x');
        cbLeft -= cbSegment;
    }
    // The padding goes straight after the two-byte start-of-image marker, which has to stay first.
    WriteBytes(path, jpeg.substr(0, 2) + padding + jpeg.substr(2));
    return path;
}

// A little-endian TIFF of one strip rebuilt with its strip at byte 8 and
// its entries as they were but for those in changes (an entry of count 0
// removes its tag).
std::string RebuiltTiff(const std::string &path, const std::vector<TIFF_ENTRY> &changes)
{
    std::string bytes = ReadBytes(path);
    std::vector<TIFF_ENTRY> entries;
    EXPECT_TRUE(ReadTiffEntries(bytes, &entries)) << path;
    const TIFF_ENTRY *pOffsets = FindTiffEntry(entries, TIFF_TAG_STRIP_OFFSETS);
    const TIFF_ENTRY *pCounts = FindTiffEntry(entries, TIFF_TAG_STRIP_BYTE_COUNTS);
    EXPECT_TRUE(pOffsets != nullptr && pCounts != nullptr && pOffsets->dwCount == 1) << path;
    // EXPECT_TRUE lets the function run on, so null pointers have to be stopped here.
    if (pOffsets == nullptr || pCounts == nullptr)
        return "";
    TiffFile file;
    // Cut by the file's own entries, before any change: a StripByteCounts changed to 600 shortens
    // what the directory claims, not these bytes.
    file.strip = bytes.substr(pOffsets->dwValue, pCounts->dwValue);
    for (TIFF_ENTRY entry : entries) {
        if (entry.wTag == TIFF_TAG_STRIP_OFFSETS)
            entry.dwValue = 8;
        // The fractions, from where they lie.
        if (entry.wType == TIFF_TYPE_RATIONAL) {
            // Going through uint8_t keeps a byte such as 0xC0 from being sign-extended to
            // 0xFFFFFFC0.
            auto at = [&bytes](uint32_t ib) {
                return static_cast<uint32_t>(static_cast<uint8_t>(bytes[ib])) |
                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[ib + 1])) << 8 |
                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[ib + 2])) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(bytes[ib + 3])) << 24;
            };
            entry.values = {at(entry.dwValue), at(entry.dwValue + 4)};
        }
        file.entries.push_back(entry);
    }
    // Applied last, so a change also wins over the strip offset set above.
    for (const TIFF_ENTRY &change : changes) {
        if (change.dwCount == 0 && change.values.empty())
            RemoveEntry(&file.entries, change.wTag);
        else
            SetEntry(&file.entries, change);
    }
    return file.Build();
}
