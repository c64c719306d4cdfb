// QuotedName.h - file names as the host's messages show them: quoted the
// way a POSIX shell reads them back, as `ls --quoting-style=shell-escape`
// quotes them in a UTF-8 locale, so that a name with a newline, a quote or
// bytes that are no UTF-8 stays on its line and says what it is.
//
// Only messages quote: the system and the library get the bytes unchanged.
#pragma once

#include <string>

// The name as it is when a shell would read it so (letters, digits, most
// punctuation, any printable character beyond ASCII); else in single
// quotes, a single quote as '\'' and each non-printable byte (a control
// character, a byte that is no UTF-8) as $'\n' or $'\ooo'; a name whose only
// special character is a single quote goes in double quotes instead:
// "it's.jpg".  Code points that no version of Unicode has assigned yet
// count as printable.
std::string QuoteName(const std::string &name);
