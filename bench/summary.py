#!/usr/bin/env python3
"""Prints the table of bench/run from its results file: medians of each pair of programs,
the ratio of each round, the ratio to the floor of the machine, the user times of both sides,
peak memory, the cost per file from 20,000 to 1,000,000 files, and which goals are met."""
import statistics
import sys

KINDS = {"full": "完整備份", "diff": "差異備份（未變更）", "mirror": "同步備份（刪除十分之一）",
         "restore": "完整還原"}
PEERS = {"cp": "cp -a", "rsync": "rsync -a", "rsync_delete": "rsync -a --delete",
         "xargs": "xargs -P8 cp -a", "floor_folder": "8 執行緒 copy_file_range（每資料夾）",
         "floor_file": "8 執行緒 copy_file_range（每檔案）", "floor_stat": "8 執行緒 stat"}
FLOORS = {"full": ("floor_folder", "floor_file"), "restore": ("floor_folder", "floor_file"),
          "diff": ("floor_stat",), "mirror": ()}


def goals(tree, kind, peer, all_cores, two_cores):
    """The goals of a row: (what, limit) pairs; what is "time" (the ratio of the medians) or
    "user" (the ratio of the median user times)."""
    g = []
    if all_cores and tree == "20k":
        g += {("full", "cp"): [("time", 0.35)], ("diff", "rsync"): [("time", 0.35)],
              ("mirror", "rsync_delete"): [("time", 0.40)]}.get((kind, peer), [])
    if all_cores and tree in ("20k", "200k"):
        g += {("full", "floor_folder"): [("time", 1.5)],
              ("diff", "floor_stat"): [("time", 2.0)]}.get((kind, peer), [])
    if two_cores and tree in ("20k", "200k"):
        g += {("full", "cp"): [("time", 0.6)],
              ("diff", "rsync"): [("time", 0.8), ("user", 1.5)]}.get((kind, peer), [])
    if tree == "big" and peer == "floor_file":
        g.append(("time", 1.1))
    return g


def verdict(value, limit):
    return "達成" if value <= limit else "未達成"


def main():
    rows, order, trees, peaks, scale = {}, [], {}, [], {}
    cpus, present = 0, 0
    for line in open(sys.argv[1], encoding="utf-8"):
        line = line.rstrip("\n")
        if line.startswith("pair\t"):
            _, tree, kind, peer, _, ta, tb, ua, ub, sa, sb = line.split("\t")
            key = (tree, kind, peer)
            if key not in rows:
                order.append(key)
            rows.setdefault(key, []).append(tuple(int(x) for x in (ta, tb, ua, ub, sa, sb)))
        elif line.startswith("tree "):
            _, name, text = line.split(" ", 2)
            trees[name] = text
        elif line.startswith("peak "):
            _, n, kib = line.split()
            peaks.append((int(n), int(kib)))
        elif line.startswith("scale "):
            _, n, kind, ms, u, s, kib = line.split()
            scale.setdefault((int(n), kind), []).append((int(ms), int(u), int(s), int(kib)))
        elif line.startswith("cpus "):
            _, c, p = line.split()
            cpus, present = int(c), int(p)
    all_cores = cpus == 0
    two_cores = 0 < cpus <= 2
    print("\nCPU：" + ("全部（%d 個）" % present if all_cores else
                      "taskset -c 0-%d（%d 個）" % (cpus - 1, cpus)))
    med = {}
    for key, pairs in rows.items():
        med[key] = (statistics.median(p[0] for p in pairs), statistics.median(p[1] for p in pairs),
                    statistics.median(p[2] for p in pairs), statistics.median(p[3] for p in pairs),
                    statistics.median(p[2] + p[4] for p in pairs),
                    statistics.median(p[3] + p[5] for p in pairs))
    shown = None
    for key in order:
        tree, kind, peer = key
        if tree != shown:
            shown = tree
            print(f"\n資料：{trees.get(tree, tree)}")
            print("項目 | Quorvane 中位數 | 對照 | 對照中位數 | 比值中位數 | 各輪比值 | 對底線"
                  " | user 時間（Quorvane／對照） | user+sys（Quorvane／對照） | 目標")
        ma, mb, ua, ub, csa, csb = med[key]
        pairs = rows[key]
        ratios = [a / b if b else float("inf") for a, b, *_ in pairs]
        ratio = statistics.median(ratios)  # the rounds ran in turn: each round's own ratio
        floor = next((med[(tree, kind, f)][1] for f in FLOORS[kind] if (tree, kind, f) in med),
                     None)
        to_floor = f"{ma / floor:.2f} ×" if floor else "—"
        user_ratio = ua / ub if ub else float("inf")
        user_text = f"{user_ratio:.2f} ×" if ub else "—"
        marks = []
        for what, limit in goals(tree, kind, peer, all_cores, two_cores):
            value = ratio if what == "time" else user_ratio
            label = "時間" if what == "time" else "user 時間"
            marks.append(f"{label} ≤ {limit:.2f} ×：{verdict(value, limit)}")
        print(f"{KINDS[kind]} | {ma:.0f} ms | {PEERS[peer]} | {mb:.0f} ms | {ratio:.2f} | "
              + " ".join(f"{r:.2f}" for r in ratios)
              + f" | {to_floor} | {ua / 1000:.2f} s／{ub / 1000:.2f} s（{user_text}）"
              + f" | {csa / 1000:.2f} s／{csb / 1000:.2f} s | " + ("；".join(marks) or "—"))

    if peaks:
        print()
    for n, kib in peaks:
        print(f"無視窗完整備份的最大常駐記憶體（{n} 個檔案）：{kib / 1024:.1f} MiB"
              + "（目標 ≤ 64 MiB：" + verdict(kib, 64 * 1024) + "）")
    if len(peaks) >= 2 and peaks[0][1]:
        growth = peaks[1][1] / peaks[0][1] - 1
        print(f"記憶體隨檔案數的增加（{peaks[0][0]} → {peaks[1][0]}）：{growth * 100:+.1f} %"
              + "（目標 ≤ 10 %：" + verdict(growth, 0.10) + "）")

    sizes = sorted({n for n, _ in scale})
    if sizes:
        small, big = sizes[0], sizes[-1]
        print(f"\n每個檔案的成本：1–2 KiB 的檔案，每資料夾 50 個（{small} 與 {big} 個檔案）")
        print("項目 | 檔案數 | 輪數 | 時間中位數 | 每檔案 | user／sys | 最大常駐記憶體 | 目標")
        for kind in ("full", "diff"):
            per_file = {}
            for n in sizes:
                runs = scale.get((n, kind))
                if not runs:
                    continue
                ms = statistics.median(r[0] for r in runs)
                per_file[n] = ms * 1000 / n
                kib = max(r[3] for r in runs)
                mark = "—"
                if n == big and small in per_file and n != small:
                    growth = per_file[n] / per_file[small] - 1
                    mark = (f"每檔案成本變化 {growth * 100:+.1f} %（目標：增加 ≤ 15 %："
                            + verdict(growth, 0.15) + "）；記憶體 ≤ 64 MiB："
                            + verdict(kib, 64 * 1024))
                print(f"{KINDS[kind]} | {n} | {len(runs)} | {ms:.0f} ms | {per_file[n]:.1f} µs | "
                      f"{statistics.median(r[1] for r in runs) / 1000:.2f} s／"
                      f"{statistics.median(r[2] for r in runs) / 1000:.2f} s | "
                      f"{kib / 1024:.1f} MiB | {mark}")


if __name__ == "__main__":
    main()
