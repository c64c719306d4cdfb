#!/bin/sh
# Runs the Windows test programs under Wine, in a prefix of the build's
# own, with no display, no debug output, nothing waiting for input and a
# time limit on everything, so that a stuck Wine cannot hold up a build.
#
#   wine.sh PREFIX ARCH start             make the prefix if needed, start its server
#   wine.sh PREFIX ARCH run PROGRAM [ARG...]
#   wine.sh PREFIX ARCH stop              end the server and every program in the prefix
#
# ARCH is win64 or win32, the kind of prefix made on the first start.
set -eu
prefix=$1
arch=$2
action=$3
shift 3

export WINEPREFIX="$prefix"
export WINEARCH="$arch"
export WINEDEBUG=-all
# No Mono or Gecko, whose installers would ask for a download, and no menu
# entries or file associations written to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
# Wine reads and writes the Unix file names in the locale's encoding: UTF-8,
# so that every name a Windows program gives reaches the file system whole.
export LC_ALL=C.UTF-8
# Wine wants a home folder; CI may not set one.
export HOME="${HOME:-$(dirname "$prefix")}"

case $action in
start)
    mkdir -p "$(dirname "$prefix")"
    # The server outlives the programs by at most a minute, even if no stop
    # follows.  Its output and that of the services Wine starts go to a log,
    # not to whoever runs the tests, whose output they would keep open.
    log="$prefix.log"
    : >"$log"
    # (It refuses to start, and says so, when one is running already.)
    timeout 30 wineserver -p60 </dev/null >>"$log" 2>&1 || true
    # The first start makes the prefix, which takes some seconds.
    if ! timeout -k 10 240 wineboot --init </dev/null >>"$log" 2>&1; then
        echo "wineboot failed; its log, $log:" >&2
        cat "$log" >&2
        exit 1
    fi
    echo "Wine prefix $prefix ($arch) ready"
    ;;
run)
    exec timeout -k 10 "${ORVIMGPDF_WINE_TIMEOUT:-120}" wine "$@" </dev/null
    ;;
stop)
    timeout 30 wineserver -k </dev/null || true
    timeout 30 wineserver -w </dev/null || true
    ;;
*)
    echo "wine.sh: unknown action '$action'" >&2
    exit 2
    ;;
esac
