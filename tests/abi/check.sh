#!/usr/bin/env bash
# Compares a built libK.so (with debug information) with the committed ABI baseline. Fails on an
# incompatible change (a name removed, a function's or datum's type changed, a record's layout
# or a class changed, also behind a pointer) unless the library's SONAME differs from the
# baseline's, that is, its major number changed with it. Names added are compatible: they pass
# and are shown. Usage: check.sh LIBRARY BASELINE
set -euo pipefail
library=$1 baseline=$2

soname_of_library=$(objdump -p "$library" | awk '$1 == "SONAME" {print $2}')
soname_of_baseline=$(sed -n "s/.*soname='\([^']*\)'.*/\1/p" "$baseline" | head -n 1)

status=0
report=$(abidiff --no-show-locs --suppressions "$(dirname "$0")/sanitizer.suppr" "$baseline" \
  "$library") || status=$?
if (( status & 3 )); then  # abidiff itself failed (1: error, 2: usage)
  echo "$report"
  echo "abidiff failed with status $status" >&2
  exit 1
fi
if (( status == 0 )); then
  echo "the ABI of $soname_of_library matches its baseline"
  exit 0
fi
echo "$report"
# abidiff flags only removals as incompatible (8); a changed type is an "ABI change" (4) like an
# addition, so the summaries decide: anything removed or changed breaks callers.
broken=$(echo "$report" | grep -E 'changes summary:' |
  grep -E '[1-9][0-9]* Removed|[1-9][0-9]* Changed' || true)
if [ -z "$broken" ] && ! (( status & 8 )); then
  echo "compatible: names added. Renew the baseline to keep them (scripts/abi --update)"
  exit 0
fi
if [ "$soname_of_library" != "$soname_of_baseline" ]; then
  echo "incompatible, with the SONAME changed from $soname_of_baseline to $soname_of_library:" \
       "renew the baseline (scripts/abi --update)"
  exit 0
fi
echo "incompatible ABI change with the SONAME still $soname_of_library: raise the major version" \
     "(project(K VERSION ...)) or undo the change" >&2
exit 1
