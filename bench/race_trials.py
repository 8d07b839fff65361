#!/usr/bin/env python3
"""Race trials: while a headless run goes on, another process keeps swapping destination
folders for links to a folder outside the backup (and back). Counts, over many trials, the
files the run created outside (full mode) or deleted outside (mirror mode).

    bench/race_trials.py [TRIALS]      (needs build/quorvane)
"""
import os, shutil, subprocess, sys, tempfile, threading, time

top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
program = os.path.join(top, "build", "quorvane")
trials = int(sys.argv[1]) if len(sys.argv) > 1 else 20

def job_line(name, src, dst, mirror):
    f = ["1", name, "1", "0", src, dst, "1", "*.*", "0", "0", "0", "1", "0", "0", "0", "0",
         "00:00:00", "0", "1" if mirror else "0", "0", "0", "0", "", "0"]
    return ("\t".join(f) + "\t\r\n").encode()

def trial(mirror):
    w = tempfile.mkdtemp(prefix="qv-race-")
    src, dst, out, home = (os.path.join(w, n) for n in ("src", "dst", "outside", "home"))
    for d in range(20):
        os.makedirs(os.path.join(src, "d%02d" % d))
        for f in range(20):
            with open(os.path.join(src, "d%02d" % d, "f%02d" % f), "wb") as fh:
                fh.write(b"x" * 4096)
    os.makedirs(out); os.makedirs(home)
    # The outside folder holds files of the names the backup's extra folders hold.
    for f in range(20):
        open(os.path.join(out, "x%02d" % f), "wb").close()
    before = set(os.listdir(out))
    swapped = ["d%02d" % d for d in range(20)]
    if mirror:  # extra folders the mirror removes, swapped while it removes them
        for d in range(20):
            os.makedirs(os.path.join(dst, "e%02d" % d))
            for f in range(20):
                open(os.path.join(dst, "e%02d" % d, "x%02d" % f), "wb").close()
        swapped += ["e%02d" % d for d in range(20)]
    with open(os.path.join(home, "Backup.rtm"), "wb") as fh:
        fh.write(job_line("race", src + "/", dst + "/", mirror))
    env = dict(os.environ, QUORVANE_HOME=home, XDG_CONFIG_HOME=os.path.join(w, "cfg"),
               XDG_DATA_HOME=os.path.join(w, "data"), LC_ALL="C.UTF-8")
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(k, None)
    stop = False
    def swapper():
        i = 0
        while not stop:
            d = os.path.join(dst, swapped[i % len(swapped)]); i += 1
            try:
                os.rename(d, d + ".real"); os.symlink(out, d)
                time.sleep(0.0005)
                os.unlink(d); os.rename(d + ".real", d)
            except OSError:
                pass
    t = threading.Thread(target=swapper); t.start()
    subprocess.run([program, "race"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stop = True; t.join()
    now = set(os.listdir(out))
    shutil.rmtree(w, ignore_errors=True)
    return len(now - before), len(before - now)

for mirror in (False, True):
    results = [trial(mirror) for _ in range(trials)]
    bad = sum(1 for c, d in results if c or d)
    print("%s: %d of %d trials touched the outside folder; files created there: %d, deleted: %d"
          % ("mirror" if mirror else "full", bad, trials, sum(c for c, _ in results),
             sum(d for _, d in results)))
