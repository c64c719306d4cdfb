// PageAdd.cpp - the library's page call, and why it failed.
#include "tools/pages/PageAdd.h"

#include "tools/pages/PageRefusal.h"
#include "tools/platform/HostFile.h"

PAGE_OUTCOME AddPage(const std::string &imagePath, const std::string &pageName, const IMGFILE_INFO &info,
                     uint64_t cbImage, const OUTPUT &output, size_t nPage, IMAGE_WAIT *pWait,
                     std::string *pProblem)
{
    while (!OrvImgPdfFileWrite(imagePath.c_str(), &info)) {
        // A page call that fails writes nothing the document refers to, so
        // it can be made again once the image is free.
        if (HostProbeLock(imagePath.c_str()) != HOST_LOCK_HELD) {
            // The page's reason, from the file and the numbers; else the
            // output's room; else a read or write failed.  A page refused
            // for the size it would give the PDF writes nothing, so the
            // output's size now is the size the refusal was judged on.
            uint64_t cbNeeded = 0;
            *pProblem = ExplainPageRefusal(info, cbImage, GetOutputSize(output), &cbNeeded);
            if (!pProblem->empty())
                return PAGE_REFUSED;
            std::string noRoom = ExplainNoRoom(output, cbNeeded);
            if (!noRoom.empty()) {
                *pProblem = GetOutputName(output) + ": " + noRoom + ": " + pageName + " did not fit as page " +
                            std::to_string(nPage) + ", and no further image was tried";
                return PAGE_NO_ROOM;
            }
            *pProblem = "the library could not add the page: a read or write failed";
            return PAGE_REFUSED;
        }
        if (!WaitForImage(imagePath, pWait, pProblem))
            return PAGE_REFUSED;
    }
    return PAGE_ADDED;
}
