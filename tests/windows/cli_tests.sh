#!/bin/sh
# Runs the command-line tests that FILTER selects (a --gtest_filter) of
# the Linux build's tools_tests, on the program ORVIMGPDF_CLI_RUNNER names.
# A filter that selects no test fails, rather than pass having run
# nothing, as GoogleTest would: a test renamed or moved would otherwise
# drop out of the Windows stage unseen.
#
#   cli_tests.sh TOOLS_TESTS FILTER
set -eu
tools_tests=$1
filter=$2
# Test names are the indented lines of the list.
selected=$("$tools_tests" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
if [ "$selected" -eq 0 ]; then
    echo "FAIL --gtest_filter=$filter selects no test of $tools_tests"
    exit 1
fi
echo "$selected tests selected by --gtest_filter=$filter"
exec "$tools_tests" --gtest_filter="$filter"
