#!/usr/bin/env bash
# Every name libK.so defines and exports carries the version node NODE, and the library defines
# the node itself. Usage: versions.sh LIBRARY NODE [OBJDUMP]
set -euo pipefail
library=$1 node=$2 objdump=${3:-objdump}
# objdump -T: address, flags, section, size, version, name; defined names have a section.
unversioned=$("$objdump" -T "$library" |
  awk -v node="$node" '$NF ~ /^(K_|Kp_|_Z)/ && $0 !~ /\*UND\*/ && $(NF - 1) != node {print $NF}')
if [ -n "$unversioned" ]; then
  echo "exported without the version $node:" >&2
  echo "$unversioned" >&2
  exit 1
fi
"$objdump" -p "$library" | grep -q "$node" || { echo "no version node $node defined" >&2; exit 1; }
echo "every exported name of $(basename "$library") carries $node"
