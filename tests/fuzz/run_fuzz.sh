#!/usr/bin/env bash
# Runs every fuzz program of a ROCKSIM_FUZZ build for a bounded time each and prints executions and seconds
# per target. New inputs go to BUILD/fuzz-corpus/<target> (kept between runs); the seeds in
# tests/fuzz/corpus/<target> are read, never written. A crash, a failed check, a leak, a hang beyond
# FUZZ_TIMEOUT seconds or running out of memory fails the target: its input is saved as
# BUILD/fuzz-artifacts/<target>-crash-... (or -timeout-, -oom-, -leak-) and the script exits with status 1.
#
#   tests/fuzz/run_fuzz.sh BUILD [SECONDS]
set -uo pipefail
build=$(cd "${1:?usage: run_fuzz.sh BUILD [SECONDS]}" && pwd)
seconds=${2:-60}
timeout=${FUZZ_TIMEOUT:-10}
here=$(cd "$(dirname "$0")" && pwd)
targets=$(cat "$build/fuzz_targets.txt" | tr ';' ' ')
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts" "$build/fuzz-logs"

summary="$build/fuzz-summary.txt"
printf '%-18s %12s %8s  %s\n' target executions seconds result >"$summary"
status=0
for t in $targets; do
  exe="$build/tests/fuzz/fuzz_$t"
  corpus="$build/fuzz-corpus/$t"
  log="$build/fuzz-logs/$t.log"
  mkdir -p "$corpus"
  case $t in
    slope_file|slope_run|display_settings|run_settings|rock_size) dict=(-dict="$here/items.dict") ;;
    *) dict=(-dict="$here/$t.dict") ;;
  esac
  echo "fuzz: $t for ${seconds}s"
  "$exe" "$corpus" "$here/corpus/$t" "${dict[@]}" -max_total_time="$seconds" -timeout="$timeout" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
  [ -z "$secs" ] && secs=$(sed -n 's/^stat::.*time.*: *//p' "$log" | tail -1)
  if [ $rc -eq 0 ]; then
    result=ok
  else
    result="FAILED (status $rc, see $log)"
    status=1
    grep -E "ERROR|SUMMARY|fuzz check failed|Test unit written" "$log" | head -5
  fi
  printf '%-18s %12s %8s  %s\n' "$t" "${runs:-?}" "${secs:-?}" "$result" >>"$summary"
done
echo
cat "$summary"
exit $status
