#!/bin/sh
# scripts/test on stages of its own: one that passes, one whose ctest has
# a failing test, one that fails without ctest, and one after them.  The
# failures are named as they happen, the stages after them still run, and
# the run ends with every stage's result and time, the tests passed and
# failed in all, and exit status 1; a run of passing stages exits 0.
#
#   run_stages.sh SCRIPTS_TEST WORK_DIR
set -eu
script=$1
work=$2
rm -rf "$work"
mkdir -p "$work/stages" "$work/deps" "$work/ctest"
for name in good tests broken after; do
    : >"$work/deps/$name.txt"
done

# A real ctest, of three tests, one of which fails.
cat >"$work/ctest/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(stage_test NONE)
enable_testing()
add_test(NAME Suite.Passes COMMAND true)
add_test(NAME Suite.AlsoPasses COMMAND true)
add_test(NAME Suite.Fails COMMAND false)
CMAKE
cat >"$work/stages/10-good.sh" <<'STAGE'
echo "100% tests passed, 0 tests failed out of 4"
STAGE
cat >"$work/stages/20-tests.sh" <<STAGE
set -e
cmake -S "$work/ctest" -B "$work/ctest/build" >/dev/null
ctest --test-dir "$work/ctest/build"
STAGE
cat >"$work/stages/30-broken.sh" <<'STAGE'
echo "working"
echo "30-broken: lintian found errors" >&2
echo "cleaning up"
exit 3
STAGE
cat >"$work/stages/40-after.sh" <<STAGE
touch "$work/after-ran"
STAGE

failed=0
fail() {
    echo "FAIL $*"
    failed=1
}
expect_line() {
    grep -qE "$1" "$work/out" || fail "no line matching '$1'"
}

status=0
ORVIMGPDF_STAGES=$work/stages ORVIMGPDF_DEPS=$work/deps ORVIMGPDF_LOGS=$work/logs \
    bash "$script" >"$work/out" 2>&1 </dev/null || status=$?
cat "$work/out"
[ $status -eq 1 ] || fail "exit status $status, expected 1"
[ -f "$work/after-ran" ] || fail "the stage after the failures did not run"
expect_line '^== stage tests FAILED after [0-9]+ s; failed: Suite\.Fails \(its output: .*/logs/tests\.log\)$'
expect_line '^== stage broken FAILED after [0-9]+ s; exit status 3: 30-broken: lintian found errors '
expect_line '^== summary$'
expect_line '^   good +passed +[0-9]+ s  4 of 4 tests passed$'
expect_line '^   tests +FAILED +[0-9]+ s  failed: Suite\.Fails$'
expect_line '^   broken +FAILED +[0-9]+ s  exit status 3: '
expect_line '^   after +passed +[0-9]+ s$'
expect_line '^tests: 6 passed, 1 failed$'
expect_line '^== 2 of 4 stages FAILED$'

# Only the passing stages, named on the command line.
status=0
ORVIMGPDF_STAGES=$work/stages ORVIMGPDF_DEPS=$work/deps ORVIMGPDF_LOGS=$work/logs \
    bash "$script" good after >"$work/out" 2>&1 </dev/null || status=$?
[ $status -eq 0 ] || { cat "$work/out"; fail "a run of passing stages exited $status"; }
expect_line '^tests: 4 passed, 0 failed$'
expect_line '^== all 2 stages passed$'

[ $failed -eq 0 ] || exit 1
echo "PASS scripts/test names the failures and sums up every stage"
