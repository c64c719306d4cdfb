// Memory.cpp - the library's heap, on the C runtime's allocator.
#include "platform/Memory.h"

#include <cstdlib>

void *MemAlloc(size_t cb)
{
    return std::malloc(cb);
}

void MemFree(void *pBlock)
{
    std::free(pBlock);
}
