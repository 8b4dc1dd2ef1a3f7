#!/usr/bin/env python3
"""Names the functions of a program-counter sample file that game_frame_bench
wrote (ARCADE_BENCH_PROFILE): "map" lines are the process's mappings, "pc"
lines an address and how often it was sampled. Each address is looked up in
the symbol table of the file mapped there (nm; dynamic symbols for shared
libraries without a full table); addresses in anonymous mappings are counted
as generated code (the software renderer's compiled shaders).

    profile.py SAMPLES [--top N] [--by-file]
"""
import argparse
import bisect
import collections
import subprocess


def symbols(path):
    """Sorted (address, name) of the file's functions."""
    out = []
    for flags in (["-C", "--defined-only"], ["-C", "-D", "--defined-only"]):
        try:
            text = subprocess.run(["nm", *flags, path], capture_output=True, text=True, check=False).stdout
        except OSError:
            text = ""
        for line in text.splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in "tTwWiI":
                out.append((int(parts[0], 16), parts[2]))
        if out:
            break
    out.sort()
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("samples")
    ap.add_argument("--top", type=int, default=30)
    ap.add_argument("--by-file", action="store_true")
    args = ap.parse_args()
    maps = []  # (start, end, base, path)
    bases = {}
    pcs = []
    with open(args.samples) as f:
        for line in f:
            if line.startswith("map "):
                fields = line[4:].split()
                start, end = (int(x, 16) for x in fields[0].split("-"))
                offset = int(fields[2], 16)
                path = fields[5] if len(fields) > 5 else ""
                if path and path not in bases:
                    bases[path] = start - offset
                maps.append((start, end, path))
            elif line.startswith("pc "):
                _, pc, n = line.split()
                pcs.append((int(pc, 16), int(n)))
    tables = {}
    by_name = collections.Counter()
    by_file = collections.Counter()
    total = 0
    starts = [m[0] for m in maps]
    for pc, n in pcs:
        total += n
        i = bisect.bisect_right(starts, pc) - 1
        path = maps[i][2] if i >= 0 and pc < maps[i][1] else ""
        if not path.startswith("/"):
            by_name["(generated code or unmapped)"] += n
            by_file["(generated code or unmapped)"] += n
            continue
        by_file[path] += n
        if path not in tables:
            tables[path] = symbols(path)
        table = tables[path]
        rel = pc - bases[path]
        j = bisect.bisect_right(table, (rel, "\uffff")) - 1
        name = table[j][1] if j >= 0 else "?"
        by_name["%s [%s]" % (name, path.rsplit("/", 1)[-1])] += n
    counts = by_file if args.by_file else by_name
    print("%d samples" % total)
    for name, n in counts.most_common(args.top):
        print("%6.2f%% %6d  %s" % (100.0 * n / max(total, 1), n, name))


if __name__ == "__main__":
    main()
