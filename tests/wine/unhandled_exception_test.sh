#!/usr/bin/env bash
# A Windows test that an unhandled exception ends must fail at once, named with its exception, under the wrapper and the
# rules of every other test: unhandled_exception_test.sh WRAPPER PROGRAM
#
# The program runs as the one test of a CTest run of its own, through the wrapper, with QV_WINE_CORES=1 as
# scripts/test sets it. Wine ends it with the low byte of the exception's code, 148 for a division by zero, which must
# fail the test rather than be taken for a signal (148 would stop the wrapper, and the test would sit out its time-out).
set -euo pipefail
wrapper=$1 program=$2
source "$(dirname "$0")/../../scripts/ended_by_wine.sh"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# Far more than the second that it takes, and far less than a time-out of the suite.
time_out=30
cat >"$folder/CTestTestfile.cmake" <<END
add_test(Wine.DividesByZero "$wrapper" "$program" --gtest_filter=Wine.DividesByZero)
set_tests_properties(Wine.DividesByZero PROPERTIES TIMEOUT $time_out)
END

log=$folder/test.log
status=0
QV_WINE_CORES=1 ctest --test-dir "$folder" --output-on-failure >"$log" 2>&1 </dev/null || status=$?
cat "$log"
verdict=$(ended_by_wine "$log")
printf '%s\n' "$verdict"

failures=0
expect() {
    local what=$1
    shift
    if "$@"; then
        printf 'As expected: %s\n' "$what"
    else
        printf 'FAILED: %s\n' "$what"
        failures=$((failures + 1))
    fi
}
expect "the run fails" test "$status" -ne 0
expect "the test fails by its exit status, not by a time-out or a signal" \
    grep -qE '^ *1/1 Test +#1: Wine\.DividesByZero \.+\*\*\*Failed ' "$log"
expect "Wine names the exception" grep -q '^wine: Unhandled division by zero at address ' "$log"
expect "the fault report names its code and the test's own program" \
    grep -qE '^Fault 0xC0000094 at divides_by_zero\.exe\+0x[0-9a-f]+' "$log"
expect "the rules find it not Wine's" test "$verdict" = "Not Wine's: Wine.DividesByZero"
((failures == 0))
