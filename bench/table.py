"""Prints one table from a Google Benchmark JSON report: the median time per operation of K and
of every peer for each workload, K / fastest peer, and K / memcpy where memcpy is the floor."""
import json
import sys
from collections import OrderedDict

report = json.load(open(sys.argv[1]))
rows = OrderedDict()
columns = []
for b in report["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    workload, impl = b["run_name"].split("/", 1)
    ns = 1e9 / b["items_per_second"]
    rows.setdefault(workload, {})[impl] = ns
    if impl not in columns:
        columns.append(impl)

peers = [c for c in columns if c not in ("K", "memcpy")]
header = ["workload", "K"] + peers + ["memcpy", "K / fastest peer", "K / memcpy"]
print("| " + " | ".join(header) + " |")
print("|" + "---|" * len(header))
for workload, times in rows.items():
    def cell(impl):
        return f"{times[impl]:.2f}" if impl in times else "-"
    k = times.get("K")
    peer_times = [times[p] for p in peers if p in times]
    fastest = min(peer_times) if peer_times else None
    ratio = f"{k / fastest:.2f}" if k and fastest else "-"
    floor = f"{k / times['memcpy']:.2f}" if k and "memcpy" in times else "-"
    print("| " + " | ".join([workload, cell("K")] + [cell(p) for p in peers] + [cell("memcpy"), ratio, floor]) + " |")
print()
ctx = report["context"]
print(f"ns per operation, median of {sys.argv[2] if len(sys.argv) > 2 else 'the'} repetitions; "
      f"{ctx.get('num_cpus')} CPUs at {ctx.get('mhz_per_cpu')} MHz, built {ctx.get('library_build_type')}")
