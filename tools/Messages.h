// Messages.h - what orvimgpdf tells its user on standard error: errors,
// warnings and notes as "orvimgpdf: FILE: what happened", and a progress
// line on a terminal.
#pragma once

#include <cstddef>
#include <string>

// Once, before the first message: bQuiet leaves errors only; the progress
// line is shown for cImages images or more on a terminal.
void SetUpMessages(bool bQuiet, size_t cImages);

// One line each.  Errors are always shown; notes (warnings included) only
// without --quiet.
void ReportError(const std::string &message);
void ReportNote(const std::string &message);

// cDone of cTotal images handled.
void ShowProgress(size_t cDone, size_t cTotal);
