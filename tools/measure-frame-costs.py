#!/usr/bin/env python3
"""Measures what the engine costs a player beside the plainest SDL program that shows
frames the same way (bench/baseline), both run here and now under the same X server:

- start-up to the first frame shown, on the three paths a player meets: SDL's dummy
  driver, GL, and software rendering forced (/fsr); on the sample game;
- processor time and memory while a game waits for a click (a copy of the sample that
  stops at its story's first click wait), on GL and with software forced, and the
  frames shown meanwhile.

The first frame and the frames shown are seen by tools/frame-probe.c, loaded into both
programs; processor time and memory come from /proc. Without a display the script
runs itself under xvfb-run.

    tools/measure-frame-costs.py --engine build/release/engine/velmora \\
        --baseline build/release/bench/velmora_presenting_baseline
"""

import argparse
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICKS = os.sysconf("SC_CLK_TCK")

# The story's setting, made at once, then the story up to its first click wait.
CLICK_WAIT_MAIN = """[lyc id=bg file="image/dusk.png"]
[lyc id=scene.hill file="image/hill.png"]
[lyprop id=scene.hill top=400]
[lyc id=scene.sun file="image/sun.png"]
[lyprop id=scene.sun left=560 top=300 alpha=160]
[trans type=1 time=0]
[call file=story.iet]
"""


def under_display():
    if os.environ.get("DISPLAY") or os.environ.get("VELMORA_MEASURE_NESTED"):
        return
    os.environ["VELMORA_MEASURE_NESTED"] = "1"
    command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable] + sys.argv
    sys.exit(subprocess.call(command))


def build_probe(folder):
    probe = os.path.join(folder, "frame-probe.so")
    subprocess.check_call(["cc", "-O2", "-shared", "-fPIC", "-o", probe,
                           os.path.join(ROOT, "tools", "frame-probe.c"), "-ldl"])
    return probe


def make_games(folder, engine):
    """The sample and its click-wait copy, each with the program beside its files, as a
    player has it (the shipped program takes its own folder for the game's)."""
    sample = os.path.join(folder, "sample")
    shutil.copytree(os.path.join(ROOT, "samples", "demo"), sample)
    click_wait = os.path.join(folder, "clickwait")
    shutil.copytree(sample, click_wait)
    with open(os.path.join(click_wait, "main.iet"), "w", encoding="utf-8") as main:
        main.write(CLICK_WAIT_MAIN)
    for game in (sample, click_wait):
        shutil.copy2(engine, os.path.join(game, "velmora"))
    return sample, click_wait


class Run:
    """One program started with the probe; the probe's record read through a file."""

    def __init__(self, command, cwd, env, probe, exit_at_first_frame=False):
        self.record = tempfile.NamedTemporaryFile(prefix="probe-", delete=False)
        self.record.write(b"\0" * 16)
        self.record.flush()
        environment = dict(os.environ, **env)
        environment["LD_PRELOAD"] = probe
        environment["VELMORA_PROBE_FILE"] = self.record.name
        environment.setdefault("SDL_AUDIODRIVER", "dummy")
        if exit_at_first_frame:
            environment["VELMORA_PROBE_EXIT"] = "1"
        self.started = time.monotonic_ns()
        self.process = subprocess.Popen(command, cwd=cwd, env=environment, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def probe(self):
        with open(self.record.name, "rb") as record:
            return struct.unpack("<QQ", record.read(16))

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS

    def rss_mib(self):
        with open("/proc/%d/status" % self.process.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024.0
        return 0.0

    def finish(self, timeout=30):
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.unlink(self.record.name)


PATHS = {
    # name: (engine arguments, engine environment, baseline mode, baseline environment)
    "dummy": ([], {"SDL_VIDEODRIVER": "dummy"}, "surface", {"SDL_VIDEODRIVER": "dummy"}),
    "gl": ([], {}, "gl", {}),
    "software": (["/fsr"], {}, "surface", {}),
}


def start_up_ms(command, cwd, env, probe):
    run = Run(command, cwd, env, probe, exit_at_first_frame=True)
    run.process.wait(60)
    first, frames = run.probe()
    run.finish()
    return (first - run.started) / 1e6 if frames else float("nan")


def measure_start_up(args, probe, sample):
    rows = []
    for name, (arguments, env, mode, baseline_env) in PATHS.items():
        engine, floor = [], []
        for _ in range(args.runs):
            engine.append(start_up_ms([os.path.join(sample, "velmora")] + arguments, sample, env, probe))
            floor.append(start_up_ms([args.baseline, mode, "60000"], sample, baseline_env, probe))
        rows.append((name, statistics.median(engine), statistics.median(floor)))
    return rows


def idle(command, cwd, env, probe, settle, seconds):
    run = Run(command, cwd, env, probe)
    time.sleep(settle)
    cpu0, frames0 = run.cpu_seconds(), run.probe()[1]
    time.sleep(seconds)
    cpu1, frames1 = run.cpu_seconds(), run.probe()[1]
    rss = run.rss_mib()
    run.finish()
    return 100.0 * (cpu1 - cpu0) / seconds, rss, (frames1 - frames0) / seconds


def measure_idle(args, probe, click_wait):
    rows = []
    for name in ("gl", "software"):
        arguments, env, mode, baseline_env = PATHS[name]
        total = int((args.settle + args.idle_seconds + 5) * 1000)
        engine = idle([os.path.join(click_wait, "velmora")] + arguments, click_wait, env, probe, args.settle,
                      args.idle_seconds)
        floor = idle([args.baseline, mode, str(total)], click_wait, baseline_env, probe, 1.0, args.idle_seconds)
        rows.append((name, engine, floor))
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--engine", required=True)
    parser.add_argument("--baseline", required=True)
    parser.add_argument("--runs", type=int, default=7, help="start-up runs per path (the median counts)")
    parser.add_argument("--settle", type=float, default=6.0, help="seconds until the game waits")
    parser.add_argument("--idle-seconds", type=float, default=5.0)
    args = parser.parse_args()
    args.engine = os.path.abspath(args.engine)
    args.baseline = os.path.abspath(args.baseline)
    under_display()

    folder = tempfile.mkdtemp(prefix="velmora-measure-")
    try:
        probe = build_probe(folder)
        sample, click_wait = make_games(folder, args.engine)
        print("Start-up to the first frame, sample game (median of %d runs)" % args.runs)
        print("%-10s %12s %12s %7s" % ("path", "engine ms", "floor ms", "ratio"))
        for name, engine, floor in measure_start_up(args, probe, sample):
            print("%-10s %12.1f %12.1f %7.2f" % (name, engine, floor, engine / floor))
        print()
        print("Waiting for a click, over %.0f s" % args.idle_seconds)
        print("%-10s %10s %10s %7s %10s %10s %7s %9s %9s" % ("path", "engine %", "floor %", "ratio", "engine MiB",
                                                            "floor MiB", "ratio", "engine/s", "floor/s"))
        for name, (cpu, rss, frames), (floor_cpu, floor_rss, floor_frames) in measure_idle(args, probe, click_wait):
            print("%-10s %10.2f %10.2f %7.2f %10.1f %10.1f %7.2f %9.1f %9.1f" % (
                name, cpu, floor_cpu, cpu / floor_cpu if floor_cpu else float("nan"), rss, floor_rss,
                rss / floor_rss if floor_rss else float("nan"), frames, floor_frames))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
