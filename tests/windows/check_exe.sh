#!/bin/sh
# Checks the built orvimgpdf.exe from its file alone: it imports from
# system DLLs and OrvImgPDF.dll only, so that it runs beside the DLL with
# nothing else installed, it carries the application manifest that makes
# its ANSI code page UTF-8, as resource 1 of type RT_MANIFEST, and a version
# resource as the DLL's (check_version.sh).
#
#   check_exe.sh EXE OBJDUMP LLVM_READOBJ VERSION LICENSE
set -eu
exe=$1
objdump=$2
readobj=$3
version=$4
license=$5
failed=0
fail() {
    echo "FAIL $*"
    failed=1
}

# Imports: kernel32 and the C runtime of Windows (msvcrt, or the UCRT's
# ucrtbase and api-ms-win-crt-* sets), and the library; no DLL of the
# compiler's runtime (libstdc++-6, libgcc_s_*, libwinpthread-1).
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')
case " $imports " in
*" OrvImgPDF.dll "*) ;;
*) fail "does not import OrvImgPDF.dll (imports: $imports)" ;;
esac
for name in $imports; do
    case $(printf '%s' "$name" | tr 'A-Z' 'a-z') in
    orvimgpdf.dll | kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
    *) fail "imports $name (all imports: $imports)" ;;
    esac
done

# The manifest: the resource directory's entry, then the text itself.
resources=$("$readobj" --coff-resources "$exe")
printf '%s\n' "$resources" | awk '
    /Type: MANIFEST \(ID 24\)/ { manifest = 1 }
    manifest && /Name: \(ID 1\)/ { found = 1 }
    END { exit !found }' || fail "no resource 1 of type RT_MANIFEST"
manifest=$(strings -n 8 "$exe" | sed -n '/<assembly /,/<\/assembly>/p')
printf '%s\n' "$manifest" | grep -q '<activeCodePage xmlns="http://schemas.microsoft.com/SMI/2019/WindowsSettings">UTF-8</activeCodePage>' ||
    fail "the manifest does not set activeCodePage to UTF-8"
# Windows 10 and 11 heed activeCodePage only for programs that declare them.
printf '%s\n' "$manifest" | grep -q 'supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"' ||
    fail "the manifest does not declare Windows 10 as a supported system"

sh "$(dirname "$0")/check_version.sh" "$exe" "$version" orvimgpdf.exe orvimgpdf "$license" || failed=1

[ $failed -eq 0 ] || exit 1
echo "orvimgpdf.exe imports: $imports"
echo "orvimgpdf.exe manifest: activeCodePage UTF-8"
