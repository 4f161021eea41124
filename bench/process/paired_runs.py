#!/usr/bin/env python3
"""Times a command against a reference command in interleaved pairs (A B A B ...), so that
whatever else the machine does falls on both alike, and prints the medians of each one's wall
and processor time and of the ratio A/B taken pair by pair.

  paired_runs.py RUNS -- COMMAND ... --vs REFERENCE ...
"""
import os
import resource
import statistics
import subprocess
import sys
import time


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    began = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    wall = time.perf_counter() - began
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    args = sys.argv[1:]
    if len(args) < 4 or args[1] != '--' or '--vs' not in args:
        raise SystemExit(__doc__.strip().splitlines()[-1].strip())
    runs = int(args[0])
    at = args.index('--vs')
    command, reference = args[2:at], args[at + 1:]
    pairs = []
    for _ in range(runs):
        pairs.append((timed(command), timed(reference)))
    for label, index in (('wall', 0), ('processor', 1)):
        a = [p[0][index] for p in pairs]
        b = [p[1][index] for p in pairs]
        ratio = [x / y for x, y in zip(a, b) if y > 0]
        print('%-9s  A %8.2f ms  B %8.2f ms  A/B %6.2f (median of %d pairs)' %
              (label, statistics.median(a) * 1e3, statistics.median(b) * 1e3,
               statistics.median(ratio) if ratio else float('nan'), len(pairs)))


if __name__ == '__main__':
    main()
