// FaxFuzzer.cpp - the command-line host's fax codec, TIFF reader and page
// preparation on arbitrary bytes.  The first byte chooses:
//  - even: the codec.  Five more bytes give the coding (FAX_CODING, modulo
//    6), the width (16 bits, 1 to 4,096), the rows (1 to 256) and the bit
//    order; the rest is the strip.  Every row the decoder gives must be in
//    the one form of FaxRow.h, as wide as the page; those rows, coded by the
//    one-dimensional encoder (with fill bits or not) and by the Group 4
//    encoder and decoded again, must come back the same, and the check must
//    pass the Group 4 coding; the decoder must end on damaged data with a
//    reason, and for Group 3 and Group 4 strips the check must reach the
//    decoder's verdict on the strip: the same reason, naming the same row,
//    or every row whole (and, where the check finds a row beyond the last,
//    the decoder must decode that row too);
//  - odd: the TIFF reader, the plan, the check and the page preparation.
//    The rest is a TIFF file.  Every page read is planned (every other one
//    for --compact), with a reason where it is refused; a page of fax data
//    that goes in as it is is checked, from the file and from a copy of its
//    strips to the same verdict, and one that fails the check says why; a
//    grey or colour page written again must leave its whole file, or a
//    reason and no file; a black-and-white page to prepare is prepared (pages wider than 8,192 pixels or longer than
//    4,096 rows are passed over, to keep runs short), and again with its
//    damage kept where it has some, and the prepared file must read back
//    as one page of single-strip Group 4 that goes in as it is, passes the
//    check and decodes whole, with the rows of the source page as the codec
//    decodes them (inverted where the plan inverts them).
// The sanitizers see to it that nothing is read outside its buffer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "tools/codec/fax/FaxCheck.h"
#include "tools/codec/fax/FaxDecode.h"
#include "tools/codec/fax/FaxEncode.h"
#include "tools/codec/fax/FaxG4Encode.h"
#include "tools/decide/TiffCheck.h"
#include "tools/prepare/TiffLossless.h"
#include "tools/prepare/TiffPrepare.h"

namespace {

void Fail(const char *pszWhat)
{
    std::fprintf(stderr, "finding: %s\n", pszWhat);
    std::abort();
}

void CheckRow(const FAX_ROW &row, uint32_t dwWidth)
{
    uint64_t qwWidth = 0;
    for (size_t i = 0; i < row.adwRuns.size(); i++) {
        if (i > 0 && row.adwRuns[i] == 0)
            Fail("a run of 0 inside a row");
        qwWidth += row.adwRuns[i];
    }
    if (row.adwRuns.empty() || qwWidth != dwWidth)
        Fail("a row not as wide as the page");
}

// Decodes up to cRows rows of the strip in memory; the rows decoded go to
// *pRows.  1 when all of them decoded; else 0 with the reason in *pReason.
int DecodeStrip(const uint8_t *pb, size_t cb, const FAX_STRIP &strip, std::vector<FAX_ROW> *pRows,
                std::string *pReason = nullptr)
{
    BYTE_SOURCE source;
    OpenMemorySource(pb, cb, &source);
    FAX_DECODER decoder;
    pRows->clear();
    if (!StartFaxStrip(&decoder, &source, 0, cb, strip)) {
        if (decoder.reason.empty())
            Fail("a strip refused without a reason");
        if (pReason != nullptr)
            *pReason = decoder.reason;
        return 0;
    }
    FAX_ROW row;
    for (uint32_t y = 0; y < strip.cRows; y++) {
        if (!DecodeFaxRow(&decoder, &row)) {
            if (decoder.reason.empty())
                Fail("a row refused without a reason");
            if (pReason != nullptr)
                *pReason = decoder.reason;
            return 0;
        }
        CheckRow(row, strip.dwWidth);
        pRows->push_back(row);
    }
    return 1;
}

// The check of the strip reaches the decoder's verdict.
void CheckAgrees(const uint8_t *pb, size_t cb, const FAX_STRIP &strip, bool bDecoded, const std::string &reason)
{
    BYTE_SOURCE source;
    OpenMemorySource(pb, cb, &source);
    FAX_CHECKER checker;
    bool bGood = CheckFaxStrip(&checker, &source, 0, cb, strip) == 1;
    if (bGood != (checker.fault == FAX_FAULT_NONE) || bGood != checker.reason.empty())
        Fail("a check's result and its fault and reason disagree");
    if (checker.fault == FAX_FAULT_TOO_MANY) {
        FAX_STRIP more = strip;
        more.cRows++;
        std::vector<FAX_ROW> rows;
        if (!bDecoded || !DecodeStrip(pb, cb, more, &rows))
            Fail("the check finds a row beyond the strip that the decoder does not");
        return;
    }
    if (bGood != bDecoded)
        Fail(bGood ? "the check passes a strip that does not decode" : "the check refuses a strip that decodes");
    if (!bGood && checker.reason != reason)
        Fail("the check and the decoder give other reasons or rows");
    if (!bGood && checker.qwRow >= strip.cRows + uint64_t{strip.dwFirstRow} && IsFaxDamage(checker.fault))
        Fail("a damaged row past the strip's rows");
}

// The rows coded as Group 4 decode to themselves, and the check passes them.
void RoundTripGroup4(const std::vector<FAX_ROW> &rows, uint32_t dwWidth)
{
    FAX_G4_ENCODER encoder;
    if (!StartFaxG4Encoder(&encoder, dwWidth))
        Fail("the Group 4 encoder refuses a width the decoder takes");
    for (const FAX_ROW &row : rows)
        if (!EncodeFaxG4Row(&encoder, row))
            Fail("the Group 4 encoder refuses a decoded row");
    FinishFaxG4Encoder(&encoder);
    FAX_STRIP coded = {FAX_CODING_T6, dwWidth, static_cast<uint32_t>(rows.size()), 0, true};
    std::vector<FAX_ROW> again;
    if (!DecodeStrip(encoder.abOut.data(), encoder.abOut.size(), coded, &again))
        Fail("the Group 4 encoder's rows do not decode");
    for (size_t i = 0; i < rows.size(); i++)
        if (again[i].adwRuns != rows[i].adwRuns)
            Fail("decode, Group 4 encode, decode changes a row");
    BYTE_SOURCE source;
    OpenMemorySource(encoder.abOut.data(), encoder.abOut.size(), &source);
    FAX_CHECKER checker;
    if (!CheckFaxStrip(&checker, &source, 0, encoder.abOut.size(), coded))
        Fail("the check refuses the Group 4 encoder's rows");
}

void FuzzCodec(const uint8_t *pData, size_t cb)
{
    if (cb < 5)
        return;
    FAX_STRIP strip = {};
    strip.coding = static_cast<FAX_CODING>(pData[0] % 6);
    strip.dwWidth = (static_cast<uint32_t>(pData[1]) | static_cast<uint32_t>(pData[2]) << 8) % 4096 + 1;
    strip.cRows = pData[3] + 1u;
    strip.bMsbFirst = (pData[4] & 1) == 0;
    bool bFillBits = (pData[4] & 2) != 0;
    std::vector<FAX_ROW> rows, again;
    std::string reason;
    bool bDecoded = DecodeStrip(pData + 5, cb - 5, strip, &rows, &reason) == 1;
    if (strip.coding == FAX_CODING_T4_1D || strip.coding == FAX_CODING_T4_2D || strip.coding == FAX_CODING_T6)
        CheckAgrees(pData + 5, cb - 5, strip, bDecoded, reason);
    if (rows.empty())
        return;
    RoundTripGroup4(rows, strip.dwWidth);

    FAX_ENCODER encoder;
    StartFaxEncoder(&encoder, bFillBits);
    for (const FAX_ROW &row : rows)
        EncodeFaxRow(&encoder, row);
    FinishFaxEncoder(&encoder);
    FAX_STRIP coded = {FAX_CODING_T4_1D, strip.dwWidth, static_cast<uint32_t>(rows.size()), 0, true};
    if (!DecodeStrip(encoder.abOut.data(), encoder.abOut.size(), coded, &again))
        Fail("the encoder's rows do not decode");
    for (size_t i = 0; i < rows.size(); i++)
        if (again[i].adwRuns != rows[i].adwRuns)
            Fail("decode, encode, decode changes a row");
}

// The page's rows as the codec decodes them from the file's strips, their
// 1 bits black; for a page whose rows the plan reads with the fax decoder.
int DecodePage(TIFF_FILE *pFile, const TIFF_PAGE &page, const TIFF_PLAN &plan, std::vector<FAX_ROW> *pRows)
{
    FAX_DECODER decoder;
    FAX_ROW row;
    pRows->clear();
    uint32_t dwRow = 0;
    for (uint64_t i = 0; i < page.image.cChunks; i++) {
        uint64_t ibStrip = 0, cbStrip = 0;
        if (!ReadTiffPageChunks(pFile, page, i, 1, &ibStrip, &cbStrip))
            Fail("a strip of a page read without damage cannot be read");
        FAX_STRIP strip = {plan.coding, page.image.dwWidth, GetTiffStripRows(page.image, i), dwRow,
                           page.image.dwFillOrder != 2};
        if (!StartFaxStrip(&decoder, pFile->pSource, ibStrip, cbStrip, strip))
            return 0;
        for (uint32_t r = 0; r < strip.cRows; r++) {
            if (!DecodeFaxRow(&decoder, &row))
                return 0;
            if (plan.bInvert)
                InvertFaxRow(&row);
            pRows->push_back(row);
        }
        dwRow += strip.cRows;
    }
    return 1;
}

// The prepared file is one page of single-strip Group 4 that goes in as it
// is, whose rows are the source page's as the codec decodes them (where
// the fax decoder reads them), or, for a page kept with its damage, as many
// rows as the page has.
void CheckPrepared(TIFF_FILE *pSourceFile, const TIFF_PAGE &source, const TIFF_PLAN &sourcePlan,
                   const PREPARED_PAGE &result, const std::string &path)
{
    BYTE_SOURCE bytes;
    std::string problem;
    TIFF_FILE file;
    TIFF_PAGE page, next;
    TIFF_PLAN plan;
    if (!OpenFileSource(path.c_str(), &bytes, &problem) || !OpenTiffFile(&bytes, &file, &problem) ||
        !ReadTiffPage(&file, &page) || !PlanTiffPage(page, TIFF_PLAN_OPTIONS{}, &plan))
        Fail("the prepared file cannot be read");
    if (plan.route != TIFF_ROUTE_AS_IS || plan.bJoined || plan.coding != FAX_CODING_T6 || plan.bInvert ||
        ReadTiffPage(&file, &next))
        Fail("the prepared file is not one page of Group 4 the library takes as it is");
    if (page.image.dwWidth != source.image.dwWidth || page.image.dwLength != source.image.dwLength ||
        bytes.cbSize != result.cbFile)
        Fail("the prepared file has another size");
    FAX_CHECKER checker;
    TIFF_CHECK_RESULT check;
    if (!CheckTiffPageData(&file, page, plan, &checker, &check))
        Fail("the check refuses a prepared page");
    std::vector<FAX_ROW> preparedRows, sourceRows;
    if (!DecodePage(&file, page, plan, &preparedRows) || preparedRows.size() != page.image.dwLength)
        Fail("a prepared page does not decode");
    if (result.bDamaged || sourcePlan.rows != TIFF_ROWS_FAX)
        return;
    if (!DecodePage(pSourceFile, source, sourcePlan, &sourceRows))
        Fail("a prepared page whose source does not decode");
    for (size_t i = 0; i < sourceRows.size(); i++)
        if (preparedRows[i].adwRuns != sourceRows[i].adwRuns)
            Fail("a prepared row differs from the source's");
}

void FuzzTiff(const uint8_t *pData, size_t cb)
{
    static const std::string s_path = [] {
        const char *pszDir = std::getenv("TMPDIR");
        return std::string(pszDir != nullptr ? pszDir : "/tmp") + "/orvimgpdf-fuzz-fax-" +
               std::to_string(getpid()) + ".tif";
    }();
    BYTE_SOURCE source;
    OpenMemorySource(pData, cb, &source);
    TIFF_FILE file;
    std::string reason;
    if (!OpenTiffFile(&source, &file, &reason)) {
        if (reason.empty())
            Fail("a file refused without a reason");
        return;
    }
    TIFF_PAGE page;
    FAX_CHECKER checker;
    while (ReadTiffPage(&file, &page)) {
        TIFF_PLAN plan;
        // Every other page planned for --compact.
        if (!PlanTiffPage(page, TIFF_PLAN_OPTIONS{0, 0, false, page.iPage % 2 == 1}, &plan)) {
            if (page.chainEnd == TIFF_CHAIN_GOES_ON)
                Fail("no plan for a page");
            continue;
        }
        if ((plan.route == TIFF_ROUTE_REFUSED) == plan.reason.empty())
            Fail("a refused page without a reason, or a reason for a page that goes in");
        if (plan.route == TIFF_ROUTE_AS_IS) {
            // Grey and colour pages go in unchecked.
            if (!plan.bCheckable)
                continue;
            // From the file and from a copy, the same verdict.
            TIFF_CHECK_RESULT check;
            int bWhole = CheckTiffPageData(&file, page, plan, &checker, &check);
            if (bWhole != (check.bWhole ? 1 : 0) || (!bWhole && check.problem.empty()))
                Fail("a page that fails the check without a reason");
            TIFF_CHECK_JOB job;
            if (LoadTiffCheck(&file, page, plan, &job)) {
                RunTiffCheck(&job);
                if (job.result.bWhole != check.bWhole || job.result.problem != check.problem)
                    Fail("the check of a copy and of the file disagree");
            }
            continue;
        }
        if (plan.route != TIFF_ROUTE_PREPARE || page.image.dwWidth > 8192 || page.image.dwLength > 4096)
            continue;
        if (plan.output != TIFF_OUTPUT_G4) {
            // Written again without loss: a whole file of the size it says,
            // or a reason and no file.
            PREPARED_PAGE result;
            int bPrepared = PrepareLosslessTiffPage(&file, page, plan, 0x7FFFFFFF, s_path.c_str(), &result);
            BYTE_SOURCE written;
            std::string problem;
            bool bExists = OpenFileSource(s_path.c_str(), &written, &problem);
            if (bPrepared ? !bExists || written.cbSize != result.cbFile : bExists || result.reason.empty())
                Fail("a page written again without its file, or a failure that leaves one");
            CloseSource(&written);
            std::remove(s_path.c_str());
            continue;
        }
        for (bool bKeepDamaged : {false, true}) {
            PREPARED_PAGE result;
            if (PrepareTiffPage(&file, page, plan, 0x7FFFFFFF, bKeepDamaged, s_path.c_str(), &result)) {
                if (result.bDamaged && !bKeepDamaged)
                    Fail("a damaged page prepared without --keep-damaged");
                CheckPrepared(&file, page, plan, result, s_path);
                std::remove(s_path.c_str());
                break;
            }
            if (result.reason.empty())
                Fail("a page not prepared, without a reason");
            if (!result.bDamaged || (bKeepDamaged && !plan.bTakenAsIs))
                break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t cb)
{
    if (cb < 1)
        return 0;
    if (pData[0] % 2 == 0)
        FuzzCodec(pData + 1, cb - 1);
    else
        FuzzTiff(pData + 1, cb - 1);
    return 0;
}
