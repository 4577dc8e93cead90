#!/usr/bin/python3
"""Whole-process comparison: a DXF drawing rendered to a picture by
`vorerar render`, by ezdxf's drawing add-on (`python3 -m ezdxf draw`, through
matplotlib) and by LibreCAD's `dxf2pdf`, each started afresh per run as a
user would, on the sample drawings (or the drawings named). Prints the
median wall time of each and vorerar's time as a part of each peer's; then
how each grows when the drawing is ten times larger (usa.dxf with its
entities ten times over).

Needs the Debian packages python3-ezdxf, python3-matplotlib and librecad
(this script installs nothing; a missing peer is reported and left out), and
a built `vorerar` (default build/tools/vorerar/vorerar).

    bench/dxf_peers.py [--vorerar PATH] [--runs N] [DRAWING.dxf ...]
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
SAMPLES = os.path.join(SOURCE, "tests", "data", "dxf")
# The picture size vorerar draws; ezdxf draws at 100 dots per inch of its
# default figure, LibreCAD a page fitted to the drawing.
SIZE = "1280x800"
PYTHON = "/usr/bin/python3"  # the Debian python that has ezdxf


def has_ezdxf():
    return subprocess.run([PYTHON, "-c", "import ezdxf, matplotlib"],
                          capture_output=True).returncode == 0


def commands(vorerar, drawing, out):
    """(name, argv, output file, environment) of each program."""
    base = os.path.splitext(drawing)[0]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    programs = [("vorerar", [vorerar, "render", drawing, "-o", out + ".png", "--size", SIZE],
                 out + ".png", None)]
    if has_ezdxf():
        programs.append(("ezdxf", [PYTHON, "-m", "ezdxf", "draw", "-o", out + "-ezdxf.png",
                                   "--dpi", "100", drawing], out + "-ezdxf.png", None))
    if shutil.which("librecad"):
        # dxf2pdf writes DRAWING.pdf beside the drawing (a copy in the
        # temporary folder).
        programs.append(("librecad", ["librecad", "dxf2pdf", "-a", drawing], base + ".pdf", env))
    return programs


def limit_memory():
    """Each run gets at most 4 GB of address space: a drawing a program
    cannot finish fails instead of filling the machine."""
    resource.setrlimit(resource.RLIMIT_AS, (4 << 30, 4 << 30))


def timed(argv, output, env, runs):
    """The median wall time of `runs` runs, or None when one fails."""
    times = []
    for _ in range(runs):
        if os.path.exists(output):
            os.remove(output)
        start = time.perf_counter()
        try:
            r = subprocess.run(argv, capture_output=True, env=env, timeout=120,
                               preexec_fn=limit_memory)
        except subprocess.TimeoutExpired:
            return None
        times.append(time.perf_counter() - start)
        if r.returncode != 0 or not os.path.exists(output) or os.path.getsize(output) == 0:
            return None
    return statistics.median(times)


def tenfold(source, target):
    """The drawing with its ENTITIES section's entities ten times over (the
    copies without handles, so that readers give them new ones)."""
    text = open(source, encoding="latin-1").read()
    m = re.search(r"(\n\s*2\r?\nENTITIES\r?\n)(.*?)(\n\s*0\r?\nENDSEC)", text, re.S)
    if m is None:
        return False
    body = m.group(2)
    lines = body.split("\n")
    copy = []
    for i in range(0, len(lines) - 1, 2):
        if lines[i].strip() != "5":
            copy += lines[i:i + 2]
    copies = "\n".join(copy)
    with open(target, "w", encoding="latin-1") as f:
        f.write(text[:m.end(2)] + ("\n" + copies) * 9 + text[m.end(2):])
    return True


def main():
    sys.stdout.reconfigure(line_buffering=True)
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--vorerar", default=os.path.join(SOURCE, "build", "tools", "vorerar", "vorerar"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("drawings", nargs="*")
    a = p.parse_args()
    if not os.access(a.vorerar, os.X_OK):
        sys.exit("no vorerar at %s (build it, or give --vorerar)" % a.vorerar)
    # The hostile drawings are left out: the peers expand them without end.
    drawings = a.drawings or sorted(
        os.path.join(SAMPLES, f) for f in os.listdir(SAMPLES)
        if f.lower().endswith(".dxf") and not f.startswith("hostile_"))
    missing = [n for n, ok in (("ezdxf (python3-ezdxf, python3-matplotlib)", has_ezdxf()),
                               ("LibreCAD (librecad)", shutil.which("librecad"))) if not ok]
    for m in missing:
        print("left out: %s is not installed" % m)
    names = ["vorerar", "ezdxf", "librecad"]
    print("%-30s %9s %9s %9s %9s %11s %14s" % ("drawing", "bytes", "vorerar s", "ezdxf s",
                                              "librecad s", "/ ezdxf", "/ librecad"))
    with tempfile.TemporaryDirectory(prefix="dxf-peers-") as tmp:
        def row(label, path):
            out = os.path.join(tmp, "out")
            t = {}
            for name, argv, output, env in commands(a.vorerar, path, out):
                t[name] = timed(argv, output, env, a.runs)
            cell = lambda v: "failed" if v is None else "%.3f" % v
            ratio = lambda peer: ("-" if t.get(peer) is None or t.get("vorerar") is None
                                  else "%.3f" % (t["vorerar"] / t[peer]))
            print("%-30s %9d %9s %9s %9s %11s %14s" % (
                label, os.path.getsize(path), cell(t.get("vorerar")),
                cell(t.get("ezdxf")) if "ezdxf" in t else "-",
                cell(t.get("librecad")) if "librecad" in t else "-",
                ratio("ezdxf"), ratio("librecad")))
            return t

        for d in drawings:
            copy = os.path.join(tmp, os.path.basename(d))
            shutil.copyfile(d, copy)
            row(os.path.basename(d), copy)
        # Growth: ten times the entities should cost about ten times.
        usa = os.path.join(tmp, "usa.dxf")
        shutil.copyfile(os.path.join(SAMPLES, "usa.dxf"), usa)
        big = os.path.join(tmp, "usa-x10.dxf")
        if tenfold(usa, big):
            print("growth, usa.dxf against its entities ten times over:")
            one = row("usa.dxf", usa)
            ten = row("usa-x10.dxf", big)
            for n in names:
                if one.get(n) and ten.get(n):
                    print("  %-9s x10 entities: %.1f x the time" % (n, ten[n] / one[n]))


if __name__ == "__main__":
    main()
