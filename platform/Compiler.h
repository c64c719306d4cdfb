// Compiler.h - the few compiler-specific annotations the library uses, so
// that no other file needs to know which compiler builds it.
#pragma once

// Marks a function taking a printf format as its argument nFormat (1-based)
// and the values from nFirst on, so that the compiler checks each call.
#if defined(__GNUC__)
#define PRINTF_FORMAT(nFormat, nFirst) __attribute__((format(printf, nFormat, nFirst)))
#else
#define PRINTF_FORMAT(nFormat, nFirst)
#endif
