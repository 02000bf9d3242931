#!/usr/bin/env python3
"""Writes levels 21 to 40 (assets/levels/level_21.tmj ... level_40.tmj) from the compact designs below.

Each design is a small town on the 10 x 17 portrait map: two-lane roads (vertical pairs of columns,
horizontal pairs of rows), houses and trees between them, and the gameplay objects in tile units
(x right from the left edge, y down from the top edge, as Tiled counts them). The .tmj files are the
source of truth once written; this script records how they were first laid out, and running it again
overwrites them. Check every level afterwards:

    build/release/streetscribe --check-levels assets/levels/level_2*.tmj
    tools/solve --all

Usage: tools/level_designs.py [assets-dir]. Standard library only; the output is deterministic.
"""
import json
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets")
TILE = 64
W, H = 10, 17

# Ground tiles (assets/sprites/Tiles/tileset.md) and object pictures (objects.tsj, first gid 41).
GRASS, GRASS2, SIDEWALK = 0, 1, 2
EDGE_N, EDGE_S, EDGE_E, EDGE_W = 6, 7, 8, 9
INNER = {("n", "e"): 14, ("n", "w"): 15, ("s", "e"): 16, ("s", "w"): 17}
CROSS_V, CROSS_H = 19, 20
WATER = 21
OBJ = 41
PICTURES = {"barrier": 0, "broken_car": 1, "bush": 2, "cone": 3, "house_1": 5, "house_2": 6,
            "house_3": 7, "house_4": 8, "tree_1": 11, "tree_2": 12, "coin": 13, "key": 14, "star": 15,
            "light": 16}
SIZES = {"barrier": (96, 32), "broken_car": (64, 112), "bush": (48, 48), "cone": (40, 40),
         "house_1": (128, 128), "house_2": (128, 128), "house_3": (128, 128), "house_4": (128, 128),
         "tree_1": (64, 64), "tree_2": (64, 64), "coin": (48, 48), "key": (48, 48), "star": (64, 64),
         "light": (48, 96)}
CATEGORY = {"green": "ShopA", "blue": "ShopB", "violet": "ShopC"}


def prop(name, ptype, value, propertytype=None):
    p = {"name": name, "type": ptype, "value": value}
    if propertytype:
        p["propertytype"] = propertytype
    return p


class Level:
    def __init__(self, number, title, solution, seed):
        self.number, self.title, self.solution = number, title, solution
        self.rng = random.Random(seed)
        self.vroads = []  # (west column, first row, last row)
        self.hroads = []  # (north row, first column, last column)
        self.crosswalks = []  # (column, row, tile)
        self.ponds = []  # (column, row, width, height) in tiles
        self.decor = []
        self.gameplay = []
        self.next_id = 1

    def _id(self):
        i = self.next_id
        self.next_id += 1
        return i

    # Ground
    def vroad(self, col, r0=0, r1=H - 1):
        self.vroads.append((col, r0, r1))

    def hroad(self, row, c0=0, c1=W - 1):
        self.hroads.append((row, c0, c1))

    def crosswalk(self, col, row, vertical):
        self.crosswalks.append((col, row, CROSS_V if vertical else CROSS_H))

    def pond(self, col, row, w, h):
        """Water tiles over w x h tiles, traced by a Water polygon kept just inside the banks."""
        self.ponds.append((col, row, w, h))
        inset = 0.15
        x0, y0, x1, y1 = col + inset, row + inset, col + w - inset, row + h - inset
        self.gameplay.append({"id": self._id(), "name": "Pond", "type": "Water", "rotation": 0, "visible": True,
                              "x": x0 * TILE, "y": y0 * TILE, "width": 0, "height": 0,
                              "polygon": [{"x": 0, "y": 0}, {"x": (x1 - x0) * TILE, "y": 0},
                                          {"x": (x1 - x0) * TILE, "y": (y1 - y0) * TILE},
                                          {"x": 0, "y": (y1 - y0) * TILE}]})

    def ground(self):
        cells = []
        for r in range(H):
            for c in range(W):
                v = next((("w" if c == col else "e") for col, r0, r1 in self.vroads
                          if col <= c <= col + 1 and r0 <= r <= r1), None)
                h = next((("n" if r == row else "s") for row, c0, c1 in self.hroads
                          if row <= r <= row + 1 and c0 <= c <= c1), None)
                if v and h:
                    t = INNER[(h, v)]
                elif v:
                    t = EDGE_W if v == "w" else EDGE_E
                elif h:
                    t = EDGE_N if h == "n" else EDGE_S
                else:
                    t = GRASS2 if self.rng.random() < 0.12 else GRASS
                cells.append(t)
        for col, row, tile in self.crosswalks:
            cells[row * W + col] = tile
        for col, row, w, h in self.ponds:
            for r in range(row, row + h):
                for c in range(col, col + w):
                    n, s, wst, e = r == row, r == row + h - 1, c == col, c == col + w - 1
                    t = WATER
                    if n and e: t = 29
                    elif n and wst: t = 30
                    elif s and e: t = 31
                    elif s and wst: t = 32
                    elif n: t = 23
                    elif s: t = 24
                    elif e: t = 25
                    elif wst: t = 26
                    cells[r * W + c] = t
        return [t + 1 for t in cells]

    # Pictures
    def picture(self, kind, x, y, cls="", name="", props=None, layer=None):
        """A picture whose bottom-left corner stands at (x, y) tiles."""
        w, h = SIZES[kind]
        o = {"id": self._id(), "name": name, "type": cls, "rotation": 0, "visible": True,
             "gid": OBJ + PICTURES[kind], "x": round(x * TILE, 2), "y": round(y * TILE, 2), "width": w, "height": h}
        if props:
            o["properties"] = props
        (self.decor if layer == "decor" else self.gameplay).append(o)
        return o["id"]

    def house(self, x, y, kind=None):
        self.picture(kind or self.rng.choice(["house_1", "house_2", "house_3", "house_4"]), x, y + 2, layer="decor")

    def tree(self, x, y, kind=None):
        self.picture(kind or self.rng.choice(["tree_1", "tree_2", "bush"]), x, y + 1, layer="decor")

    # Gameplay
    def car(self, colour, x, y, receive=True, facing="Up"):
        self.gameplay.append({"id": self._id(), "name": "Start" + colour.title(), "type": "PlayerPoint", "rotation": 0,
                              "visible": True, "x": x * TILE, "y": y * TILE, "width": 0, "height": 0, "point": True,
                              "properties": [prop("pointCategory", "string", CATEGORY[colour], "PointCategory"),
                                             prop("rotatePlayer", "string", facing, "RotatePlayer"),
                                             prop("isReceive", "bool", receive)]})

    def _area(self, cls, name, colour, x, y, w=2, h=2):
        self.gameplay.append({"id": self._id(), "name": name, "type": cls, "rotation": 0, "visible": True,
                              "x": x * TILE, "y": y * TILE, "width": w * TILE, "height": h * TILE,
                              "properties": [prop("pointCategory", "string", CATEGORY[colour], "PointCategory")]})

    def target(self, colour, x, y):
        self._area("Target", "Target" + colour.title(), colour, x, y)

    def shop(self, colour, x, y):
        self._area("Shop", "Kiosk" + colour.title(), colour, x, y, 1.6, 1.6)

    def star(self, x, y, order):
        """A star centred on (x, y) tiles."""
        self.picture("star", x - 0.5, y + 0.5, name=f"Star_{order}", props=[prop("order", "int", order)])

    def coin(self, x, y):
        self.picture("coin", x - 0.375, y + 0.375)

    def key(self, x, y):
        self.picture("key", x - 0.375, y + 0.375)

    def obstacle(self, kind, x, y):
        """A cone, barrier or broken car centred on (x, y) tiles."""
        w, h = SIZES[kind]
        self.picture(kind, x - w / TILE / 2, y + h / TILE / 2, name=kind.title().replace("_", ""))

    def _route(self, cls, name, points, props):
        x0, y0 = points[0]
        self.gameplay.append({"id": self._id(), "name": name, "type": cls, "rotation": 0, "visible": True,
                              "x": x0 * TILE, "y": y0 * TILE, "width": 0, "height": 0,
                              "polyline": [{"x": round((x - x0) * TILE, 2), "y": round((y - y0) * TILE, 2)}
                                           for x, y in points],
                              "properties": props})
        return self.gameplay[-1]["id"]

    def bot(self, template, points, speed, delay=1, name=None):
        return self._route("BotRoute", name or template.title().replace("_", ""), points,
                           [prop("template", "string", template), prop("moveSpeed", "float", speed),
                            prop("timeDelayStart", "int", delay)])

    def light(self, x, y, delay=3.0, name="Light"):
        """A traffic light whose picture stands with its foot at (x, y) tiles."""
        return self.picture("light", x - 0.375, y, cls="TrafficLight", name=name,
                            props=[prop("stateChangeDelay", "float", delay)])

    def stop_bar(self, light, x, y, w, h, direction):
        self.gameplay.append({"id": self._id(), "name": "StopBar", "type": "StopBar", "rotation": 0, "visible": True,
                              "x": x * TILE, "y": y * TILE, "width": w * TILE, "height": h * TILE,
                              "properties": [prop("light", "object", light),
                                             prop("stopBarDirection", "string", direction, "StopBarDirection")]})

    def police(self, points, direction, speed=2.6):
        self._route("PoliceRoute", "Police" + direction[7:], points,
                    [prop("stopBarDirection", "string", direction, "StopBarDirection"),
                     prop("moveSpeed", "float", speed)])

    def crossing(self, light, points, template="person_1"):
        self._route("Crossing", "Crossing", points,
                    [prop("light", "object", light), prop("template", "string", template)])

    def write(self):
        data = {"compressionlevel": -1, "height": H, "infinite": False,
                "layers": [
                    {"data": self.ground(), "height": H, "id": 1, "name": "Ground", "opacity": 1,
                     "type": "tilelayer", "visible": True, "width": W, "x": 0, "y": 0},
                    {"draworder": "topdown", "id": 2, "name": "Decor", "objects": self.decor, "opacity": 1,
                     "type": "objectgroup", "visible": True, "x": 0, "y": 0},
                    {"draworder": "topdown", "id": 3, "name": "Gameplay", "objects": self.gameplay, "opacity": 1,
                     "type": "objectgroup", "visible": True, "x": 0, "y": 0}],
                "nextlayerid": 4, "nextobjectid": self.next_id, "orientation": "orthogonal",
                "properties": [prop("solution", "string", self.solution), prop("title", "string", self.title)],
                "renderorder": "right-down", "tiledversion": "1.10.2", "tileheight": TILE,
                "tilesets": [{"firstgid": 1, "source": "town.tsj"}, {"firstgid": OBJ, "source": "objects.tsj"}],
                "tilewidth": TILE, "type": "map", "version": "1.10", "width": W}
        path = os.path.join(ASSETS, "levels", f"level_{self.number:02d}.tmj")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(data, f, indent=1)
            f.write("\n")
        return os.path.basename(path)


VERT, HORIZ = "stopBarVerticle", "stopBarHorizontal"


def town(number, title, solution, seed, ponds=((3, 10, 4, 2), (3, 5, 4, 2))):
    """The common town: roads up both sides (columns 1-2 and 7-8), a main street across the middle (rows
    8-9), side streets at rows 3-4 and 12-13 between the two roads, houses and trees on the blocks, and
    ponds on the blocks between the roads, so that no straight stroke crosses the town."""
    L = Level(number, title, solution, seed)
    L.vroad(1)
    L.vroad(7)
    L.hroad(8)
    L.hroad(3, 1, 8)
    L.hroad(12, 1, 8)
    for pond in ponds:
        L.pond(*pond)
    pond_cells = {(c, r) for pc, pr, pw, ph in ponds for c in range(pc, pc + pw) for r in range(pr, pr + ph)}
    for x, y in [(3, 0), (5, 0), (3, 14), (5, 14), (3, 5), (5, 5), (3, 10), (5, 10)]:
        if not any((c, r) in pond_cells for c in (x, x + 1) for r in (y, y + 1)):
            L.house(x, y)
    for x, y in [(0, 1), (9, 2), (0, 6), (9, 6), (0, 11), (9, 11), (0, 15), (9, 15)]:
        L.tree(x, y)
    return L


def level_21(n):
    L = town(n, "Swap Sides", "The green car starts on the left and parks top right; the blue car the other "
             "way round. Straight strokes meet in the ponds. Take each car up its own road and across the "
             "main street one after the other: green across first, blue a little later.", 21)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.target("green", 7, 0.5)
    L.target("blue", 1, 0.5)
    L.star(2, 6, 0)
    L.star(8, 6, 1)
    L.star(5, 8.5, 2)
    L.coin(5, 12.5)
    return L


# Building blocks of the designs.
def barrier(L, road_col, y):
    """Closes a two-lane vertical road at row y: a barrier across one lane, a cone on the other."""
    L.obstacle("barrier", road_col + 0.75, y)
    L.obstacle("cone", road_col + 1.6, y)


def street_traffic(L, row, speed, delay, template="bot_car_1", eastward=True):
    """A bot driving the length of a street lane, from off the map on one side to off it on the other."""
    y = row + (1.5 if eastward else 0.5)
    points = [(-0.8, y), (W + 0.8, y)] if eastward else [(W + 0.8, y), (-0.8, y)]
    L.bot(template, points, speed, delay)


def road_traffic(L, col, speed, delay, template="bot_car_2", upward=True):
    """A bot driving the length of a vertical road's lane."""
    x = col + (1.5 if upward else 0.5)
    points = [(x, H + 0.8), (x, -0.8)] if upward else [(x, -0.8), (x, H + 0.8)]
    L.bot(template, points, speed, delay)


def light_on_road(L, col, row, delay=3.0, police_from_top=True, police=True):
    """A light over a vertical road just below a street: a stop bar across the road's lanes at row `row`,
    and (one per level) the police waiting at the map's top or bottom edge on that road."""
    light = L.light(col - 0.1, row + 0.2, delay)
    L.stop_bar(light, col, row, 2, 0.35, VERT)
    x = col + 0.5
    if police:
        L.police([(x, -0.6), (x, 2.0)] if police_from_top else [(x, H + 0.6), (x, H - 2.0)], VERT)
    return light


def light_on_street(L, row, col, delay=3.0):
    """A light beside a street: a stop bar across the street's lanes at column `col`, police at the left."""
    light = L.light(col + 0.2, row - 0.1, delay)
    L.stop_bar(light, col, row, 0.35, 2, HORIZ)
    L.police([(-0.6, row + 0.5), (2.0, row + 0.5)], HORIZ)
    return light


def crossing(L, light, col, row, template="person_1"):
    """A zebra over a vertical road at `row`, walked from its west kerb to its east kerb while the light
    is red."""
    L.crosswalk(col, row, True)
    L.crosswalk(col + 1, row, True)
    L.crossing(light, [(col - 0.3, row + 0.5), (col + 2.3, row + 0.5)], template)


def level_22(n):
    L = town(n, "Road Closed", "The left road is closed above the car. Drive up to the main street, cross "
             "to the right road while the street is clear, and come back along the top street.", 22)
    L.car("green", 2, 15.5)
    L.target("green", 1, 0.5)
    barrier(L, 1, 6.3)
    street_traffic(L, 8, 1.6, 1)
    L.star(8, 6, 0)
    L.star(5, 3.5, 1)
    L.star(8, 11, 2)
    L.coin(8, 13)
    return L


def level_23(n):
    L = town(n, "Stop Line", "A light guards the right road above the main street. A stroke straight "
             "up the right road runs the red and the police come after the car. Time the car: go round by "
             "the lower street first, so it reaches the stop line on green.", 23)
    L.car("blue", 8, 15.5)
    L.target("blue", 7, 0.5)
    barrier(L, 1, 5.5)
    light_on_road(L, 7, 7.4, 3.0)
    L.obstacle("broken_car", 8.5, 4.6)
    L.star(2, 12.5, 0)
    L.star(8, 3.5, 1)
    L.star(5, 12.5, 2)
    L.coin(2, 10)
    return L


def level_24(n):
    L = town(n, "Zebra", "People cross the left road on red. Pass the zebra while the light is green, or "
             "take the long way round by the right road.", 24, ponds=((3, 10, 4, 2), (3, 5, 4, 2)))
    L.car("green", 2, 15.5)
    L.target("green", 7, 0.5)
    light = light_on_road(L, 1, 7.3, 2.5)
    crossing(L, light, 1, 6, "person_2")
    street_traffic(L, 12, 1.4, 1, "bot_bike", eastward=True)
    L.obstacle("broken_car", 8.4, 5.5)
    L.star(2, 10.5, 0)
    L.star(8, 12.5, 1)
    L.star(5, 8.5, 2)
    L.key(5, 3.5)
    return L


def level_25(n):
    L = town(n, "Parcel Pick-up", "The violet car must fetch its parcel from the kiosk on the right before "
             "it parks top left. Go over by the lower street, then up the right road and across the top.", 25)
    L.car("violet", 2, 15.5, receive=False)
    L.target("violet", 1, 0.5)
    L.shop("violet", 8.2, 10.2)
    barrier(L, 1, 6.3)
    street_traffic(L, 8, 1.7, 2, "bot_car_2", eastward=False)
    L.star(5, 12.5, 0)
    L.star(8, 6, 1)
    L.star(5, 3.5, 2)
    L.coin(8, 2)
    return L


def level_26(n):
    L = town(n, "Two at the Crossroads", "Both cars must cross the main street at the same junction. Send the "
             "one with the shorter way first and give the other a longer line, so they pass one after the "
             "other.", 26)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.target("green", 1, 0.5)
    L.target("blue", 7, 0.5)
    barrier(L, 7, 6.3)
    barrier(L, 1, 11.0)
    street_traffic(L, 8, 1.5, 2)
    L.star(2, 6, 0)
    L.star(5, 3.5, 1)
    L.star(5, 12.5, 2)
    L.coin(2, 3.5)
    return L


def level_27(n):
    L = town(n, "Police on Watch", "The right road has a light, and the police wait at the top. The left road "
             "is open but a bike rides the main street. Take the left road, let the bike pass, and cross "
             "over at the top.", 27)
    L.car("blue", 8, 15.5)
    L.target("blue", 7, 0.5)
    light_on_road(L, 7, 10.3, 3.0)
    L.obstacle("broken_car", 8.4, 6.5)
    street_traffic(L, 8, 1.3, 1, "bot_bike", eastward=True)
    street_traffic(L, 12, 1.2, 3, "bot_car_1", eastward=False)
    L.star(2, 8.5, 0)
    L.star(5, 3.5, 1)
    L.star(2, 3.5, 2)
    L.key(2, 12.5)
    return L


def level_28(n):
    L = town(n, "Fetch Past the Light", "The green parcel waits at the top of the left road, past a light, and "
             "the way across the top is blocked. Fetch the parcel on green, come back down past the same light on "
             "green again, cross on the main street and drive up the right road.", 28,
             ponds=((3, 10, 4, 2), (3, 5, 4, 2)))
    L.car("green", 2, 15.5, receive=False)
    L.target("green", 7, 0.2)
    L.shop("green", 1.2, 0.4)
    light_on_road(L, 1, 7.3, 3.0)
    L.obstacle("barrier", 4, 1.2)
    L.obstacle("barrier", 5.6, 1.2)
    L.obstacle("broken_car", 5, 3.3)
    L.obstacle("cone", 5, 4.6)
    L.star(2, 11, 0)
    L.star(8, 6, 1)
    L.star(8, 11, 2)
    L.coin(5, 8.5)
    return L


def level_29(n):
    L = town(n, "Rush on Main Street", "Cars drive the main street both ways. Cross it where the gap is: the "
             "green car on the left, the blue car later on the right.", 29)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.target("green", 7, 0.5)
    L.target("blue", 1, 0.5)
    street_traffic(L, 8, 1.8, 1, "bot_car_1", eastward=True)
    street_traffic(L, 8, 1.5, 2, "bot_car_2", eastward=False)
    L.star(2, 6, 0)
    L.star(8, 6, 1)
    L.star(5, 3.5, 2)
    L.key(5, 12.5)
    return L


def level_30(n):
    L = town(n, "Dog Walk", "A dog crosses the right road on red and a bike rides the lower street. Wait for "
             "green at the zebra and keep out of the bike's lane.", 30)
    L.car("violet", 8, 15.5)
    L.target("violet", 1, 0.5)
    light = light_on_road(L, 7, 10.3, 2.5, police_from_top=False)
    crossing(L, light, 7, 9, "dog")
    street_traffic(L, 12, 1.4, 1, "bot_bike", eastward=False)
    barrier(L, 1, 11.0)
    L.star(8, 6, 0)
    L.star(5, 3.5, 1)
    L.star(2, 6, 2)
    L.coin(5, 8.5)
    return L


def level_31(n):
    L = town(n, "Three Colours Again", "Three cars, three pads, one main street. Send the middle car last and "
             "let the two outer cars cross first on their own roads.", 31,
             ponds=((3, 10, 4, 2), (3, 5, 4, 2)))
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.car("violet", 5, 13)
    L.target("green", 7, 0.5)
    L.target("blue", 1, 0.5)
    L.target("violet", 4, 6.8)
    L.star(2, 6, 0)
    L.star(8, 6, 1)
    L.star(5, 8.5, 2)
    L.coin(5, 3.5)
    return L


def level_32(n):
    L = town(n, "Closed Both Ways", "Both roads are closed higher up. The cars must swap roads over the main "
             "street, one after the other, without meeting.", 32)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.target("green", 1, 0.5)
    L.target("blue", 7, 0.5)
    barrier(L, 1, 6.3)
    barrier(L, 7, 11.0)
    street_traffic(L, 8, 1.6, 3, "bot_bike", eastward=False)
    L.star(5, 3.5, 0)
    L.star(2, 12.5, 1)
    L.star(8, 6, 2)
    L.coin(5, 12.5)
    return L


def level_33(n):
    L = town(n, "Parcel and Police", "The blue car fetches its parcel on the left road, where a light and the "
             "police wait. Pass on green, or the police will follow.", 33)
    L.car("blue", 8, 15.5, receive=False)
    L.car("green", 2, 15.5)
    L.target("blue", 1, 0.5)
    L.target("green", 7, 0.5)
    L.shop("blue", 1.2, 10.2)
    light_on_road(L, 1, 7.3, 3.0)
    street_traffic(L, 12, 1.3, 2, "bot_car_1", eastward=True)
    L.star(8, 6, 0)
    L.star(5, 3.5, 1)
    L.star(2, 3.5, 2)
    L.key(5, 8.5)
    return L


def level_34(n):
    L = town(n, "Busy Roads", "Traffic drives up the right road and along the main street. Find the order "
             "and the timing that lets both cars through.", 34)
    L.car("green", 2, 15.5)
    L.car("violet", 8, 15.5)
    L.target("green", 7, 0.5)
    L.target("violet", 1, 0.5)
    road_traffic(L, 7, 1.3, 2, "bot_car_2", upward=False)
    street_traffic(L, 8, 1.7, 1, "bot_car_1", eastward=True)
    L.star(2, 6, 0)
    L.star(5, 12.5, 1)
    L.star(5, 3.5, 2)
    L.coin(8, 12.5)
    return L


def level_35(n):
    L = town(n, "Crosswalks", "Two zebras, two lights. Each car has its own crossing to wait out; the lights "
             "change together.", 35)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.target("green", 1, 0.5)
    L.target("blue", 7, 0.5)
    left = light_on_road(L, 1, 7.3, 3.0)
    right = light_on_road(L, 7, 7.3, 3.0, police=False)
    crossing(L, left, 1, 6, "person_3")
    crossing(L, right, 7, 6, "person_1")
    L.star(5, 8.5, 0)
    L.star(5, 3.5, 1)
    L.star(5, 12.5, 2)
    L.key(2, 11)
    return L


def level_36(n):
    L = town(n, "Long Way Round", "The straight roads are closed. Each car weaves through the side streets; "
             "a bike and a car patrol them.", 36)
    L.car("violet", 2, 15.5)
    L.target("violet", 7, 0.5)
    barrier(L, 1, 11.0)
    barrier(L, 7, 6.3)
    street_traffic(L, 12, 1.2, 1, "bot_bike", eastward=True)
    street_traffic(L, 3, 1.5, 2, "bot_car_2", eastward=False)
    L.star(8, 10.5, 0)
    L.star(2, 6, 1)
    L.star(5, 8.5, 2)
    L.coin(8, 14)
    L.key(2, 3.5)
    return L


def level_37(n):
    L = town(n, "Three and a Parcel", "Three cars, and the violet one must pick up its parcel in the middle "
             "street first. Draw it last so it passes after the others.", 37)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.car("violet", 5, 13, receive=False)
    L.target("green", 7, 0.5)
    L.target("blue", 1, 0.5)
    L.target("violet", 4, 0.5)
    L.shop("violet", 8.2, 7.0)
    street_traffic(L, 8, 1.4, 2, "bot_bike", eastward=False)
    L.star(2, 6, 0)
    L.star(8, 11, 1)
    L.star(5, 3.5, 2)
    L.coin(2, 12.5)
    return L


def level_38(n):
    L = town(n, "Red Light District", "Lights on both roads, police at the top, and traffic on the main "
             "street. Every car must meet its light on green.", 38)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5)
    L.target("green", 7, 0.5)
    L.target("blue", 1, 0.5)
    light_on_road(L, 1, 10.3, 2.5, police_from_top=True)
    light_on_road(L, 7, 10.3, 3.0, police=False)
    street_traffic(L, 8, 1.6, 2, "bot_car_1", eastward=True)
    L.star(5, 3.5, 0)
    L.star(2, 6, 1)
    L.star(8, 6, 2)
    L.key(5, 8.5)
    return L


def level_39(n):
    L = town(n, "Everything at Once", "A parcel to fetch, a zebra on red, a bike on the main street and a "
             "closed road. Plan the blue car's long way first, then fit the green car around it.", 39)
    L.car("green", 2, 15.5)
    L.car("blue", 8, 15.5, receive=False)
    L.target("green", 7, 0.5)
    L.target("blue", 1, 0.5)
    L.shop("blue", 1.2, 10.2)
    light = light_on_road(L, 7, 7.3, 3.0)
    crossing(L, light, 7, 6, "person_2")
    barrier(L, 1, 6.3)
    street_traffic(L, 8, 1.5, 1, "bot_bike", eastward=True)
    L.star(5, 12.5, 0)
    L.star(5, 3.5, 1)
    L.star(2, 12.5, 2)
    L.coin(8, 12.5)
    return L


def level_40(n):
    L = town(n, "Grand Tour", "Three cars, two parcels, lights, police and traffic: the town at its busiest. "
             "Fetch the parcels early, cross the main street in the gaps and meet the lights on green.", 40)
    L.car("green", 2, 15.5, receive=False)
    L.car("blue", 8, 15.5)
    L.car("violet", 5, 13, receive=False)
    L.target("green", 7, 0.5)
    L.target("blue", 1, 0.5)
    L.target("violet", 4, 0.5)
    L.shop("green", 8.2, 10.2)
    L.shop("violet", 1.2, 5.2)
    light_on_road(L, 7, 7.3, 3.0)
    street_traffic(L, 8, 1.6, 2, "bot_car_2", eastward=False)
    street_traffic(L, 12, 1.3, 1, "bot_bike", eastward=True)
    L.star(2, 3.5, 0)
    L.star(8, 3.5, 1)
    L.star(5, 8.5, 2)
    L.key(2, 11)
    L.coin(5, 3.5)
    return L


DESIGNS = [(21, level_21), (22, level_22), (23, level_23), (24, level_24), (25, level_25), (26, level_26),
           (27, level_27), (28, level_28), (29, level_29), (30, level_30), (31, level_31), (32, level_32),
           (33, level_33), (34, level_34), (35, level_35), (36, level_36), (37, level_37), (38, level_38),
           (39, level_39), (40, level_40)]


def main():
    names = []
    for number, design in DESIGNS:
        names.append(design(number).write())
    catalogue = os.path.join(ASSETS, "data", "maps.json")
    with open(catalogue, encoding="utf-8") as f:
        maps = json.load(f)
    for n in names:
        if n not in maps["maps"]:
            maps["maps"].append(n)
    with open(catalogue, "w", encoding="utf-8") as f:
        json.dump(maps, f, indent=2)
        f.write("\n")
    print("wrote", ", ".join(names))


if __name__ == "__main__":
    main()
