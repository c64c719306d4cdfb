// Wildcard.cpp - orvimgpdf.exe expands wildcards in its arguments.
//
// On Windows the shell passes `*.jpg` on as it is and every program expands
// its own arguments.  The mingw-w64 start-up code does so before main() when
// the program defines _dowildcard non-zero: each argument with * or ? that
// is not in quotes becomes the names it matches (in the order the file
// system lists them), and an argument that matches nothing stays as it is.
// Nothing calls on it, so it is built into orvimgpdf.exe itself
// (cmake/WindowsTool.cmake) and not into the platform room's library, from
// which the linker would leave it out.
extern "C" {
int _dowildcard = -1; // NOLINT(bugprone-reserved-identifier): the C runtime's name
}
