#!/bin/sh
# Installs pdf.js and its canvas for the interop tests: `npm ci` of the
# lock file in DIR (tests/interop), which needs the npm registry.  A
# registry that cannot be reached is named, with what needs it, before
# npm ci begins (which would first remove DIR/node_modules, then retry for
# minutes and end in a stack trace).
#
#   npm_ci.sh DIR
set -eu
dir=$1
command -v npm >/dev/null 2>&1 || {
    echo "interop: npm is not installed (Debian package npm)" >&2
    exit 1
}
registry=$(npm config get registry)
if ! timeout 60 npm ping --fetch-retries=0 --fetch-timeout=20000 >/dev/null 2>&1; then
    echo "interop: the npm registry $registry cannot be reached: the interop stage installs pdf.js" \
        "and its canvas from it (npm ci of $dir/package-lock.json)" >&2
    exit 1
fi
cd "$dir"
# The optional dependencies are left out: see render-pdfjs.mjs.
exec npm ci --omit=optional --no-audit --no-fund --loglevel=error
