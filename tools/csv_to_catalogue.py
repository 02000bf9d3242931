#!/usr/bin/env python3
"""Makes the vehicle and obstacle catalogues (assets/data/collection/*.json) from their authoring tables
(assets/data/csv/*.csv).

Each table has a header row naming the catalogue's fields; enumerations are written by name (Coin, Ruby,
Free; Common, Ambulance, Police; Human, Animal) and stored in the JSON as their integer values. A row
with a missing or mistyped value is reported with its file and line and left out, as the game itself
would; the exit status is then 1.

Usage: tools/csv_to_catalogue.py [--check] [data-dir]   (default: the repository's assets/data/)
  --check   writes nothing; exit status 1 when a catalogue differs from what its table makes.
Standard library only; the output is deterministic.
"""
import csv
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
INT32_MIN, INT32_MAX = -(2**31), 2**31 - 1
MAX_SPEED = 1e4


def whole(minimum=INT32_MIN):
    def read(text):
        value = int(text)
        if not minimum <= value <= INT32_MAX:
            raise ValueError(f"{value} is outside {minimum} to {INT32_MAX}")
        return value
    return read


def speed(text):
    value = float(text)
    if not math.isfinite(value) or not 0 < value <= MAX_SPEED:
        raise ValueError(f"{text} is outside 0 to {MAX_SPEED:g}")
    return value


def words(text):
    if not text:
        raise ValueError("is empty")
    return text


def enumeration(*names):
    def read(text):
        if text not in names:
            raise ValueError(f"'{text}' is not one of {', '.join(names)}")
        return names.index(text)
    return read


# Each catalogue: its file base name, the JSON list, and its columns in field order with their readers.
CATALOGUES = [
    ("vehicle_player_collection", "vehicles", [
        ("id", whole()), ("vehicleName", words), ("vehicleSprite", words),
        ("currencyType", enumeration("Coin", "Ruby", "Free")), ("costPrice", whole(0)),
        ("healthPoint", whole(1)), ("storage", whole(0)), ("speedMove", speed)]),
    ("vehicle_obstacle_collection", "vehicleObstacles", [
        ("id", whole()), ("vehicleName", words), ("vehicleSprite", words), ("healthPoint", whole(1)),
        ("vehicleType", enumeration("Common", "Ambulance", "Police"))]),
    ("cross_obstacle_collection", "crossObstacles", [
        ("id", whole()), ("crossName", words), ("crossSprite", words),
        ("crossType", enumeration("Human", "Animal"))]),
]


def convert(csv_path, list_key, columns, problems):
    rows = []
    with open(csv_path, newline="", encoding="utf-8") as f:
        reader = csv.DictReader(f)
        missing = [name for name, _ in columns if name not in (reader.fieldnames or [])]
        if missing:
            problems.append(f"{csv_path}:1: the header lacks {', '.join(missing)}")
            return {list_key: []}
        for row in reader:
            entry = {}
            try:
                for name, read in columns:
                    text = (row.get(name) or "").strip()
                    try:
                        entry[name] = read(text)
                    except ValueError as e:
                        raise ValueError(f"\"{name}\": {e}") from None
            except ValueError as e:
                problems.append(f"{csv_path}:{reader.line_num}: {e}; left out")
                continue
            rows.append(entry)
    return {list_key: rows}


def dump(catalogue, list_key):
    lines = [json.dumps(row, ensure_ascii=False) for row in catalogue[list_key]]
    body = ",\n    ".join(lines)
    return "{\n  \"" + list_key + "\": [\n    " + body + "\n  ]\n}\n" if lines else "{\"" + list_key + "\": []}\n"


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    data = args[0] if args else os.path.join(ROOT, "assets", "data")
    problems, stale = [], []
    for base, list_key, columns in CATALOGUES:
        csv_path = os.path.join(data, "csv", base + ".csv")
        json_path = os.path.join(data, "collection", base + ".json")
        text = dump(convert(csv_path, list_key, columns, problems), list_key)
        if check:
            try:
                with open(json_path, encoding="utf-8") as f:
                    if f.read() != text:
                        stale.append(json_path)
            except OSError:
                stale.append(json_path)
        else:
            os.makedirs(os.path.dirname(json_path), exist_ok=True)
            with open(json_path, "w", encoding="utf-8") as f:
                f.write(text)
    for p in problems:
        print(p, file=sys.stderr)
    for s in stale:
        print(f"{s}: differs from its table; run tools/csv_to_catalogue.py", file=sys.stderr)
    return 1 if problems or stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
