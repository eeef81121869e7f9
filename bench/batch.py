#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
"""Times one option-form run over many crosses against classic runs one after
another, and the box filter against bilinear.

    batch.py --cubestrip BIN --cross FILE [--count 8] [--rounds 5] [--cpus 0,1]

The cross is copied COUNT times. Each round runs, interleaved: COUNT classic
runs one after another (`cubestrip FILE`), one option-form run over all the
copies with the default jobs (`cubestrip -q -o DIR/ FILE...`), and at factor 2
one option-form run with `--filter box` and one with `--filter bilinear`. With
--cpus every run is bound to those processors (taskset), as on a machine of
that many. Ratios are medians of the per-round ratios; every option-form strip
must equal its classic one byte for byte. The last line printed is a one-line
summary.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(argv, cpus):
    if cpus:
        argv = ["taskset", "-c", cpus] + argv
    start = time.perf_counter()
    proc = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.perf_counter() - start
    if proc.returncode != 0:
        sys.exit(f"{' '.join(argv)} failed with status {proc.returncode}: {proc.stderr.decode(errors='replace')}")
    return seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--cubestrip", required=True)
    parser.add_argument("--cross", required=True)
    parser.add_argument("--count", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--cpus", default="")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="cubestrip-batch-")
    try:
        ext = os.path.splitext(args.cross)[1]
        crosses = []
        for k in range(args.count):
            name = os.path.join(work, f"sky{k}{ext}")
            shutil.copyfile(args.cross, name)
            crosses.append(name)
        out = os.path.join(work, "out")
        os.mkdir(out)
        program = os.path.abspath(args.cubestrip)

        batch, box = [], []
        for r in range(args.rounds):
            classic = sum(run([program, c], args.cpus) for c in crosses)
            together = run([program, "-q", "-o", out + "/"] + crosses, args.cpus)
            batch.append(together / classic)
            for c in crosses:
                stem = os.path.splitext(os.path.basename(c))[0]
                with open(os.path.join(work, stem + "_strip.png"), "rb") as a, \
                        open(os.path.join(out, stem + "_strip.png"), "rb") as b:
                    if a.read() != b.read():
                        sys.exit(f"{stem}: the option form's strip differs from the classic one")
            one = crosses[:1]
            bilinear = run([program, "-q", "-f", "2", "--filter", "bilinear", "-o", out + "/"] + one, args.cpus)
            boxed = run([program, "-q", "-f", "2", "--filter", "box", "-o", out + "/"] + one, args.cpus)
            box.append(boxed / bilinear)
            print(f"round {r + 1}: {args.count} classic runs {classic:.3f} s, one run {together:.3f} s "
                  f"({together / classic:.3f}); factor 2 bilinear {bilinear:.3f} s, box {boxed:.3f} s "
                  f"({boxed / bilinear:.3f})", flush=True)
        print(f"summary: {args.count} crosses in one run / {args.count} classic runs = "
              f"{statistics.median(batch):.3f}; box / bilinear at factor 2 = {statistics.median(box):.3f}; "
              f"cpus {args.cpus or 'all'}, {args.rounds} rounds, strips byte-identical")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
