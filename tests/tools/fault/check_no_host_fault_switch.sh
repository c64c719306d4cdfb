#!/bin/sh
# Checks that a build of orvimgpdf holds no trace of the host's fault
# switch (tools/platform/HostFault.h): none of its functions, and not the
# names of the settings its test build reads.  The program's own internal
# symbols must be visible, or the check would pass on a stripped file
# without looking.
set -eu
symbols=$(nm -C "$1")
if ! echo "$symbols" | grep -q 'RemoveCleanupPaths'; then
    echo "no internal symbols to look at in $1" >&2
    exit 2
fi
found=$( (echo "$symbols" | grep -E 'HostFault|ArmFault|IsFaultDue'; strings "$1" | grep 'ORVIMGPDF_FAULT') || true)
if [ -n "$found" ]; then
    echo "fault switch symbols or settings in $1:" >&2
    echo "$found" >&2
    exit 1
fi
echo "no fault switch in $1"
