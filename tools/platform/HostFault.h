// HostFault.h - a switch for a test build of orvimgpdf that makes calls of
// the host's own file layer fail, so that tests can prove every caller
// copes with every failure: the host's counterpart of the library's
// platform/FaultInjection.h.
//
// Only a build of tools/platform/ with ORVIMGPDF_HOST_FAULT_INJECTION
// defined has it (the tests' orvimgpdf_fault, a Linux program); each system
// call of HostFilePosix.cpp that makes, writes, moves or removes a file or
// folder goes through a wrapper that starts with a HOST_FAULT_POINT, which
// in every other build, the shipped orvimgpdf included, expands to nothing.
#pragma once

#include <cstdint>

// The kinds of call that can be made to fail, each counted on its own.
enum HOST_FAULT_KIND : uint32_t {
    HOST_FAULT_CREATE, // a new file: a prepared page, a probe
    HOST_FAULT_WRITE,  // a write to such a file, or to standard output
    HOST_FAULT_CLOSE,  // the close of a prepared page
    HOST_FAULT_RENAME, // the rename that publishes the PDF
    HOST_FAULT_LINK,   // the hard link that stands in for it
    HOST_FAULT_UNLINK, // a file removed
    HOST_FAULT_MKDIR,  // the private folder made
    HOST_FAULT_RMDIR,  // the private folder removed
    HOST_FAULT_KIND_COUNT
};

// The names of the kinds, for the tests' settings and counts.
constexpr const char *HOST_FAULT_NAMES[HOST_FAULT_KIND_COUNT] = {
    "create", "write", "close", "rename", "link", "unlink", "mkdir", "rmdir",
};

// Arms every call of a kind (in place of the nCall-th).
constexpr uint32_t HOST_FAULT_EVERY_CALL = UINT32_MAX;

#if defined(ORVIMGPDF_HOST_FAULT_INJECTION)

// From now on the nCall-th call of kind (1 for the next one), or every call
// with HOST_FAULT_EVERY_CALL, fails with the system error nError.  Each kind
// has one such setting of its own.
void ArmHostFault(HOST_FAULT_KIND kind, uint32_t nCall, int nError);

// Calls of kind so far.
uint32_t GetHostFaultCallCount(HOST_FAULT_KIND kind);

// Counts a call of kind: the error it must fail with, else 0.
int TakeHostFault(HOST_FAULT_KIND kind);

// From now on a call of kind that succeeds calls pfnHook (null: nothing)
// with the path it made, so that a test can act right after it, as another
// process could (the mkdir: a folder renamed away and another put in its
// place before it is opened).
void SetHostFaultHook(HOST_FAULT_KIND kind, void (*pfnHook)(const char *pszPath));
void RunHostFaultHook(HOST_FAULT_KIND kind, const char *pszPath);
#define HOST_FAULT_HOOK(kind, pszPath) RunHostFaultHook(kind, pszPath)

// Each system call the switch can fail has a wrapper of its own in
// HostFilePosix.cpp, which starts with a HOST_FAULT_POINT: a call that must
// fail sets errno and returns the system call's failure value, and the
// caller sees what the system call itself would have given it.
#define HOST_FAULT_POINT(kind, failure)                                                            \
    do {                                                                                           \
        if (int nHostFault_ = TakeHostFault(kind)) {                                               \
            errno = nHostFault_;                                                                   \
            return failure;                                                                        \
        }                                                                                          \
    } while (0)

#else

#define HOST_FAULT_POINT(kind, failure) ((void)0)
#define HOST_FAULT_HOOK(kind, pszPath) ((void)0)

#endif
