#!/usr/bin/env python3
"""Generates the benchmark tree: small files of 1 to 16 KiB spread over nested folders, and
a few large files at the top (with --files 0 --folders 0, a tree of large files in one
folder). Deterministic for a given seed."""
import argparse
import os
import random


def main():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("root")
    p.add_argument("--files", type=int, default=20000)
    p.add_argument("--folders", type=int, default=400)
    p.add_argument("--min-kib", type=int, default=1)
    p.add_argument("--max-kib", type=int, default=16)
    p.add_argument("--big", type=int, default=3, help="number of large files")
    p.add_argument("--big-mib", type=int, default=32)
    p.add_argument("--seed", type=int, default=20071123)
    a = p.parse_args()

    rng = random.Random(a.seed)
    # Folders two levels deep: about sqrt(n) top folders with sub-folders below them.
    top = max(1, int(a.folders ** 0.5))
    folders = []
    for i in range(a.folders):
        t = i % top
        folders.append(os.path.join(a.root, f"dir{t:03d}") if i < top
                       else os.path.join(a.root, f"dir{t:03d}", f"sub{i:04d}"))
    os.makedirs(a.root, exist_ok=True)
    for f in folders:
        os.makedirs(f, exist_ok=True)

    block = os.urandom(1 << 20)  # sliced for content: fast and incompressible
    for i in range(a.files):
        size = rng.randint(a.min_kib * 1024, a.max_kib * 1024)
        start = rng.randint(0, len(block) - size)
        path = os.path.join(folders[i % len(folders)], f"file{i:06d}.dat")
        with open(path, "wb") as out:
            out.write(block[start:start + size])
    for i in range(a.big):
        path = os.path.join(a.root, f"large{i}.bin")
        with open(path, "wb") as out:
            for _ in range(a.big_mib):
                out.write(os.urandom(1 << 20))


if __name__ == "__main__":
    main()
