#!/bin/sh
# Checks that a Windows program imports from system DLLs only: kernel32
# and the C runtime of Windows (msvcrt, or the UCRT's ucrtbase and
# api-ms-win-crt-* sets); no DLL of the compiler's runtime or of zlib.
#
#   check_imports.sh EXE OBJDUMP
set -eu
imports=$("$2" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')
for name in $imports; do
    case $(printf '%s' "$name" | tr 'A-Z' 'a-z') in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *)
        echo "FAIL $1 imports $name (all imports: $imports)"
        exit 1
        ;;
    esac
done
echo "$(basename "$1") imports: $imports"
