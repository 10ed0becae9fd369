#!/usr/bin/env bash
# The rules by which scripts/test runs a Windows test again, on logs made to order: each of Wine's three ends of a test
# runs again, and whatever differs from them in one point fails the run.
set -euo pipefail
source "$(dirname "$0")/../../scripts/ended_by_wine.sh"

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# Wine's fault in a thread-pool wait that it could not create, as the fault report writes it under Debian 12's Wine 8.
fault='Fault 0xC0000005 at ntdll.dll!TpSetWait+0x1c reading 0x0000000C'
caller='  called from rtworkq.dll!RtwqPutWaitingWorkItem+0xa8'
callers='  called from system_soak_test.exe+0x1f2a3
  called from kernel32.dll!BaseThreadInitThunk+0x10
  called from ntdll.dll!RtlUserThreadStart+0x27'
unhandled='wine: Unhandled page fault on read access to 0000000C at address 7BC6359C (thread 0124), starting debugger...'
running='[ RUN      ] Soak.RunsForLong'
passed='[       OK ] Soak.RunsForLong (1234 ms)
[==========] 1 test from 1 test suite ran. (1234 ms total)
[  PASSED  ] 1 test.'
# gtest reports a failed expectation, an assertion or a thrown exception the moment it fails, and the test's end only
# when it comes; an end of Wine's may come in between.
expectation='tests/system/soak_test.cpp:120: Failure
Expected: (retries) <= (kMostRetries), actual: 14 vs 13'
exception='unknown file: Failure
C++ exception with description "vector::_M_range_check: __n (which is 3) >= this->size() (which is 3)" thrown in '\
'the test body.'
# An expectation that fails on a thread new to gtest, in a process out of threads: gtest cannot start the thread that
# watches the new one's storage, and says so on its way to abort, before it can report the failure itself.
fatal='[ FATAL ] /usr/src/googletest/googletest/src/gtest-port.cc:603:: Condition watcher_thread != nullptr failed. '\
'CreateThread failed with error 8.'
failed='[  FAILED  ] Soak.RunsForLong (1234 ms)
[==========] 1 test from 1 test suite ran. (1234 ms total)
[  PASSED  ] 0 tests.
[  FAILED  ] 1 test, listed below:
[  FAILED  ] Soak.RunsForLong

 1 FAILED TEST'
# The backtrace that scripts/wine writes when a thread of Wine's faults in its own code on the way out.
unix_fault="Wine's process faulted outside every Windows handler; the thread that faulted:"
top='#0  0xf7d5e7a4 in pthread_getspecific () from /lib/i386-linux-gnu/libc.so.6'
next_to_top='#1  0x7bc9a1d5 in NtCurrentTeb () from /usr/lib/i386-linux-gnu/wine/i386-unix/ntdll.so'
below='#2  <signal handler called>
#3  0xf7fc8579 in __kernel_vsyscall ()
#4  0x7bc5e1a0 in ?? () from /usr/lib/i386-linux-gnu/wine/i386-unix/ntdll.so'

cases=0 failures=0 line_ends=windows
# check VERDICT END WHAT OUTPUT: a log in which one test wrote OUTPUT and ended as END (Failed, SEGFAULT or Subprocess
# killed) must give VERDICT for it, "again" or "not". The test program's own lines end in a carriage return and a line
# feed, as a Windows program writes them; Wine's and the wrapper's, in a line feed.
check() {
    local expected=$1 end=$2 what=$3 output=$4 name log verdict result
    if [[ $line_ends == windows ]]; then
        output=$(sed "/^\(wine: \|#\|Wine's process \)/!s/\$/\r/" <<<"$output")
    fi
    cases=$((cases + 1))
    name=Made.Case$cases log=$folder/$cases.log
    case $end in
    Failed) result='***Failed  ' ;;
    SEGFAULT) result='***Exception: SegFault' ;;
    'Subprocess killed') result='Subprocess killed***Exception: ' ;;
    esac
    {
        printf '    Start %d: %s\n' "$cases" "$name"
        printf '1/1 Test #%d: %s ..................%s  1.25 sec\n' "$cases" "$name" "$result"
        printf '%s\n' "$output"
        printf '\n0%% tests passed, 1 tests failed out of 1\n\nTotal Test time (real) =   1.27 sec\n\n'
        printf 'The following tests FAILED:\n\t%3d - %s (%s)\nErrors while running CTest\n' "$cases" "$name" "$end"
    } >"$log"
    verdict=$(ended_by_wine "$log")
    case $verdict in
    "Running again $name: "*) result=again ;;
    "Not Wine's: $name") result=not ;;
    *) result="neither: $verdict" ;;
    esac
    if [[ $result == "$expected" ]]; then
        printf 'As expected (%s): %s\n' "$expected" "$what"
    else
        printf 'FAILED: %s gives %s, not %s\n' "$what" "$result" "$expected"
        failures=$((failures + 1))
    fi
}

check again Failed "Wine's fault in TpSetWait" "$running
$fault
$caller
$callers
$unhandled"
check again Failed "that fault with Wine's line in the middle of the report" "$running
$fault
$unhandled
$caller
$callers"
line_ends=unix
check again Failed "that fault written with line feeds alone" "$running
$fault
$caller"
line_ends=windows
check again Failed "that fault in two threads" "$running
$fault
$caller
$fault
$caller
$unhandled"
check not Failed "a read elsewhere, at that place" "$running
${fault/0x0000000C/0x7FFE0010}
$caller"
check not Failed "another read near 0, at that place" "$running
${fault/0x0000000C/0x00000010}
$caller"
check not Failed "a write of that address" "$running
${fault/reading/writing}
$caller"
check not Failed "a report without the address" "$running
${fault% reading *}
$caller"
check not Failed "another place in TpSetWait" "$running
Fault 0xC0000005 at ntdll.dll!TpSetWait+0x77 reading 0x0000000C
$caller"
check not Failed "a function past TpSetWait, which the report names by it" "$running
Fault 0xC0000005 at ntdll.dll!TpSetWait+0x2c0 reading 0x0000000C
$caller"
check not Failed "another caller's place in RtwqPutWaitingWorkItem" "$running
$fault
  called from rtworkq.dll!RtwqPutWaitingWorkItem+0x140"
check not Failed "the project's own call" "$running
$fault
  called from system_soak_test.exe+0x1f2a3"
check not Failed "no caller" "$running
$fault"
check not Failed "Wine's fault and another in the project's code" "$running
$fault
$caller
Fault 0xC0000005 at system_soak_test.exe+0x1f2a3 writing 0x00000000
  called from system_soak_test.exe+0x1e000"
check not Failed "Wine's fault after a failed expectation" "$running
$expectation
$fault
$caller
$callers
$unhandled"
check not Failed "Wine's fault after a thrown exception" "$running
$exception
$fault
$caller"
check not Failed "Wine's fault after gtest's own fatal error" "$running
$fatal
$fault
$caller"
check not Failed "Wine's fault after the test failed" "$running
$expectation
$failed
$fault
$caller"
check not Failed "a division by zero" "$running
Fault 0xC0000094 at divides_by_zero.exe+0x15ce
  called from divides_by_zero.exe+0x1422
wine: Unhandled division by zero at address 004015CE (thread 00d8), starting debugger..."

check again SEGFAULT "Wine's fault in its own code after the test passed" "$running
$passed
$unix_fault
$top
$next_to_top
$below"
check not SEGFAULT "that fault after the test failed" "$running
$expectation
$failed
$unix_fault
$top
$next_to_top
$below"
check not SEGFAULT "that fault after a failure from a thread that outlived the test" "$running
$passed
$expectation
$unix_fault
$top
$next_to_top
$below"
check not SEGFAULT "that fault before the test passed" "$running
$unix_fault
$top
$next_to_top
$below"
check not SEGFAULT "a fault of the same top, called from elsewhere" "$running
$passed
$unix_fault
$top
#1  0x7bc9a1d5 in ?? () from /usr/lib/i386-linux-gnu/wine/i386-unix/ntdll.so
$below"
check not SEGFAULT "a fault with a frame outside Wine's and the system's libraries" "$running
$passed
$unix_fault
$top
$next_to_top
#2  0x6a2c1e10 in qv::Callback::invoke () at plugin/callback.cpp:120"
check not SEGFAULT "a fault that left no core" "$running
$passed
Wine's process faulted outside every Windows handler, and left no core here"

check again 'Subprocess killed' "a kill after the test passed" "$running
$passed"
check not 'Subprocess killed' "a kill before the test passed" "$running"
check not 'Subprocess killed' "a kill after the test failed" "$running
$expectation
$failed"
check not 'Subprocess killed' "a kill after a failure from a thread that outlived the test" "$running
$passed
$expectation"
check not 'Subprocess killed' "a kill after gtest's own fatal error, from a thread that outlived the test" "$running
$passed
$fatal"
check not Failed "a failure by the exit status after the test passed" "$running
$passed"

printf '%d passed, %d failed\n' "$((cases - failures))" "$failures"
((failures == 0))
