# shellcheck shell=bash
# How scripts/test tells the ends of a Windows test that are Wine's from those that are the test's. Source it.
#
# The places are those of Debian 12's Wine 8, in which a test program that has run out of threads or address space
# faults in the instruction at TpSetWait+0x1c, which reads 12 bytes into the wait that it was given, when its caller,
# RtwqPutWaitingWorkItem, passes on the null wait that it could not create; the call's return lies at +0xa8 in it. A
# report names a place by the nearest export below it, so only these exact offsets, and a read of exactly 0x0000000C,
# are that fault: another Wine, whose offsets differ, fails the run until they are looked up again.

# One line for each failed test: "Running again NAME: why" when Wine ended it, with the fault's frames after it,
# else "Not Wine's: NAME".
ended_by_wine() {
    awk '
        /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { test = $4; next }
        /^[0-9]+% tests passed/ { test = "" }
        test != "" && /^\[  PASSED  \] [1-9]/ { passed[test] = 1 }
        # Whatever ended the test, its own report of a failure stands. gtest writes "FILE:LINE: Failure" (or
        # "unknown file: Failure" and the exception, for one thrown) the moment an expectation, an assertion or a
        # thrown exception fails, but "[  FAILED  ]" only once the test has ended, which it may never reach when Wine
        # ends it. A failure can also come after the summary, from a thread that outlived the test. "[ FATAL ]" is
        # an error of gtest itself, before it aborts: a failure on a new thread, in a process out of threads, ends so.
        test != "" && (/: Failure\r?$/ || /^\[  FAILED  \] / || /^\[ FATAL \] / ||
                       /^(C\+\+ exception with description |Unknown C\+\+ exception thrown in )/) {
            asserted[test] = 1
        }
        # Wine may write its own line in the middle of the report.
        test != "" && /^Fault 0x/ {
            faults[test]++
            thread_pool_fault = $0 ~ /^Fault 0xC0000005 at ntdll\.dll!TpSetWait\+0x1c reading 0x0000000C\r?$/
            report[test] = report[test] "\n    " $0
            in_report = 1
            next
        }
        test != "" && in_report && /^  called from / {
            if (thread_pool_fault && $0 ~ /^  called from rtworkq\.dll!RtwqPutWaitingWorkItem\+0xa8\r?$/) waits[test]++
            thread_pool_fault = 0
            report[test] = report[test] "\n    " $0
            next
        }
        test != "" && /^wine: Unhandled / { report[test] = report[test] "\n    " $0; next }
        test != "" && /^Wine.s process faulted outside every Windows handler/ {
            unix_fault[test] = 1
            report[test] = report[test] "\n    " $0
            in_unix = 1
            next
        }
        test != "" && in_unix && /^#[0-9]+ / {
            unix_frames[test]++
            if ($0 !~ / from \// && $0 !~ /<signal handler called>/ && $0 !~ / in __kernel_vsyscall /) outside[test] = 1
            if ($1 == "#0" && $0 ~ / in pthread_getspecific \(\) from \/.*libc\.so/) exit_race_top[test] = 1
            if ($1 == "#1" && $0 ~ / in NtCurrentTeb \(\) from \/.*\/ntdll\.so$/) exit_race_caller[test] = 1
            report[test] = report[test] "\n    " $0
            next
        }
        { in_report = 0; in_unix = 0 }
        /^The following tests FAILED:/ { listing = 1; next }
        listing && / - / {
            name = $0; sub(/^.* - /, "", name); sub(/ \(.*$/, "", name)
            if ($0 ~ /\(Subprocess killed\)$/ && passed[name] && !asserted[name] && !faults[name] && !unix_fault[name])
                print "Running again " name ": Wine ended it after its own output said that it passed"
            else if (unix_fault[name] && exit_race_top[name] && exit_race_caller[name] && !outside[name] &&
                     passed[name] && !asserted[name] && !faults[name])
                print "Running again " name ": after it passed, Wine faulted in its own code on its way out" report[name]
            else if (faults[name] > 0 && waits[name] == faults[name] && !asserted[name])
                print "Running again " name ": it faulted in a wait that Wine could not create" report[name]
            else
                print "Not Wine\047s: " name
        }
    ' "$1"
}
