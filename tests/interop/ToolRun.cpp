// ToolRun.cpp - running external programs through the shell.
#include "ToolRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <unistd.h>
#include <sys/wait.h>

std::string ShellQuote(const std::string &text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

int RunTool(const std::string &command, std::string *pStdout, std::string *pStderr)
{
    // stderr goes through a file of its own so that it never mixes with
    // the stdout read through the pipe.
    char szErrPath[] = "/tmp/orvimgpdf-stderr-XXXXXX";
    int fdErr = mkstemp(szErrPath);
    if (fdErr < 0)
        return -1;
    close(fdErr);

    std::string full = "(" + command + ") </dev/null 2>" + ShellQuote(szErrPath);
    FILE *pPipe = popen(full.c_str(), "r");
    std::string output;
    int nStatus = -1;
    if (pPipe != nullptr) {
        char buffer[4096];
        size_t cb;
        while ((cb = fread(buffer, 1, sizeof(buffer), pPipe)) > 0)
            output.append(buffer, cb);
        nStatus = pclose(pPipe);
    }
    std::ifstream err(szErrPath, std::ios::binary);
    std::string errors((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    std::remove(szErrPath);

    if (pStdout != nullptr)
        *pStdout = output;
    if (pStderr != nullptr)
        *pStderr = errors;
    return nStatus != -1 && WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}
