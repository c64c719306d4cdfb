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
trap 'rm -f "$out" "$err"' EXIT
status=0
sh "$wine_sh" "$prefix" "$arch" run "$exe" "$@" >"$out" 2>"$err" || status=$?
if [ "$(head -c 5 "$out")" = "%PDF-" ]; then
    cat "$out"
else
    tr -d '\r' <"$out"
fi
tr -d '\r' <"$err" >&2
exit $status
