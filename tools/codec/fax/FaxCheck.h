// FaxCheck.h - checking that a strip of Group 3 or Group 4 data is a valid
// coding of its rows, without decoding it: a walk over the codes that keeps
// only the changing elements of the row being walked and of the row above
// (two-dimensional rows are coded against it), never pixels or runs.
//
// The walk takes the strip exactly as FaxDecode.h decodes it (the same
// codings, fill bits, EOLs, FillOrder 2, the same faults and the same row
// in the reason), so a strip the check passes decodes row for row, and one
// it refuses fails to decode at the same row.  It is a walker of its own
// rather than the decoder without its output, sharing the decoder's code
// tables (FaxCodes.h): the decoder hands out every row as runs through a
// byte-at-a-time reader, while the check, which runs on every page that
// goes in unchanged, reads 64 bits at a time, takes several codes a table
// lookup (a row's one-dimensional runs while they end short of the width;
// a run of vertical-mode-0 codes, 1 bits, and the code after it), and
// stores nothing of a one-dimensional strip.  Keeping the two in step is
// the fuzz target's work (fuzz/FaxFuzzer.cpp) and the tests'.
//
// An EOL right after another (fill bits between them or not) is an empty
// row, damage to the check as to the decoder: a reader shows it as a row
// of its own, and every row after it one lower.
//
// Besides the rows' codes, the check looks at what follows the strip's
// last row: a strip must not hold more rows than it is given.  After the
// last row the strip may end, or hold padding (0 bits), an EOL, an RTC or
// EOFB (two EOLs and more), and anything at all after those; what it must
// not hold is one more whole row, one the decoder would take (in Group 3
// with or without its EOL).  Fill bits are 0 bits before an EOL, so in
// Group 3 data with fill bits they are padding too.  Trailing bytes that
// do not make a whole row are no row that a reader, stopping after the
// page's rows, shows, and are let be.
//
// Memory: an input buffer of FAX_INPUT_BUFFER bytes and two rows' worth of
// changing elements, kept from strip to strip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/io/ByteSource.h"
#include "tools/codec/fax/FaxDecode.h"

// What was found wrong with a strip.
enum FAX_FAULT : uint32_t {
    FAX_FAULT_NONE,
    FAX_FAULT_TOO_LONG,     // a row's runs go past the width
    FAX_FAULT_TOO_SHORT,    // a row ends (an EOL, zeros) before the width
    FAX_FAULT_NO_CODE,      // a bit pattern that is no code
    FAX_FAULT_OUTSIDE,      // a two-dimensional code places a change outside the row
    FAX_FAULT_NO_EOL,       // a two-dimensional Group 3 row without its EOL
    FAX_FAULT_UNCOMPRESSED, // the extension code of uncompressed mode
    FAX_FAULT_EMPTY,        // an EOL right after an EOL: a row of no codes
    FAX_FAULT_ENDS_INSIDE,  // the data ends inside a row
    FAX_FAULT_ENDS_BEFORE,  // Group 4 data ends (EOFB) before a row
    FAX_FAULT_TOO_MANY,     // a whole row after the strip's last one
    FAX_FAULT_UNREADABLE,   // the file cannot be read
    FAX_FAULT_FORMAT,       // a width or coding the check does not take
};

// The check's state; its buffers are kept from strip to strip.
struct FAX_CHECKER {
    std::vector<uint8_t> abInput;
    std::vector<uint32_t> adwReference;
    std::vector<uint32_t> adwChanges;

    FAX_FAULT fault;   // FAX_FAULT_NONE when the last strip checked was good
    uint64_t qwRow;    // the page's row, from 0, the fault is in
    std::string reason; // the fault in the decoder's words, naming the row from 1
};

// Checks the strip's cbStrip bytes at ibStrip of *pSource, which holds
// strip.cRows rows of the page from row strip.dwFirstRow on, coded as
// strip.coding: FAX_CODING_T4_1D, FAX_CODING_T4_2D or FAX_CODING_T6.  1
// when every row is whole and no further row follows; else 0 with
// pChecker->fault, qwRow and reason ("the image data is damaged: row 1207
// is longer than the page is wide").  FAX_FAULT_UNREADABLE and
// FAX_FAULT_FORMAT say nothing of the data itself.
int CheckFaxStrip(FAX_CHECKER *pChecker, BYTE_SOURCE *pSource, uint64_t ibStrip, uint64_t cbStrip,
                  const FAX_STRIP &strip);

// True for the faults that are damage in the data.
bool IsFaxDamage(FAX_FAULT fault);

// A damaged strip, for a message about its page: "damaged at row 1,207
// (longer than the page is wide)", the row counted from 1.
std::string DescribeFaxDamage(const FAX_CHECKER &checker);

// A row number (or any count) with a comma between thousands: "1,207".
std::string FormatWithThousands(uint64_t qwValue);
