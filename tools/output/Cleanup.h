// Cleanup.h - the files and folders orvimgpdf has made and must not leave
// behind: its temporary files and folders, removed on every way out of a
// run, an interruption by a signal included.
//
// A path is listed once it exists and taken off once it is published or
// removed by its owner; what is still listed when the run ends is removed.
#pragma once

#include <string>
#include <vector>

// Once, before anything is made: the interrupt handlers, which remove what
// is listed and then end the process as the signal would.
void InstallCleanup();

// Lists a file, or a folder, which is removed after the files listed in it.
// Call it with interruptions held (HostHoldInterrupts) right after making
// the path, so that no signal falls between the two.  0 when the list is
// full.
int AddCleanupPath(const std::string &path, bool bFolder);

// Takes a path off the list: it has been published, or its owner removed it.
void DropCleanupPath(const std::string &path);

// Removes a listed file now and takes it off the list; one that cannot be
// removed stays listed, for the end of the run to try again.
void RemoveCleanupPath(const std::string &path);

// Removes every listed path, files first, and empties the list.  Every
// normal way out of the run calls it.  The messages for what could not be
// removed, and is left behind ("X: could not be removed: ..."); none when
// everything went.
std::vector<std::string> RemoveCleanupPaths();

// Makes a private folder for temporary files under TMPDIR (/tmp when it is
// unset; the user's temporary folder on Windows), held as
// HostMakePrivateFolder holds it, and lists it.  1 with *pPath; 0 with
// *pProblem, a whole message about the temporary folder.
int MakePrivateTempFolder(std::string *pPath, std::string *pProblem);
