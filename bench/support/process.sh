# Shell helpers of the whole-process measures (bench/measure_process.sh, bench/measure_retry.sh):
# source it. ROW lines, medians, and a process's CPU time read from /proc.

row() { # id measure baseline vorn ratio target met
  printf 'ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@"
}

median() { # numbers on stdin, one a line
  sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

cpu_ticks() { # pid: utime + stime of the whole process, in clock ticks
  # The name in parentheses may hold spaces; utime and stime are the 12th and 13th fields after it.
  local stat
  stat=$(<"/proc/$1/stat")
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

threads_cpu() { # pid: each thread's utime + stime in ticks, for finding a spinning one
  local task stat name
  for task in /proc/"$1"/task/*; do
    stat=$(<"$task/stat") || continue
    name=${stat#*(}
    name=${name%)*}
    stat=${stat##*) }
    printf '%s:%s ' "$name" "$(awk '{ print $12 + $13 }' <<<"$stat")"
  done
}
