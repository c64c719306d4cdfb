// ToolRun.h - running the readers and decoders as separate programs, with
// what they print on stdout and stderr kept apart.
#pragma once

#include <string>

// A path quoted for the shell.
std::string ShellQuote(const std::string &text);

// Runs a shell command with stdin from /dev/null; its exit status (-1 when
// it did not exit normally), its stdout and its stderr.
int RunTool(const std::string &command, std::string *pStdout, std::string *pStderr);
