// DocState.h - the process-wide state of the one document that can be open.
#pragma once

#include "pdf/DocFrame.h"
#include "platform/FileApi.h"

// The open document's output handle; INVALID_HANDLE_VALUE exactly while no
// document is open.
extern HANDLE g_hPdfFile;

// Offsets of the closing sections of the document being closed.
extern PDFDOC_INFO g_PdfDocInfo;

// Sets the state to "no document open"; done when the library is loaded.
void InitDocState();
