// UniqueText.h - the six characters of a temporary name, shared by both
// variants of the host's system calls; each seeds it in its own way.
#pragma once

#include <cstdint>
#include <string>

// Steps *pqwState (a 64-bit linear congruential generator with Knuth's
// MMIX constants) and spells its high bits in [0-9a-z].
inline std::string StepUniqueText(uint64_t *pqwState)
{
    *pqwState = *pqwState * 6364136223846793005ULL + 1442695040888963407ULL;
    uint64_t qwBits = *pqwState >> 16;
    std::string text;
    for (int i = 0; i < 6; i++) {
        text += "0123456789abcdefghijklmnopqrstuvwxyz"[qwBits % 36];
        qwBits /= 36;
    }
    return text;
}
