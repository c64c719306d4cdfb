// DocumentChecks.h - checks that the failure tests make after each run: a
// finished document renders, nothing is left open, nothing is leaked.
#pragma once

#include <set>
#include <string>

#include <gtest/gtest.h>

// What poppler's pdftoppm made of a PDF: its exit status, the number of
// pages it rendered and what it printed.
struct RENDERING {
    int nStatus;
    int nPages;
    std::string messages;
};
RENDERING RenderPages(const std::string &path);

// pdftoppm exits 0 with nothing to say and renders exactly nPages pages.
::testing::AssertionResult RendersPages(const std::string &path, int nPages);

// The process's open file descriptors, from /proc/self/fd.
std::set<std::string> GetOpenFds();

// Under LeakSanitizer: no heap block has become unreachable since the last
// check.  Elsewhere always true.
bool HasNoNewLeaks();

// Every state is a prefix of the one after it: the file only ever grew by
// appending.
::testing::AssertionResult GrewByAppending(const std::string &before, const std::string &after);
