#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The cubestrip authors
# SPDX-License-Identifier: MIT
"""Times cubestrip against the yardstick `bound` on generated crosses.

    compare.py --cubestrip BIN --bound BIN --crosses DIR [--edges 512 1024 2048]
               [--factors 1 2] [--formats bmp png tga] [--rounds 5]
               [--magick BIN] [--vips BIN] [--windows EXE --wine BIN]
               [--djpeg BIN --jpeg-edges 2048 4096]

Each configuration runs bound and cubestrip on the same cross file (bound
reads 24-bit BMP, 8-bit PNG and 32-bit TGA crosses) in interleaved rounds,
A B A B ..., since the machine's speed drifts. The time ratio is the median of
the per-round ratios; the memory ratio compares peak resident sizes. The
strips are compared byte for byte with bound's. The last line printed is a
one-line summary.

With --magick (ImageMagick's convert or magick) and --vips (libvips's
command), those tools do the same cut, turns, shrink and level-5 PNG in the
same rounds, for comparison; their strips, resampled their own way, are not
compared.

With --windows (the Windows program, cubestrip.exe) and --wine, the Windows
program under wine and the Linux program convert the BMP cross of edge
--windows-edge (1024) at factors 1 and 2 in interleaved rounds; the ratio is
the Windows program's time over the Linux program's, and their strips are
compared byte for byte.

With --djpeg (libjpeg-turbo's decoder), cubestrip converts the JPEG cross
cross_E.jpg (quality 90, 4:2:0) of each --jpeg-edges edge at factor 1, in
rounds interleaved with djpeg decoding it (to PPM, which djpeg writes as it
decodes) and cubestrip converting djpeg's decode as a BMP (made once,
untimed: djpeg holds a BMP's rows whole to write them bottom-up); the ratio
is the JPEG run's time over the sum of those two, and the two strips are
compared byte for byte. RSS / cross is the JPEG run's peak
RSS over the cross's RGB bytes.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


# Bytes per pixel of the cross as cubestrip holds it (24-bit BMP, RGB PNG,
# 32-bit TGA), for its peak RSS over the cross's own pixel bytes.
CROSS_BYTES_PER_PIXEL = {"bmp": 3, "png": 3, "tga": 4}

# The TGA reader refuses sides above this, so TGA crosses stop at edge 1024.
TGA_MAX_SIDE = 4096


def run(argv):
    """Runs a command; returns (seconds, peak RSS in MiB)."""
    # Standard error goes to a file, not a pipe: wine's services outlive the
    # program they were started for and would keep a pipe open for ever.
    with tempfile.TemporaryFile() as errors:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=errors)
        _, status, usage = os.wait4(proc.pid, 0)
        seconds = time.perf_counter() - start
        errors.seek(0)
        err = errors.read().decode(errors="replace")
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(argv)} failed with status {code}: {err}")
    return seconds, usage.ru_maxrss / 1024.0


def magick_commands(tool, cross, out, edge, factor):
    """One ImageMagick command that cuts the six faces, turns, joins and
    shrinks them and writes an RGBA PNG at zlib level 5."""
    e = edge
    faces = [(2, 1, "-90"), (0, 1, "90"), (1, 3, None), (1, 1, None), (1, 0, None), (1, 2, "180")]
    argv = [tool, cross]
    for col, row, turn in faces:
        argv += ["(", "-clone", "0", "-crop", f"{e}x{e}+{col * e}+{row * e}", "+repage"]
        argv += ["-rotate", turn] if turn else []
        argv += [")"]
    argv += ["-delete", "0", "+append"]
    if factor > 1:
        argv += ["-scale", f"{6 * e // factor}x{e // factor}!"]
    return [argv + ["-define", "png:compression-level=5", "PNG32:" + out]]


def vips_commands(tool, cross, out, edge, factor):
    """libvips's command line: one call per step, through its own .v files."""
    e = edge
    faces = [(2, 1, "d270"), (0, 1, "d90"), (1, 3, None), (1, 1, None), (1, 0, None), (1, 2, "d180")]
    tmp = os.path.dirname(out)
    commands, parts = [], []
    for i, (col, row, turn) in enumerate(faces):
        cut = os.path.join(tmp, f"vips-face{i}.v")
        commands.append([tool, "extract_area", cross, cut, str(col * e), str(row * e), str(e), str(e)])
        if turn:
            turned = os.path.join(tmp, f"vips-turned{i}.v")
            commands.append([tool, "rot", cut, turned, turn])
            cut = turned
        parts.append(cut)
    strip = os.path.join(tmp, "vips-strip.v")
    commands.append([tool, "arrayjoin", " ".join(parts), strip, "--across", "6"])
    if factor > 1:
        shrunk = os.path.join(tmp, "vips-shrunk.v")
        commands.append([tool, "shrink", strip, shrunk, str(factor), str(factor)])
        strip = shrunk
    return commands + [[tool, "pngsave", strip, out, "--compression", "5"]]


def run_all(commands):
    """Runs commands one after the other; returns (seconds, peak RSS in MiB)
    or None when one of them failed."""
    seconds, peak = 0.0, 0.0
    for argv in commands:
        try:
            t, m = run(argv)
        except SystemExit as failure:
            print(f"  {os.path.basename(argv[0])}: {failure}", file=sys.stderr)
            return None
        seconds += t
        peak = max(peak, m)
    return seconds, peak


def windows_rows(args, work):
    """The Windows program under wine against the Linux program on one BMP
    cross; returns rows (edge, factor, ratio, linux seconds, wine seconds,
    identical)."""
    rows = []
    edge = args.windows_edge
    source = os.path.join(args.crosses, f"cross_{edge}.bmp")
    if not os.path.exists(source):
        print(f"windows: skipped, no {source}", flush=True)
        return rows
    cross = os.path.join(work, "wcross.bmp")
    shutil.copyfile(source, cross)
    strip = os.path.join(work, "wcross_strip.png")
    # wine puts the Unix root on drive Z:.
    windows_cross = "Z:" + cross.replace("/", "\\")
    # Untimed: wine's first run also starts its server and loads its prefix.
    run([args.wine, args.windows, "--version"])
    for factor in (1, 2):
        ratios, t_linux, t_wine = [], [], []
        linux_bytes = wine_bytes = None
        for _ in range(args.rounds):
            tl, _ = run([args.cubestrip, cross, str(factor)])
            linux_bytes = open(strip, "rb").read()
            tw, _ = run([args.wine, args.windows, windows_cross, str(factor)])
            wine_bytes = open(strip, "rb").read()
            ratios.append(tw / tl)
            t_linux.append(tl)
            t_wine.append(tw)
        same = linux_bytes == wine_bytes
        ratio = statistics.median(ratios)
        rows.append((edge, factor, ratio, statistics.median(t_linux), statistics.median(t_wine), same))
        print(f"windows edge {edge:5d} bmp factor {factor}: time x{ratio:.3f} of the Linux program  "
              f"{'identical' if same else 'DIFFERENT'}", flush=True)
    return rows


def jpeg_rows(args, work):
    """cubestrip on a JPEG cross against djpeg's decode plus cubestrip on
    that decode as a BMP; returns rows (edge, ratio, jpeg seconds, djpeg seconds, bmp
    seconds, peak RSS in MiB, RSS / cross, identical)."""
    rows = []
    for edge in args.jpeg_edges:
        source = os.path.join(args.crosses, f"cross_{edge}.jpg")
        if not os.path.exists(source):
            print(f"jpeg edge {edge}: skipped, no {source}", flush=True)
            continue
        cross = os.path.join(work, "jcross.jpg")
        shutil.copyfile(source, cross)
        decoded = os.path.join(work, "jdecoded.bmp")
        ppm = os.path.join(work, "jdecoded.ppm")
        run([args.djpeg, "-bmp", "-outfile", decoded, cross])
        ratios, t_jpeg, t_djpeg, t_bmp, rss = [], [], [], [], []
        for _ in range(args.rounds):
            td, _ = run([args.djpeg, "-outfile", ppm, cross])
            tb, _ = run([args.cubestrip, decoded, "1"])
            tj, mj = run([args.cubestrip, cross, "1"])
            ratios.append(tj / (td + tb))
            t_jpeg.append(tj)
            t_djpeg.append(td)
            t_bmp.append(tb)
            rss.append(mj)
        same = (open(os.path.join(work, "jcross_strip.png"), "rb").read() ==
                open(os.path.join(work, "jdecoded_strip.png"), "rb").read())
        ratio = statistics.median(ratios)
        of_cross = max(rss) / (12 * edge * edge * 3 / 2**20)
        rows.append((edge, ratio, statistics.median(t_jpeg), statistics.median(t_djpeg),
                     statistics.median(t_bmp), max(rss), of_cross, same))
        print(f"jpeg edge {edge:5d} factor 1: time x{ratio:.3f} of djpeg + cubestrip on its BMP  "
              f"RSS x{of_cross:.2f} of the cross  {'identical' if same else 'DIFFERENT'}", flush=True)
    return rows


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cubestrip", required=True)
    ap.add_argument("--bound", required=True)
    ap.add_argument("--crosses", required=True)
    ap.add_argument("--edges", type=int, nargs="+", default=[512, 1024, 2048])
    ap.add_argument("--factors", type=int, nargs="+", default=[1, 2])
    ap.add_argument("--formats", nargs="+", default=["bmp", "png", "tga"])
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--magick", help="ImageMagick's convert or magick, for a row of its own")
    ap.add_argument("--vips", help="libvips's vips command, for a row of its own")
    ap.add_argument("--windows", help="the Windows program, cubestrip.exe, run under --wine")
    ap.add_argument("--wine", default="wine")
    ap.add_argument("--windows-edge", type=int, default=1024)
    ap.add_argument("--djpeg", help="libjpeg-turbo's djpeg, for the JPEG row")
    ap.add_argument("--jpeg-edges", type=int, nargs="+", default=[2048])
    args = ap.parse_args()
    tools = []
    if args.magick:
        tools.append(("ImageMagick", args.magick, magick_commands))
    if args.vips:
        tools.append(("libvips", args.vips, vips_commands))

    work = tempfile.mkdtemp(prefix="cubestrip-bench-")
    rows = []
    tool_rows = []
    win_rows = []
    jpeg = []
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
                    tool_runs = {name: [] for name, _, _ in tools}
                    for _ in range(args.rounds):
                        tb, mb = run([args.bound, "-s", str(factor), cross, theirs])
                        tc, mc = run([args.cubestrip, cross, str(factor)])
                        ratios.append(tc / tb)
                        t_ours.append(tc)
                        t_theirs.append(tb)
                        rss_ours.append(mc)
                        rss_theirs.append(mb)
                        for name, tool, commands in tools:
                            out = os.path.join(work, "tool.png")
                            tool_runs[name].append(run_all(commands(tool, cross, out, edge, factor)))
                    same = open(ours, "rb").read() == open(theirs, "rb").read()
                    ratio = statistics.median(ratios)
                    mem = max(rss_ours) / max(rss_theirs)
                    cross_mib = 12 * edge * edge * CROSS_BYTES_PER_PIXEL[fmt] / 2**20
                    of_cross = max(rss_ours) / cross_mib
                    rows.append((edge, fmt, factor, ratio, mem, statistics.median(t_theirs),
                                 max(rss_ours), max(rss_theirs), of_cross, same))
                    print(f"edge {edge:5d} {fmt} factor {factor}: time x{ratio:.3f}  "
                          f"memory x{mem:.2f}  RSS x{of_cross:.2f} of the cross  "
                          f"{'identical' if same else 'DIFFERENT'}", flush=True)
                    for name, _, _ in tools:
                        runs = tool_runs[name]
                        if any(r is None for r in runs):
                            print(f"    {name}: failed", flush=True)
                            tool_rows.append((edge, fmt, factor, name, None))
                            continue
                        t_ratio = statistics.median(r[0] / b for r, b in zip(runs, t_theirs))
                        m_ratio = max(r[1] for r in runs) / max(rss_theirs)
                        print(f"    {name}: time x{t_ratio:.3f}  memory x{m_ratio:.2f}", flush=True)
                        tool_rows.append((edge, fmt, factor, name,
                                          (t_ratio, m_ratio, statistics.median(r[0] for r in runs),
                                           max(r[1] for r in runs))))
                    key = (fmt, factor)
                    w = worst.get(key, (0.0, 0.0))
                    worst[key] = (max(w[0], ratio), max(w[1], mem))
        if args.windows:
            win_rows = windows_rows(args, work)
        if args.djpeg:
            jpeg = jpeg_rows(args, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    print()
    print("| edge | input | factor | time ratio | memory ratio | bound time | cubestrip RSS | bound RSS | "
          "RSS / cross | strip |")
    print("|---:|---|---:|---:|---:|---:|---:|---:|---:|---|")
    for edge, fmt, factor, ratio, mem, tb, mc, mb, of_cross, same in rows:
        print(f"| {edge} | {fmt} | {factor} | {ratio:.3f} | {mem:.2f} | {tb:.2f} s | {mc:.0f} MiB | "
              f"{mb:.0f} MiB | {of_cross:.2f} | {'identical' if same else 'DIFFERENT'} |")
    if tool_rows:
        print()
        print("| edge | input | factor | program | time ratio | memory ratio | time | peak RSS |")
        print("|---:|---|---:|---|---:|---:|---:|---:|")
        for edge, fmt, factor, name, figures in tool_rows:
            if figures is None:
                print(f"| {edge} | {fmt} | {factor} | {name} | failed | | | |")
                continue
            t_ratio, m_ratio, seconds, rss = figures
            print(f"| {edge} | {fmt} | {factor} | {name} | {t_ratio:.3f} | {m_ratio:.2f} | {seconds:.2f} s | "
                  f"{rss:.0f} MiB |")
    if win_rows:
        print()
        print("| edge | input | factor | program | time ratio (of the Linux program) | Linux time | wine time | strip |")
        print("|---:|---|---:|---|---:|---:|---:|---|")
        for edge, factor, ratio, tl, tw, same in win_rows:
            print(f"| {edge} | bmp | {factor} | cubestrip.exe under wine | {ratio:.3f} | {tl:.2f} s | {tw:.2f} s | "
                  f"{'identical' if same else 'DIFFERENT'} |")
    if jpeg:
        print()
        print("| edge | input | factor | time ratio (of djpeg + cubestrip on its BMP) | JPEG time | djpeg time | "
              "BMP time | cubestrip RSS | RSS / cross | strip |")
        print("|---:|---|---:|---:|---:|---:|---:|---:|---:|---|")
        for edge, ratio, tj, td, tb, mj, of_cross, same in jpeg:
            print(f"| {edge} | jpeg | 1 | {ratio:.3f} | {tj:.2f} s | {td:.2f} s | {tb:.2f} s | {mj:.0f} MiB | "
                  f"{of_cross:.2f} | {'identical' if same else 'DIFFERENT'} |")
    print()
    all_same = all(r[-1] for r in rows) and all(r[-1] for r in win_rows) and all(r[-1] for r in jpeg)
    summary = "; ".join(f"{fmt} f{factor} time x{t:.3f} mem x{m:.2f}"
                        for (fmt, factor), (t, m) in sorted(worst.items()))
    print(f"worst over edges: {summary}; strips {'all identical' if all_same else 'DIFFER'}")
    return 0 if all_same else 1


if __name__ == "__main__":
    sys.exit(main())
