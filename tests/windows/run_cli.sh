#!/bin/sh
# Runs orvimgpdf.exe under Wine the way the command-line tests run the
# Linux orvimgpdf: the tests give this script's command line, followed by
# the program's arguments, in ORVIMGPDF_CLI_RUNNER.  Standard output and
# error come back with the line ends a Windows console program writes (CR
# LF) made LF, and the program's exit status is this script's.  Standard
# output that is a PDF document (written to "-o -") is binary, and passes
# unchanged: a CR LF there is the document's own.
#
#   run_cli.sh WINE_SH PREFIX ARCH EXE [ARG...]
wine_sh=$1
prefix=$2
arch=$3
exe=$4
shift 4

out=$(mktemp) || exit 125
err=$(mktemp) || exit 125
# Wine keeps files of its own in TMPDIR, which a test may give the command
# to see what it leaves there: Wine gets a folder of its own instead.  (The
# program's temporary folder is the Windows one, GetTempPath, which Wine
# takes from the prefix, not from TMPDIR.)
wine_tmp=$(mktemp -d) || exit 125
trap 'rm -rf "$out" "$err" "$wine_tmp"' EXIT
status=0
TMPDIR=$wine_tmp sh "$wine_sh" "$prefix" "$arch" run "$exe" "$@" >"$out" 2>"$err" || status=$?
if [ "$(head -c 5 "$out")" = "%PDF-" ]; then
    cat "$out"
else
    tr -d '\r' <"$out"
fi
tr -d '\r' <"$err" >&2
exit $status
