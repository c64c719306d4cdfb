// Memory.cpp - the library's heap, on the C runtime's allocator.
#include "platform/Memory.h"
#include "platform/FaultInjection.h"

#include <cstdlib>

void *MemAlloc(size_t cb)
{
    FAULT_POINT(FAULT_ALLOC, nullptr);
    return std::malloc(cb);
}

void MemFree(void *pBlock)
{
    std::free(pBlock);
}
