// PrepareFolder.h - the private temporary folder in which a run prepares
// the pages the library cannot take as they are, whatever their kind: made
// at the first such page, held as HostMakePrivateFolder holds it, and on
// the cleanup list until the run ends; each prepared file in it made new
// under a name of its own, listed for removal before it exists, and removed
// right after its page call.
#pragma once

#include <string>

// Makes the folder unless the run has it.  0 with *pProblem, a whole
// message about the temporary folder.
int EnsurePrepareFolder(std::string *pProblem);

// The path of the run's next prepared file, "page-N" and pszExtension
// (".png"), in the folder (EnsurePrepareFolder first), put on the cleanup
// list: an interruption while it is written removes it too, and removing a
// path not made yet is harmless.  0 with *pProblem, one sentence, when the
// list is full.
int ListPreparedFile(const char *pszExtension, std::string *pPath, std::string *pProblem);

// Why the temporary folder cannot take a prepared page, when it is the
// folder's trouble and not the page's: it holds no more (full, the quota,
// the file-size limit), or no file can be made in it (bNotCreated); "" when
// the page alone failed.  nFileError is the system's error of the failed
// create, write or close.
std::string DescribeFolderTrouble(int nFileError, bool bNotCreated);
