// DocState.cpp - the process-wide state of the one document that can be
// open.  (The page list keeps its own, in PageList.cpp.)
#include "api/DocState.h"

HANDLE g_hPdfFile = INVALID_HANDLE_VALUE;
PDFDOC_INFO g_PdfDocInfo = {};

void InitDocState()
{
    g_hPdfFile = INVALID_HANDLE_VALUE;
}
