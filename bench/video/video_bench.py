#!/usr/bin/env python3
"""Video clips: rowfall-sim --video against the ffmpeg command, in one run.

  bench/video/video_bench.py [--size WxH] [--format mp4|webm] [--runs N] [--cores A,B]
                             [BUILD_DIR] [RECORDING]

1. The same clip two ways, both on the two cores (taskset -c A,B; 0,1 by default: give two
   cores that nothing else runs on): rowfall-sim making it
   (the run, the picture, the conversion and the encoding), and the ffmpeg command encoding the
   same pictures and sound with the same codec settings, the pictures piped into it as raw
   video (rowfall-clip-frames makes them; its time is not counted) and the sound as raw audio.
   The figure is the ratio of their processor times (user and system): at most 1.1. The
   clip's sound is brought to -16 LUFS (a run of its own measures it, and the encoded sound is
   decoded again and measured), which the ffmpeg command is not asked to do.
2. The game's own command line, rowfall --replay RECORDING --video CLIP --video-size=SIZE, on
   two cores: how many times faster than the recording plays (its refreshes at 70.086 Hz), by
   the wall clock (goal: 5 for .mp4, 3 for .webm), and its processor time.

Each is run N times (3 by default) and the median is reported. Defaults: 1440x1080 (the
clip's own), mp4, build/release and docs/recordings/whole_game.sim.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PARSER = argparse.ArgumentParser(description="Video clips against the ffmpeg command.")
PARSER.add_argument("--size", default="1440x1080")
PARSER.add_argument("--format", choices=["mp4", "webm"], default="mp4")
PARSER.add_argument("--runs", type=int, default=3)
PARSER.add_argument("--cores", default="0,1")
PARSER.add_argument("build", nargs="?", default=os.path.join(ROOT, "build", "release"))
PARSER.add_argument("recording", nargs="?",
                    default=os.path.join(ROOT, "docs", "recordings", "whole_game.sim"))
ARGS = PARSER.parse_args()
BUILD, RECORDING, SIZE, RUNS = ARGS.build, ARGS.recording, ARGS.size, ARGS.runs
REFRESH_HZ = 70.086
# The settings each container's clip uses at the default quality (src/video/clip_format.cpp).
COMMON = ["-g", "140", "-vf", "scale=out_color_matrix=bt709:out_range=tv", "-pix_fmt", "yuv420p",
          "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709",
          "-ar", "48000", "-ac", "1"]
FFMPEG_SETTINGS = {
    "mp4": ["-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-c:a", "aac",
            "-aac_coder", "fast", "-b:a", "160k", "-movflags", "+faststart"] + COMMON,
    "webm": ["-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "realtime",
             "-cpu-used", "8", "-row-mt", "1", "-c:a", "libopus", "-b:a", "96k"] + COMMON,
}[ARGS.format]
GOAL = {"mp4": 5, "webm": 3}[ARGS.format]
TWO_CORES = ["taskset", "-c", ARGS.cores]


def timed(command, stdin=None):
    """Runs a command; its wall time and processor time (user and system) in seconds."""
    start = time.monotonic()
    process = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    if stdin is not None:
        stdin.close()
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - start
    error = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    if status != 0:
        sys.exit(f"{command[0]} failed ({status}): {error}")
    return wall, usage.ru_utime + usage.ru_stime


def main():
    sim = os.path.join(BUILD, "tools", "rowfall-sim")
    game = os.path.join(BUILD, "rowfall")
    frames = os.path.join(BUILD, "bench", "rowfall-clip-frames")
    with tempfile.TemporaryDirectory() as work:
        sound = os.path.join(work, "sound.raw")
        # The sound once, and the number of pictures from its length.
        subprocess.run([frames, RECORDING, "raw", sound], check=True, stdout=subprocess.DEVNULL)
        refreshes = None
        ours, theirs, their_speeds, speeds, game_cpu = [], [], [], [], []
        for _ in range(RUNS):
            clip = os.path.join(work, "ours." + ARGS.format)
            _, cpu = timed(TWO_CORES + [sim, RECORDING, "--quiet", "--video", clip,
                                        "--video-size", SIZE])
            ours.append(cpu)

            producer = subprocess.Popen([frames, RECORDING, SIZE, os.path.join(work, "s2.raw")],
                                        stdout=subprocess.PIPE)
            width, height = SIZE.split("x")
            wall, cpu = timed(TWO_CORES + [
                "ffmpeg", "-nostdin", "-v", "error", "-y",
                "-f", "rawvideo", "-pix_fmt", "bgra", "-s", SIZE, "-framerate", "35043/500",
                "-i", "pipe:0", "-f", "s16le", "-ar", "49716", "-ac", "1", "-i", sound,
            ] + FFMPEG_SETTINGS + [os.path.join(work, "theirs." + ARGS.format)],
                stdin=producer.stdout)
            producer.wait()
            theirs.append(cpu)
            their_speeds.append(wall)

            game_clip = os.path.join(work, "game." + ARGS.format)
            wall, cpu = timed(TWO_CORES + [game, "--replay", RECORDING, "--video", game_clip,
                                           "--video-size=" + SIZE])
            if refreshes is None:
                probe = subprocess.run(
                    ["ffprobe", "-v", "error", "-count_packets", "-select_streams", "v",
                     "-show_entries", "stream=nb_read_packets", "-of", "csv=p=0",
                     game_clip], check=True, capture_output=True, text=True)
                refreshes = int(probe.stdout.strip())
            speeds.append(refreshes / REFRESH_HZ / wall)
            game_cpu.append(cpu)
        played = refreshes / REFRESH_HZ
        ratio = statistics.median(ours) / statistics.median(theirs)
        codecs = {"mp4": "H.264 + AAC", "webm": "VP9 + Opus"}[ARGS.format]
        print(f"recording: {os.path.relpath(RECORDING, ROOT)}, {refreshes} refreshes "
              f"({played:.1f} s played), {SIZE} {codecs}, {RUNS} runs, medians; "
              f"load average {os.getloadavg()[0]:.0f} on {os.cpu_count()} cores")
        print(f"rowfall-sim --video:       {statistics.median(ours):7.2f} s of processor time")
        print(f"ffmpeg on the raw frames:  {statistics.median(theirs):7.2f} s of processor time")
        print(f"ratio:                     {ratio:7.2f}  (goal: at most 1.1)")
        print(f"rowfall --replay --video on cores {ARGS.cores}: {statistics.median(speeds):.2f} "
              f"times faster than it plays (goal: at least {GOAL}), "
              f"{statistics.median(game_cpu):.2f} s of processor time")
        print(f"ffmpeg on the raw frames on cores {ARGS.cores} (its frames made on others): "
              f"{played / statistics.median(their_speeds):.2f} times faster than it plays")


if __name__ == "__main__":
    main()
