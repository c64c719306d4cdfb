// ImageWait.h - waiting, for a bounded time, for an image that another
// program holds.
//
// The library opens each image exclusively and fails at once when another
// program has it open (another run of orvimgpdf, a scanner still writing
// it).  So before a page call the host takes the same lock itself, and
// while it is held waits with growing pauses, up to --wait seconds.
#pragma once

#include <cstdint>
#include <string>

struct IMAGE_WAIT {
    uint32_t dwWaitSeconds; // how long one image may be waited for in all
    uint64_t msWaited;      // how long it has been, so far
};

// 1 once the image is free, or when its lock cannot be probed (reading the
// file then says why); 0 with *pRefusal when it is still held once the
// time is up, at once with --wait 0.
int WaitForImage(const std::string &path, IMAGE_WAIT *pWait, std::string *pRefusal);

// A note on how long the image was waited for; "" when it was not.
std::string DescribeWait(const std::string &path, const IMAGE_WAIT &wait);
