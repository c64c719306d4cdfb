// FaultSetup.cpp - the settings of orvimgpdf_fault, the tests' build of
// orvimgpdf with the host's fault switch (tools/platform/HostFault.h) and
// the library's (platform/FaultInjection.h): read from the environment
// before main() runs, and the calls counted written out when it returns.
//
//   ORVIMGPDF_FAULTS="KIND:N[:ERROR],..."  fail the N-th call of KIND ("*":
//       every call; host kinds only), with the errno ERROR (a name such as
//       EINVAL, or a number; EIO when not given).  KIND is a host kind
//       (create, write, close, rename, link, unlink, mkdir, rmdir) or one
//       of the library's: library-create, library-write.
//   ORVIMGPDF_FAULT_COUNTS=PATH  at the end, a line "KIND COUNT" for each
//       kind into PATH.
//
// A setting that cannot be read ends the program with status 125, so that
// a mistyped test fails rather than run without its fault.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/FaultInjection.h"
#include "tools/platform/HostFault.h"

namespace {

struct LIBRARY_KIND {
    const char *pszName;
    FAULT_KIND kind;
};
const LIBRARY_KIND LIBRARY_KINDS[] = {{"library-create", FAULT_CREATE}, {"library-write", FAULT_WRITE}};

struct ERROR_NAME {
    const char *pszName;
    int nError;
};
const ERROR_NAME ERROR_NAMES[] = {{"EIO", EIO},       {"EINVAL", EINVAL}, {"ENOSPC", ENOSPC}, {"EACCES", EACCES},
                                  {"EPERM", EPERM},   {"EBUSY", EBUSY},   {"EDQUOT", EDQUOT}, {"EFBIG", EFBIG},
                                  {"ENOENT", ENOENT}, {"EROFS", EROFS}};

[[noreturn]] void Refuse(const std::string &setting)
{
    std::fprintf(stderr, "orvimgpdf_fault: cannot read the setting '%s'\n", setting.c_str());
    std::exit(125);
}

int ParseError(const std::string &text, const std::string &setting)
{
    for (const ERROR_NAME &name : ERROR_NAMES) {
        if (text == name.pszName)
            return name.nError;
    }
    char *pszEnd = nullptr;
    long nError = std::strtol(text.c_str(), &pszEnd, 10);
    if (text.empty() || *pszEnd != '\0' || nError <= 0)
        Refuse(setting);
    return static_cast<int>(nError);
}

void Arm(const std::string &setting)
{
    size_t ibColon = setting.find(':');
    if (ibColon == std::string::npos)
        Refuse(setting);
    std::string kind = setting.substr(0, ibColon), rest = setting.substr(ibColon + 1);
    size_t ibError = rest.find(':');
    std::string call = rest.substr(0, ibError);
    int nError = ibError == std::string::npos ? EIO : ParseError(rest.substr(ibError + 1), setting);
    bool bEvery = call == "*";
    char *pszEnd = nullptr;
    unsigned long nCall = bEvery ? 0 : std::strtoul(call.c_str(), &pszEnd, 10);
    if (!bEvery && (call.empty() || *pszEnd != '\0' || nCall == 0 || nCall >= HOST_FAULT_EVERY_CALL))
        Refuse(setting);

    for (uint32_t i = 0; i < HOST_FAULT_KIND_COUNT; i++) {
        if (kind == HOST_FAULT_NAMES[i]) {
            ArmHostFault(static_cast<HOST_FAULT_KIND>(i), bEvery ? HOST_FAULT_EVERY_CALL : static_cast<uint32_t>(nCall),
                         nError);
            return;
        }
    }
    for (const LIBRARY_KIND &library : LIBRARY_KINDS) {
        if (kind == library.pszName && !bEvery) {
            ArmFault(library.kind, static_cast<uint32_t>(nCall), FAULT_MODE_FAIL);
            return;
        }
    }
    Refuse(setting);
}

void WriteCounts()
{
    const char *pszPath = std::getenv("ORVIMGPDF_FAULT_COUNTS");
    if (pszPath == nullptr)
        return;
    std::FILE *pFile = std::fopen(pszPath, "w");
    if (pFile == nullptr)
        return;
    for (uint32_t i = 0; i < HOST_FAULT_KIND_COUNT; i++)
        std::fprintf(pFile, "%s %u\n", HOST_FAULT_NAMES[i], GetHostFaultCallCount(static_cast<HOST_FAULT_KIND>(i)));
    for (const LIBRARY_KIND &library : LIBRARY_KINDS)
        std::fprintf(pFile, "%s %u\n", library.pszName, GetFaultCallCount(library.kind));
    std::fclose(pFile);
}

// Runs before main().
struct FAULT_SETUP {
    FAULT_SETUP()
    {
        ResetFaults();
        if (const char *pszFaults = std::getenv("ORVIMGPDF_FAULTS")) {
            std::string faults = pszFaults;
            for (size_t ib = 0; ib < faults.size();) {
                size_t ibComma = faults.find(',', ib);
                std::string setting = faults.substr(ib, ibComma == std::string::npos ? std::string::npos : ibComma - ib);
                if (!setting.empty())
                    Arm(setting);
                ib = ibComma == std::string::npos ? faults.size() : ibComma + 1;
            }
        }
        std::atexit(WriteCounts);
    }
} g_FaultSetup;

} // namespace
