#!/usr/bin/env python3
"""Times cubestrip against the yardstick `bound` on generated crosses.

    compare.py --cubestrip BIN --bound BIN --crosses DIR [--edges 512 1024 2048]
               [--factors 1 2] [--formats bmp png tga] [--rounds 5]

Each configuration runs bound and cubestrip on the same cross file (bound
reads 24-bit BMP, 8-bit PNG and 32-bit TGA crosses) in interleaved rounds, A B A B ..., since the
machine's speed drifts. The time ratio is the median of the per-round ratios;
the memory ratio compares peak resident sizes. The strips are compared byte
for byte with bound's. The last line printed is a one-line summary.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


# The TGA reader refuses sides above this, so TGA crosses stop at edge 1024.
TGA_MAX_SIDE = 4096


def run(argv):
    """Runs a command; returns (seconds, peak RSS in MiB)."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    seconds = time.perf_counter() - start
    err = proc.stderr.read().decode(errors="replace")
    proc.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(argv)} failed with status {code}: {err}")
    return seconds, usage.ru_maxrss / 1024.0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cubestrip", required=True)
    ap.add_argument("--bound", required=True)
    ap.add_argument("--crosses", required=True)
    ap.add_argument("--edges", type=int, nargs="+", default=[512, 1024, 2048])
    ap.add_argument("--factors", type=int, nargs="+", default=[1, 2])
    ap.add_argument("--formats", nargs="+", default=["bmp", "png", "tga"])
    ap.add_argument("--rounds", type=int, default=5)
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="cubestrip-bench-")
    rows = []
    worst = {}
    try:
        for edge in args.edges:
            for fmt in args.formats:
                if fmt == "tga" and 4 * edge > TGA_MAX_SIDE:
                    print(f"edge {edge:5d} tga: skipped, a TGA side is at most {TGA_MAX_SIDE}", flush=True)
                    continue
                source = os.path.join(args.crosses, f"cross_{edge}.{fmt}")
                cross = os.path.join(work, f"cross.{fmt}")
                shutil.copyfile(source, cross)
                for factor in args.factors:
                    ours = os.path.join(work, "cross_strip.png")
                    theirs = os.path.join(work, "bound.png")
                    ratios, rss_ours, rss_theirs, t_ours, t_theirs = [], [], [], [], []
                    for _ in range(args.rounds):
                        tb, mb = run([args.bound, "-s", str(factor), cross, theirs])
                        tc, mc = run([args.cubestrip, cross, str(factor)])
                        ratios.append(tc / tb)
                        t_ours.append(tc)
                        t_theirs.append(tb)
                        rss_ours.append(mc)
                        rss_theirs.append(mb)
                    same = open(ours, "rb").read() == open(theirs, "rb").read()
                    ratio = statistics.median(ratios)
                    mem = max(rss_ours) / max(rss_theirs)
                    rows.append((edge, fmt, factor, ratio, mem, statistics.median(t_theirs),
                                 max(rss_ours), max(rss_theirs), same))
                    print(f"edge {edge:5d} {fmt} factor {factor}: time x{ratio:.3f}  "
                          f"memory x{mem:.2f}  {'identical' if same else 'DIFFERENT'}", flush=True)
                    key = (fmt, factor)
                    w = worst.get(key, (0.0, 0.0))
                    worst[key] = (max(w[0], ratio), max(w[1], mem))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print()
    print("| edge | input | factor | time ratio | memory ratio | bound time | cubestrip RSS | bound RSS | strip |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|---|")
    for edge, fmt, factor, ratio, mem, tb, mc, mb, same in rows:
        print(f"| {edge} | {fmt} | {factor} | {ratio:.3f} | {mem:.2f} | {tb:.2f} s | {mc:.0f} MiB | "
              f"{mb:.0f} MiB | {'identical' if same else 'DIFFERENT'} |")
    print()
    all_same = all(r[-1] for r in rows)
    summary = "; ".join(f"{fmt} f{factor} time x{t:.3f} mem x{m:.2f}"
                        for (fmt, factor), (t, m) in sorted(worst.items()))
    print(f"worst over edges: {summary}; strips {'all identical' if all_same else 'DIFFER'}")
    return 0 if all_same else 1


if __name__ == "__main__":
    sys.exit(main())
