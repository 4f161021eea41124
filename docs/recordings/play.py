#!/usr/bin/env python3
"""A scripted player for the real window under a virtual X display, which made the recordings
here. It plays `rowfall --record FILE` with xdotool's key events, as a person at the keyboard
would, and sees the game through the recording itself: the file is written as the game goes,
so replaying it with rowfall-sim up to its last pass tells where the cannon, the bombs, the
invaders and the mystery ship are. It steps away from bombs and walks under the nearest invader
(or ahead of the ship, by as far as the ship goes while a shot climbs to it); before each move
it replays the recording on with that move held, to keep only moves that keep the cannon whole,
and it fires only when the same replay, with fire pressed now, shows the shot meeting an invader
or the ship, so no shot is spent on a shield or on the sky.

  docs/recordings/play.py --sim build/release/tools/rowfall-sim --out FILE \\
      [--until-level N --ship] [--games 1] -- build/release/rowfall [OPTIONS]

It ends the program with Escape once a game is over (--games) or once the level is reached
with a ship hit, and needs Xvfb and xdotool (scripts/setup.sh player developer installs them).
"""
import argparse
import os
import re
import subprocess
import sys
import time

STATE = ("cannonX cannonY cannonExploding shotActive fireReady level lives gameOver "
         "invadersLeft ufoActive ufoExploding ufoX ufoDX ufoCount score bombActive bombX bombY "
         "invaderAlive invaderX invaderY cannonW ufoW ufoY bombLimit")


def read_state(sim, recording):
    """The state now, or None before the first pass. The recording is written at the end of
    every pass that changed something, so the passes since its last write held the same keys:
    the state now is that of the pass as many refreshes later as time has gone by."""
    written = os.stat(recording).st_mtime
    with open(recording, encoding="ascii", errors="replace") as f:
        lines = f.read().split("\n")
    script, end = [], None
    for line in lines:
        m = re.match(r"at (.*) stop\s*$", line)
        if m:
            end = m.group(1)
        elif not line.startswith("at ") or not line.rstrip().endswith(" stop"):
            script.append(line)
    if end is None:
        return None
    m = re.match(r"(game \d+ wave \d+ frame )(\d+)$", end)
    ahead = int((time.time() - written) * 70.086) if m else 0
    now = f"{m.group(1)}{int(m.group(2)) + ahead}" if m else end
    prefix = list(script)
    script.append(f"at {end} dump state {STATE}")
    if ahead > 0:
        script.append(f"at {now} dump state {STATE}")
    script.append(f"at {now} stop")
    out = subprocess.run([sim, "-", "--quiet", "--max-refreshes", "2000000"], input="\n".join(script),
                         capture_output=True, text=True, check=False).stdout
    state = {"where": now, "prefix": prefix, "frame": m and int(m.group(2)) + ahead,
             "pass": m and m.group(1)}
    for line in out.split("\n"):
        m = re.search(r" ([A-Za-z]+)(?:\[(\d+)\])?=(-?\d+)$", line)
        if not m:
            continue
        name, index, value = m.group(1), m.group(2), int(m.group(3))
        if index is None:
            state[name] = value
        else:
            state.setdefault(name, {})[int(index)] = value
    return state


class Keys:
    """Held keys through xdotool: Control_L moves left, Alt_L right, Shift_R fires."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)
        self.down = set()

    def set(self, wanted):
        for key in self.down - wanted:
            subprocess.run(["xdotool", "keyup", key], env=self.env, check=False)
        for key in wanted - self.down:
            subprocess.run(["xdotool", "keydown", key], env=self.env, check=False)
        self.down = set(wanted)

    def tap(self, key):
        subprocess.run(["xdotool", "key", key], env=self.env, check=False)


MASKS = {"Control_L": 0x04, "Alt_L": 0x08, "Shift_R": 0x01}
LOOK = 45  # passes looked ahead


def trial(sim, s, mask, names, look):
    """Replays the recording with MASK held from two passes on (about when a key pressed now
    reaches the game) and dumps NAMES LOOK passes later; a running process."""
    start = s["frame"] + 2
    script = s["prefix"] + [f"at {s['pass']}{start} hold {mask}",
                            f"at {s['pass']}{start + look} dump state {names}",
                            f"at {s['pass']}{start + look} stop"]
    run = subprocess.Popen([sim, "-", "--quiet", "--max-refreshes", "2000000"],
                           stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    run.stdin.write("\n".join(script))
    run.stdin.close()
    return run


def values(run):
    out = run.stdout.read()
    run.wait()
    return {m.group(1): int(m.group(2)) for m in re.finditer(r" ([A-Za-z]+)=(-?\d+)$", out, re.M)}


SHOT_LOOK = 56  # passes: a shot reaches the top in at most 51


def safe_moves(sim, s, moves, fire_with=None):
    """The moves (sets of keys) after which the cannon is still whole LOOK passes on: each
    tried by replaying the recording with that move held from now. With FIRE_WITH (a move),
    also whether a shot fired now with that move would score: (safe moves, scores)."""
    if not s.get("pass"):
        return moves, False
    runs = [(keys, trial(sim, s, sum(MASKS[k] for k in keys), "lives cannonExploding", LOOK))
            for keys in moves]
    shot = None
    if fire_with is not None:
        mask = sum(MASKS[k] for k in fire_with) | MASKS["Shift_R"]
        shot = trial(sim, s, mask, "score", SHOT_LOOK)
    safe = []
    for keys, run in runs:
        v = values(run)
        if v.get("lives", -1) >= s["lives"] and v.get("cannonExploding") == 0:
            safe.append(keys)
    scores = shot is not None and values(shot).get("score", -1) > s["score"]
    return safe, scores


LAST = {}


def decide(s):
    """The moving keys to hold for this state (when to fire is the replay's to say)."""
    if s.get("cannonExploding") or s.get("gameOver"):
        return set()
    left, width = s["cannonX"], s["cannonW"]
    centre = left + width / 2
    # Bombs coming down near the cannon: step away from the nearest, to the side with room
    # and fewer bombs.
    bombs = [(s["bombX"][i], s["bombY"][i]) for i, active in s.get("bombActive", {}).items()
             if active and i > 0 and s["bombY"][i] > s["cannonY"] - 140]
    threats = [bx for bx, by in bombs if left - 12 <= bx <= left + width + 12]
    if threats:
        bx = min(threats, key=lambda x: abs(x - centre))
        crowd_left = sum(1 for x, _ in bombs if centre - 50 < x < centre)
        crowd_right = sum(1 for x, _ in bombs if centre < x < centre + 50)
        go_left = bx > centre + 2 or (abs(bx - centre) <= 2 and crowd_left <= crowd_right)
        if go_left and left < 56:
            go_left = False
        elif not go_left and left > 250:
            go_left = True
        return {"Control_L"} if go_left else {"Alt_L"}
    # The ship, led by its motion; else the invader nearest above the cannon.
    if s.get("ufoActive"):
        target = s["ufoX"] + s["ufoW"] / 2 + 26 * s["ufoDX"]
    else:
        # Each invader led by how fast it went since the last look, over the shot's climb.
        best = None
        frame = s.get("frame") or 0
        for i, alive in s.get("invaderAlive", {}).items():
            if alive and i > 0:
                x = s["invaderX"][i] + 5
                seen = LAST.get(i)
                if seen and frame > seen[1]:
                    climb = (s["cannonY"] - s["invaderY"][i]) / 4 + 12
                    x += (s["invaderX"][i] - seen[0]) / (frame - seen[1]) * climb
                LAST[i] = (s["invaderX"][i], frame)
                if best is None or abs(x - centre) < abs(best - centre):
                    best = x
        target = best if best is not None else centre
    keys = set()
    shot_x = left + 7
    # Never walk into a bomb's column on the way.
    low, high = sorted((centre, target))
    blocked = any(low - 14 <= bx <= high + 14 for bx, _ in bombs)
    if shot_x < target - 1 and not blocked:
        keys.add("Alt_L")
    elif shot_x > target + 1 and not blocked:
        keys.add("Control_L")
    return keys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--until-level", type=int, default=0)
    parser.add_argument("--ship", action="store_true")
    parser.add_argument("--games", type=int, default=1)
    parser.add_argument("command", nargs="+")
    a = parser.parse_args()

    display = None
    for n in range(90, 140):
        if not os.path.exists(f"/tmp/.X{n}-lock"):
            display = f":{n}"
            break
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER=os.environ.get("SDL_AUDIODRIVER", "dummy"))
    game = subprocess.Popen(a.command + ["--no-history", "--record", a.out], env=env)
    keys = Keys(display)
    try:
        time.sleep(2)
        subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(game.pid),
                        "windowactivate", "--sync"], env=keys.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        keys.tap("Return")  # starts the first game
        games_over, last_where, ships, seen_over = 0, None, 0, set()
        while game.poll() is None:
            s = read_state(a.sim, a.out)
            if s is None or s["where"] == last_where or "cannonX" not in s:
                time.sleep(0.01)
                continue
            last_where = s["where"]
            if s.get("ufoExploding"):
                ships += 1
            done = a.until_level and s["level"] >= a.until_level and (not a.ship or ships > 0)
            if s.get("gameOver") or done:
                keys.set(set())
                game_no = s["where"].split()[1]
                if s.get("gameOver") and game_no not in seen_over:
                    seen_over.add(game_no)
                    games_over += 1
                elif not done:
                    time.sleep(0.05)
                    continue
                if done or games_over >= a.games:
                    time.sleep(5)  # "GAME OVER" typed, the attract screen back
                    keys.tap("Escape")
                    break
                time.sleep(5)
                keys.tap("Return")
                continue
            wanted = decide(s)
            if not s.get("cannonExploding"):
                move = frozenset(wanted - {"Shift_R"})
                moves = [frozenset(m) for m in (move, {"Control_L"}, {"Alt_L"}, set())]
                ready = not s.get("shotActive") and s.get("fireReady")
                safe, scores = safe_moves(a.sim, s, list(dict.fromkeys(moves)),
                                          move if ready else None)
                if safe and move not in safe:
                    move = safe[0]
                # Fire only when the replay says that a shot fired now meets something.
                wanted = set(move) | ({"Shift_R"} if ready and scores and move in safe else set())
            keys.set(wanted)
        game.wait(timeout=30)
    finally:
        keys.set(set())
        if game.poll() is None:
            game.kill()
        xvfb.kill()
    print(f"{a.out}: the program exited with status {game.returncode}", file=sys.stderr)


if __name__ == "__main__":
    main()
