#!/usr/bin/env python3
"""Kills the game while it saves progress, over and over, and checks the saved records after every kill.

    game_kill.py --game BUILD/streetscribe --scenarios tests/scenarios [--rounds N] [--seed S]

The headless runner plays, in one data folder, the menu's sound switches and then levels 10, 11 and 12 as a
player would, each level from the saved level index: level 10 is won and, in the second before its result
popup, paused and its Go-button setting switched on and off (settings saved while the win's keys wait for
the win's commit); level 12 opens the bonus chests, taps two and continues (a quit while the popup is open
leaves as continue would, with the chests opened so far). Each round starts the game on
what is saved and ends it at a random moment: mostly SIGKILL, aimed half the time at the moments the
reference run wrote its files, and sometimes a normal quit after a random number of frames. After every
round the store must pass SQLite's integrity check, hold only the game's keys with values of their own type,
and hold exactly the progress of a commit the uninterrupted run makes (never a mix, never an older one).
When level 12 is saved won, the folder must hold the uninterrupted run's final progress; then a new cycle
starts in a fresh folder. Prints one line:
    game kills: K, quits: Q, cycles: C, bad stores: B, lost or mixed progress: L
and exits non-zero when B or L is not zero.
"""
import argparse
import json
import os
import random
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

FRAMES = 1200
PREFS = "prefs.sqlite3"
PROGRESS_KEYS = ("current_map_index", "currency_data", "key_storage_data")
# Every key these plays may leave, with the SQLite type the game stores it as.
KEY_TYPES = {
    "current_map_index": "text",
    "currency_data": "text",
    "key_storage_data": "text",
    "star_storage_data": "text",
    "vehicle_owned_data": "text",
    "start_with_go_button": "integer",
    "player_selected": "integer",
    "MusicVolumeKey": "real",
    "SoundEffectsVolumeKey": "real",
}


def win_frame(game, script, level, work):
    """The frame at which the level's winning script wins it, from a run in a fresh data folder."""
    data, report = os.path.join(work, "win_frame"), os.path.join(work, "win_frame.json")
    run(game, data, ["--level", str(level), "--script", script], report=report).wait()
    with open(report) as f:
        results = json.load(f)["results"]
    shutil.rmtree(data, ignore_errors=True)
    if not results or not results[0]["isWin"]:
        sys.exit(f"{script} does not win level index {level}: {results}")
    return results[0]["frame"]


def make_scripts(game, scenarios, work):
    """The plays of a cycle: (name, runner arguments), and the frame for a quit while level 10's win waits
    for its popup. Level 10 gets its pause and setting presses here."""
    script = os.path.join(scenarios, "win_scripts", "level_10.json")
    with open(script) as f:
        level10 = json.load(f)
    # The popup comes a second (60 frames) after the win: pause, switch the setting on and off, resume.
    won = win_frame(game, script, 9, work)
    level10["strokes"] += [
        {"frame": won + 6, "press": "PauseButton"},
        {"frame": won + 12, "press": "GoSettingButton"},
        {"frame": won + 18, "press": "GoSettingButton"},
        {"frame": won + 24, "press": "ResumeButton"},
    ]
    paused = os.path.join(work, "level_10_settings_before_popup.json")
    with open(paused, "w") as f:
        json.dump(level10, f)
    switches = os.path.join(work, "menu_sound_switches.json")
    with open(switches, "w") as f:
        json.dump({"strokes": [{"frame": 10, "press": "SettingsButton"},
                               {"frame": 20, "press": "MusicRow/Button"},
                               {"frame": 30, "press": "SoundRow/Button"},
                               {"frame": 40, "press": "CloseButton"}]}, f)
    return won + 31, {
        "menu": ["--start-scene", "menu", "--script", switches, "--frames", "60"],
        9: ["--level", "9", "--script", paused],
        10: ["--level", "10", "--script", os.path.join(scenarios, "win_scripts", "level_11.json")],
        11: ["--level", "11", "--script", os.path.join(scenarios, "bonus", "level_12_two_chests.json")],
    }


def read_store(data):
    """(problems, rows) of the folder's store: rows maps key -> (type, value)."""
    path = os.path.join(data, PREFS)
    if not os.path.exists(path):
        return [], {}
    problems, rows = [], {}
    try:
        db = sqlite3.connect(path)
        try:
            verdict = [r[0] for r in db.execute("PRAGMA integrity_check")]
            if verdict != ["ok"]:
                problems.append("integrity_check: " + "; ".join(verdict))
            # A game killed while it created the store leaves a file without its table: nothing saved yet.
            tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
            if tables not in ([], ["prefs"]):
                problems.append(f"unexpected tables {tables}")
            if "prefs" in tables:
                for key, kind, value in db.execute("SELECT key, typeof(value), value FROM prefs"):
                    rows[key] = (kind, value)
        finally:
            db.close()
    except sqlite3.Error as e:
        problems.append(f"cannot read {path}: {e}")
    for key, (kind, value) in rows.items():
        if key not in KEY_TYPES:
            problems.append(f"unexpected key {key!r}")
        elif KEY_TYPES[key] != kind:
            problems.append(f"{key} holds a {kind}, not a {KEY_TYPES[key]}")
        elif key == "currency_data":
            try:
                coins = json.loads(value)
                if not (isinstance(coins.get("coin"), int) and isinstance(coins.get("ruby"), int)):
                    raise ValueError("no whole coin and ruby")
            except (ValueError, AttributeError) as e:
                problems.append(f"currency_data {value!r}: {e}")
        elif key in ("current_map_index", "key_storage_data") and not value.isdigit():
            problems.append(f"{key} holds {value!r}, not a count")
        elif key in ("MusicVolumeKey", "SoundEffectsVolumeKey") and value not in (-80.0, 0.0):
            problems.append(f"{key} holds {value}, neither on nor off")
        elif key == "start_with_go_button" and value not in (0, 1):
            problems.append(f"start_with_go_button holds {value}")
    return problems, rows


def progress(rows):
    return tuple(rows.get(k, (None, None))[1] for k in PROGRESS_KEYS)


def run(game, data, args, frames=FRAMES, report=None):
    command = [game, "--headless", "--data-dir", data, "--frames", str(frames)] + args
    if report:
        command += ["--report", report]
    return subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def reference(game, plays, work):
    """The uninterrupted cycle: progress before and after each level, the bonus popup's own commit, and
    for each play the moments (seconds after the start) at which the data folder's files changed."""
    data = os.path.join(work, "reference")
    states, writes, seconds = {}, {}, {}
    for play in ["menu", 9, 10, 11]:
        before = progress(read_store(data)[1])
        report = os.path.join(work, "reference.json")
        start = time.monotonic()
        proc = run(game, data, plays[play], report=report)
        seen, moments = {}, []
        while proc.poll() is None:
            for name in (PREFS, PREFS + "-wal", PREFS + "-journal"):
                try:
                    st = os.stat(os.path.join(data, name))
                    stamp = (st.st_mtime_ns, st.st_size)
                except FileNotFoundError:
                    stamp = None
                if seen.get(name) != stamp:
                    seen[name] = stamp
                    moments.append(time.monotonic() - start)
            time.sleep(0.0005)
        seconds[play] = time.monotonic() - start
        if proc.returncode != 0:
            sys.exit(f"reference run of {play} failed with exit code {proc.returncode}")
        with open(report) as f:
            log = json.load(f)["log"]
        with open(report) as f:
            untapped = [p for p in json.load(f)["presses"] if p["result"] != "tapped"]
        if untapped:
            sys.exit(f"reference run of {play}: presses not tapped: {untapped}")
        noisy = [line["text"] for line in log if line["level"] in ("warning", "error")]
        if noisy:
            sys.exit(f"reference run of {play} logged: {noisy}")
        problems, rows = read_store(data)
        if problems:
            sys.exit(f"reference run of {play}: {problems}")
        after = progress(rows)
        if play != "menu" and after[0] != str(play + 1):
            sys.exit(f"reference run of {play} did not win its level: {after}")
        if play != "menu":
            # The run saves the level it was started on (--level) before anything of the level is won.
            allowed = {before, after, (str(play), before[1], before[2])}
            if play == 11:
                # The bonus popup's commit: the level index and the keys, the coins still to be paid.
                keys_before = int(before[2] or 0)
                allowed.add((after[0], before[1], str(keys_before + 1)))
                # A quit while the popup is open leaves as continue would, with the chests opened so far.
                chests = [int(m.group(1)) for line in log
                          for m in [re.search(r"Bonus chest .* opened: \+(\d+) coins", line["text"])] if m]
                paid = json.loads(after[1])["coin"]
                for opened in range(len(chests)):
                    coins = paid - sum(chests[opened:])
                    allowed.add((after[0], json.dumps({"coin": coins, "ruby": 0}, separators=(",", ":")), after[2]))
            states[play] = allowed
        writes[play] = moments
    return states, writes, seconds, progress(read_store(data)[1])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--scenarios", required=True)
    parser.add_argument("--rounds", type=int, default=200)
    parser.add_argument("--seed", type=int, default=random.randrange(1 << 32))
    options = parser.parse_args()
    os.environ.setdefault("SDL_VIDEODRIVER", "offscreen")
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    rng = random.Random(options.seed)
    work = tempfile.mkdtemp(prefix="game_kill_")
    quit_frame, plays = make_scripts(options.game, options.scenarios, work)
    states, writes, seconds, final = reference(options.game, plays, work)

    # A normal quit in the second between level 10's win and its popup keeps nothing of the win.
    quit_data = os.path.join(work, "quit")
    run(options.game, quit_data, plays[9], frames=quit_frame).wait()
    quit_problems, quit_rows = read_store(quit_data)
    bad = len(quit_problems)
    lost = 0
    if progress(quit_rows)[1:] != (None, None):
        print(f"a quit before level 10's popup saved {progress(quit_rows)}", file=sys.stderr)
        lost += 1

    kills = quits = cycles = 0
    data = None
    for round_ in range(options.rounds):
        if data is None:
            cycles += 1
            data = os.path.join(work, f"cycle_{cycles}")
            play = "menu"
        else:
            index = progress(read_store(data)[1])[0]
            play = {None: 9, "9": 9, "10": 10, "11": 11}.get(index)
        before = progress(read_store(data)[1])
        args = list(plays[play])
        if play != "menu":
            args += ["--pref", "start_with_go_button:int=0"]  # a kill may leave the setting on
        if rng.random() < 0.2:
            quits += 1
            how = "quit"
            frames = rng.randint(1, FRAMES)
            run(options.game, data, args, frames=frames).wait()
        else:
            kills += 1
            if writes[play] and rng.random() < 0.5:
                at = rng.choice(writes[play]) + rng.uniform(-0.004, 0.004)
            else:
                at = rng.uniform(0, seconds[play] * 1.05)
            how = f"kill at {at:.4f} s"
            proc = run(options.game, data, args)
            time.sleep(max(at, 0))
            proc.send_signal(signal.SIGKILL)
            proc.wait()
        problems, rows = read_store(data)
        now = progress(rows)
        if problems:
            bad += 1
            print(f"round {round_} ({play}, {how}): {problems}", file=sys.stderr)
        if play != "menu" and now not in states[play]:
            lost += 1
            print(f"round {round_} ({play}, {how}): progress {now} after {before}, "
                  f"not one of {sorted(states[play], key=str)}", file=sys.stderr)
        if now[0] == "12" or problems:
            if not problems and now != final and now not in states[11]:
                lost += 1
                print(f"round {round_}: cycle ended with {now}, the uninterrupted run with {final}",
                      file=sys.stderr)
            shutil.rmtree(data, ignore_errors=True)
            data = None

    print(f"game kills: {kills}, quits: {quits}, cycles: {cycles}, bad stores: {bad}, "
          f"lost or mixed progress: {lost}")
    if bad or lost:
        print(f"seed {options.seed} (rerun with --seed {options.seed}); files kept in {work}", file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
