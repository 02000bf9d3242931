#!/usr/bin/env python3
"""Plays the headless game on hostile input, one case per row of CASES, and checks how it copes.

    hostile_inputs.py --game BUILD/streetscribe --source REPO [--only NAME]

Each case prepares its files in a fresh folder (a broken level file, a script with absurd numbers, a
data folder with corrupted saved values, a copy of the assets with pieces missing), runs the game once
and asserts: no signal and no sanitizer report; the exit code the case names (2 for a refused script, 0
for everything the game plays through); a log line (warning or error, or the refusal on standard error)
that matches the case's pattern, naming what was wrong and where; and, where the case says so, what the
game fell back to (the report's outcome, level or saved values). Prints one line per failed case and
exits non-zero when any failed.
"""
import argparse
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

SANITIZER = re.compile(r"ERROR: (Address|Leak|Memory|Thread)Sanitizer|runtime error:|SUMMARY: \w+Sanitizer")
FRAMES = "90"


def level(source, edit=None):
    """The text of level 1, after edit(level) changed its parsed form (edit returns the new form)."""
    with open(os.path.join(source, "assets", "levels", "level_01.tmj")) as f:
        tmj = json.load(f)
    if edit:
        tmj = edit(tmj) or tmj
    return json.dumps(tmj)


def gameplay_objects(tmj):
    return next(l for l in tmj["layers"] if l["name"] == "Gameplay")["objects"]


def set_property(obj, name, value):
    for p in obj.get("properties", []):
        if p["name"] == name:
            p["value"] = value
            return
    obj.setdefault("properties", []).append({"name": name, "type": "string", "value": value})


def nested(depth):
    return '{"layers": ' + "[" * depth + "]" * depth + "}"


def first_target(tmj):
    return next(o for o in gameplay_objects(tmj) if o["type"] == "Target")


def edit_all(*edits):
    def run(tmj):
        for e in edits:
            e(tmj)
    return run


# Level files. Each is written as hostile.tmj beside copies of the level tilesets, then played with
# --level-file; the level's file name must appear in the log line.
LEVEL_CASES = [
    ("level not JSON", lambda s: '{"height": 17, "layers": [', r"hostile\.tmj"),
    ("level empty file", lambda s: "", r"hostile\.tmj"),
    ("level JSON array", lambda s: "[1, 2, 3]", r"hostile\.tmj"),
    ("level deeply nested", lambda s: nested(200000), r"hostile\.tmj"),
    ("level huge tile layer", lambda s: level(s, lambda t: t.update(width=4000, height=4000) or
                                        t["layers"][0].update(width=4000, height=4000,
                                                              data=[1] * 16000000)), r"hostile\.tmj"),
    ("level negative size", lambda s: level(s, lambda t: t.update(width=-10, height=-17)), r"hostile\.tmj"),
    ("level number overflow", lambda s: level(s).replace('"height": 17', '"height": 1e999', 1), r"hostile\.tmj"),
    ("level huge coordinates", lambda s: level(s, lambda t: gameplay_objects(t)[0].update(x=1e300, y=-1e300)),
     r"hostile\.tmj"),
    ("level tile gid out of range", lambda s: level(s, lambda t: t["layers"][0]["data"].__setitem__(0, 4294967295)),
     r"hostile\.tmj"),
    ("level size a string", lambda s: level(s, lambda t: t.update(tilewidth="wide")), r"hostile\.tmj"),
    ("level unknown object class", lambda s: level(s, lambda t: gameplay_objects(t)[0].update(type="Sparkle")),
     r"hostile\.tmj.*Sparkle|Sparkle.*hostile\.tmj"),
    ("level unknown enum value",
     lambda s: level(s, lambda t: set_property(first_target(t), "pointCategory", "ShopZ")),
     r"hostile\.tmj.*ShopZ|ShopZ.*hostile\.tmj"),
    ("level missing tileset", lambda s: level(s, lambda t: t["tilesets"][0].update(source="nowhere.tsj")),
     r"nowhere\.tsj"),
    ("level no gameplay layer",
     lambda s: level(s, lambda t: t.update(layers=[l for l in t["layers"] if l["name"] != "Gameplay"])),
     r"hostile\.tmj"),
]


def stroke_script(strokes):
    return json.dumps({"strokes": strokes})


# Scripts for level 1. (name, text, exit code, pattern): refused scripts exit 2 naming the file.
SCRIPT_CASES = [
    ("script frame beyond range", stroke_script([{"frame": 1e12, "points": [[0, 0]]}]), 2, r"hostile\.json"),
    ("script frame zero", stroke_script([{"frame": 0, "points": [[0, 0]]}]), 2, r"hostile\.json"),
    ("script frame fraction", stroke_script([{"frame": 1.5, "points": [[0, 0]]}]), 2, r"hostile\.json"),
    ("script point overflow", '{"strokes": [{"frame": 3, "points": [[1e999, 0]]}]}', 2, r"hostile\.json"),
    ("script unknown space", stroke_script([{"frame": 3, "space": "galaxy", "points": [[0, 0]]}]), 2,
     r"hostile\.json"),
    ("script negative finger", stroke_script([{"frame": 3, "finger": -4, "points": [[0, 0]]}]), 2,
     r"hostile\.json"),
    ("script not JSON", '{"strokes": [{"frame": 3,', 2, r"hostile\.json"),
    ("script deeply nested", '{"strokes": ' + "[" * 200000 + "]" * 200000 + "}", 2, r"hostile\.json"),
    # Accepted, and played: points far off the screen and a press of a button the level does not have.
    ("script far points", stroke_script([{"frame": 3, "space": "world", "points": [[3e38, -3e38], [-3e38, 3e38]]},
                                         {"frame": 9, "space": "screen", "points": [[1e30, 1e30]]}]), 0, None),
    ("script press of no button", json.dumps({"strokes": [{"frame": 4, "press": "Nowhere/Button"}]}), 0,
     r"Nowhere/Button"),
]

# Saved values set through --pref as a corrupted save leaves them: (name, prefs, scene that reads them,
# pattern naming the entry).
PREF_CASES = [
    ("saved level index not a number", ["current_map_index=level two"], "level", r"current_map_index"),
    ("saved level index out of range", ["current_map_index=99999"], "level", r"current_map_index"),
    ("saved level index negative", ["current_map_index=-3"], "level", r"current_map_index"),
    ("saved coins broken", ['currency_data={"coin": "many"'], "menu", r"currency_data"),
    ("saved coins not whole", ['currency_data={"coin": 2.5, "ruby": 1e400}'], "menu", r"currency_data"),
    ("saved keys not a number", ["key_storage_data=lots"], "menu", r"key_storage_data"),
    ("saved car index out of range", ["player_selected:int=99"], "level", r"player_selected"),
    ("saved setting out of range", ["start_with_go_button:int=-9"], "level", r"start_with_go_button"),
    ("saved volume wrong type", ["SoundEffectsVolumeKey=loud"], "menu", r"SoundEffectsVolumeKey"),
]

# Rows of a store file as a damaged disk or a hand edit leaves them (the game's own layout, values of the
# wrong SQLite type or unknown type names): each key is named in a warning and read as its default.
DAMAGED_ROWS = [
    ("MusicVolumeKey", "float", None),  # a NaN stored by SQLite reads back as null
    ("SoundEffectsVolumeKey", "float", "loud"),
    ("player_selected", "int", 1e308),
    ("current_map_index", "string", b"\x00\xff"),
    ("key_storage_data", "wobble", "3"),
    ("start_with_go_button", "int", 7),
    ("currency_data", "string", '{"coin": 1e400}'),
]


def run_game(game, args, env, cwd):
    proc = subprocess.run([game] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, cwd=cwd,
                          timeout=600)
    return proc.returncode, proc.stderr.decode("utf-8", "replace")


def check(name, code, stderr, report_path, want_code, pattern, problems, extra=None, show=False):
    """Appends to problems what case `name` got wrong; with show, prints the lines that matched."""
    if code < 0:
        problems.append(f"{name}: killed by signal {-code}")
        return
    if SANITIZER.search(stderr):
        problems.append(f"{name}: sanitizer report: {SANITIZER.search(stderr).group(0)}")
    if code != want_code:
        problems.append(f"{name}: exit code {code}, wanted {want_code}; stderr: {stderr[-600:]}")
        return
    lines = [stderr] if want_code == 2 else []
    report = None
    if want_code == 0:
        try:
            with open(report_path) as f:
                report = json.load(f)
        except (OSError, ValueError) as e:
            problems.append(f"{name}: no readable report: {e}")
            return
        lines = [l["text"] for l in report["log"] if l["level"] in ("warning", "error")]
    for p in [pattern] if isinstance(pattern, str) else pattern or []:
        matched = [l for l in lines if re.search(p, l)]
        if not matched:
            problems.append(f"{name}: no log line matches {p!r}; lines: {lines[:6]}")
        elif show:
            print(f"{name}: {matched[0].strip()[:300]}")
    if want_code == 2 and len(stderr.strip().splitlines()) != 1:
        problems.append(f"{name}: a refused script gives one line, got: {stderr[-600:]}")
    if extra and report is not None:
        extra(report, problems)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--only", help="run only the cases whose name contains this")
    parser.add_argument("--show", action="store_true", help="print the log line each case matched")
    options = parser.parse_args()
    source = os.path.abspath(options.source)
    game = os.path.abspath(options.game)
    base_env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy",
                    STREETSCRIBE_ASSETS=os.path.join(source, "assets"))
    work = tempfile.mkdtemp(prefix="hostile_")
    problems = []
    ran = 0

    def wanted(name):
        return not options.only or options.only in name

    def case_dir(name):
        d = os.path.join(work, re.sub(r"\W+", "_", name))
        os.makedirs(d)
        return d

    def play(name, args, want_code=0, pattern=None, env=None, extra=None, data=None, frames=FRAMES):
        nonlocal ran
        d = case_dir(name)
        report = os.path.join(d, "report.json")
        data = data or os.path.join(d, "data")
        code, stderr = run_game(game, ["--headless", "--frames", frames, "--data-dir", data, "--report", report]
                                + args, env or base_env, d)
        check(name, code, stderr, report, want_code, pattern, problems, extra, options.show)
        ran += 1
        return d

    for name, text, pattern in LEVEL_CASES:
        if not wanted(name):
            continue
        d = case_dir(name + " files")
        for tileset in ("town.tsj", "objects.tsj"):
            shutil.copy(os.path.join(source, "assets", "levels", tileset), d)
        path = os.path.join(d, "hostile.tmj")
        with open(path, "w") as f:
            f.write(text(source))
        play(name, ["--level-file", path], 0, pattern)

    for name, text, code, pattern in SCRIPT_CASES:
        if not wanted(name):
            continue
        d = case_dir(name + " files")
        path = os.path.join(d, "hostile.json")
        with open(path, "w") as f:
            f.write(text)
        play(name, ["--level", "0", "--script", path], code, pattern)

    for name, prefs, scene, pattern in PREF_CASES:
        if not wanted(name):
            continue
        args = ["--start-scene", scene]
        for p in prefs:
            args += ["--pref", p]
        play(name, args, 0, pattern)

    if wanted("store with damaged rows"):
        d = case_dir("store with damaged rows files")
        data = os.path.join(d, "data")
        os.makedirs(data)
        db = sqlite3.connect(os.path.join(data, "prefs.sqlite3"))
        db.execute("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)")
        db.executemany("INSERT INTO prefs VALUES (?, ?, ?)", DAMAGED_ROWS)
        db.commit()
        db.close()
        play("store with damaged rows", [], 0, [re.escape(key) for key, _, _ in DAMAGED_ROWS], data=data)

    # A data folder whose store is garbage: moved aside, a fresh store, and the run's saves land in it.
    if wanted("store not a database"):
        d = case_dir("store not a database files")
        os.makedirs(os.path.join(d, "data"))
        with open(os.path.join(d, "data", "prefs.sqlite3"), "wb") as f:
            f.write(b"SQLite format 3\x00" + os.urandom(3000))

        def fresh_store(report, problems):
            names = os.listdir(os.path.join(d, "data"))
            if not any(n.startswith("prefs.sqlite3.corrupt-") for n in names):
                problems.append(f"store not a database: the damaged file was not kept aside: {names}")
        play("store not a database", ["--level", "0"], 0, r"prefs\.sqlite3", extra=fresh_store,
             data=os.path.join(d, "data"))

    # A data folder that cannot be made (a file stands where its parent should be): played in memory.
    if wanted("data folder unusable"):
        d = case_dir("data folder unusable files")
        blocker = os.path.join(d, "blocker")
        with open(blocker, "w") as f:
            f.write("not a folder")
        play("data folder unusable", ["--level", "0"], 0, r"blocker", data=os.path.join(blocker, "data"))

    # Assets with pieces missing: the car sprites, a sound, the level catalogue, a level. The game logs the
    # missing file by name and plays on with a stand-in.
    missing = [
        ("missing car sprite", "sprites/Cars", r"Cars"),
        ("missing sound", "sounds/winSfx.ogg", r"winSfx"),
        ("missing level catalogue", "data/maps.json", r"maps\.json"),
        ("missing level file", "levels/level_01.tmj", r"level_01\.tmj"),
    ]
    for name, gone, pattern in missing:
        if not wanted(name):
            continue
        d = case_dir(name + " files")
        assets = os.path.join(d, "assets")
        shutil.copytree(os.path.join(source, "assets"), assets)
        target = os.path.join(assets, gone)
        if os.path.isdir(target):
            shutil.rmtree(target)
        else:
            os.remove(target)
        env = dict(base_env, STREETSCRIBE_ASSETS=assets)
        win = os.path.join(source, "tests", "scenarios", "win_scripts", "level_01.json")
        play(name, ["--level", "0", "--script", win], 0, pattern, env=env, frames="700")

    shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print(p)
    print(f"hostile inputs: {ran} runs, {len(problems)} problems")
    return 1 if problems or ran == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
