#!/usr/bin/env bash
# Every command in scripts/ answers -h and --help with its usage and exit 0, and an unknown option
# with the usage on standard error and exit 2, in both cases without building, installing or
# running anything: the tools they would call are replaced by stubs that leave a mark.
# Usage: scripts_test.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work/stubs"
for tool in cmake ctest apt-get dpkg-query sudo clang-format clang clang++ python3 git make; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/stubs/$tool"
  chmod +x "$work/stubs/$tool"
done

passed=0
failed=0
expect() {
  if eval "$2"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: $1"
  fi
}

for script in "$source_dir"/scripts/*; do
  name=scripts/$(basename "$script")
  for option in -h --help --no-such-option; do
    rm -f "$work/called"
    PATH="$work/stubs:$PATH" "$script" "$option" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    if [ "$option" = --no-such-option ]; then
      expect "$name $option: exit 2, got $status" '[ $status -eq 2 ]'
      expect "$name $option: the usage on standard error" 'grep -q "^Usage: $name" "$work/err"'
    else
      expect "$name $option: exit 0, got $status" '[ $status -eq 0 ]'
      expect "$name $option: the usage on standard output" 'grep -q "^Usage: $name" "$work/out"'
    fi
    expect "$name $option: ran nothing, but ran $(cat "$work/called" 2>/dev/null)" \
      '[ ! -e "$work/called" ]'
  done
done
echo "$passed passed, $failed failed"
[ $failed -eq 0 ]
