#!/usr/bin/env bash
# Presence latency with a roster of 50 (rows 8a-8d): how soon the roster shows a watched user's
# login, PvPGN's pushed watch notice against the classic poll, at real pacing and the real poll
# interval. The two modes of vorn_bench_presence run side by side: each spends minutes at the
# program's pacing (50 /watch lines, or a pass of 50 /whois and the interval after it), and they
# share nothing.
# Usage: bench/measure_presence.sh BUILD_DIR   (needs the target vorn_bench_presence and the
#        PvPGN build of tools/pvpgn/build.sh)
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR}
exe=$build/bench/vorn_bench_presence
[[ -x $exe ]] || { echo "missing $exe: build the target vorn_bench_presence" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$exe" pvpgn >"$work/pvpgn" 2>"$work/pvpgn.log" &
pvpgn=$!
"$exe" classic >"$work/classic" 2>"$work/classic.log" &
classic=$!
failed=0
wait "$pvpgn" || failed=1
wait "$classic" || failed=1
for mode in pvpgn classic; do
    echo "== $mode" >&2
    grep -v -e XDG_RUNTIME -e 'support raise' "$work/$mode.log" >&2 || true
    cat "$work/$mode" >&2
done
((failed == 0)) || exit 1

# One field of a figures line: roster=... pass_s=... online_median_ms=...
field() { tr ' ' '\n' <"$work/$1" | sed -n "s/^$2=//p"; }

awk -v on="$(field pvpgn online_median_ms)" -v onmax="$(field pvpgn online_max_ms)" \
    -v off="$(field pvpgn offline_median_ms)" -v offmax="$(field pvpgn offline_max_ms)" \
    -v ready="$(field pvpgn watch_ready_s)" -v rounds="$(field pvpgn rounds)" \
    -v pass="$(field classic pass_s)" -v interval="$(field classic interval_s)" \
    -v cycle="$(field classic cycle_s)" -v n="$(field classic roster)" 'BEGIN {
    OFS = "\t"
    expected = cycle / 2
    classic = sprintf("classic poll, expected %.0f s (computed: half of a measured cycle, pass %.0f s + interval %.0f s)", expected, pass, interval)
    print "ROW", "8a", "presence: watched user logs in at the server until the roster shows it online, roster of " n " (PvPGN: real bnetd, median of " rounds ", measured once the watch list is in place)",
          classic, sprintf("PvPGN watch notice %.1f ms", on),
          sprintf("%.0fx sooner", expected * 1000 / on), "<=5 s", (on <= 5000 ? "met" : "MISSED")
    print "ROW", "8b", "presence as 8a, worst case",
          sprintf("classic poll %.0f s (computed: one measured cycle, a login just after its poll)", cycle),
          sprintf("PvPGN %.1f ms (slowest of %d)", onmax, rounds),
          sprintf("%.0fx sooner", cycle * 1000 / onmax), "-", "context"
    print "ROW", "8c", "presence: watched user logs out until the roster shows it offline, roster of " n " (median of " rounds ")",
          sprintf("classic poll as 8a, expected %.0f s", expected),
          sprintf("PvPGN watch notice %.1f ms (slowest %.1f ms)", off, offmax),
          sprintf("%.0fx sooner", expected * 1000 / off), "-", "context"
    print "ROW", "8d", "PvPGN login with a roster of " n ": from the login until every /watch is answered (real pacing and flood quota)",
          "-", sprintf("%.0f s", ready), "-", "-", "context"
}'
