#!/bin/sh
# Runs win_thread_test.exe under Wine on a fresh folder, then has qpdf
# check every complete document it reports.
#
#   threads.sh WINE_SH PREFIX ARCH PROGRAM JPEG WORK_DIR
set -eu
wine_sh=$1
prefix=$2
arch=$3
program=$4
jpeg=$5
work=$6

rm -rf "$work"
mkdir -p "$work"
cd "$work"
cp "$jpeg" source.jpg
mkdir docs
sh "$wine_sh" "$prefix" "$arch" run "$program" docs source.jpg | tr -d '\r' >out.txt || status=$?
cat out.txt
[ "${status:-0}" -eq 0 ] || exit 1

failed=0
for doc in $(sed -n '/^complete:$/,/ passed, /p' out.txt | sed '1d;$d' | grep -v '^PASS\|^FAIL' | tr '\\' '/'); do
    if ! qpdf --check "$doc" >/dev/null 2>&1; then
        echo "FAIL qpdf --check $doc"
        failed=1
    fi
done
[ $failed -eq 0 ] && echo "qpdf: every complete document is clean"
exit $failed
