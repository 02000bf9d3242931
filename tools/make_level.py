#!/usr/bin/env python3
"""Writes the shared level files and the sample level under assets/levels/.

  town.tsj                 the ground tileset (assets/sprites/Tiles/tileset.png, 64 px tiles)
  objects.tsj              an image collection of the map objects and pickups, each with its class,
                           so that designers place houses, trees, coins and star anchors as tile objects;
                           levels store its tile ids, so a picture keeps its id and new ones are appended
  streetscribe.tiled-project  the enumerations offered for custom properties (PointCategory, ...)
  level_01.tmj             the first level

Tile indices come from the table in assets/sprites/Tiles/tileset.md. The .tmj files are the source of
truth once written: designers edit them in Tiled, not through this script. Run it again only to recreate
the sample or after the tileset table changes (it overwrites the files above).

Usage: tools/make_level.py [assets-dir]   (default: the repository's assets/)
Standard library only; the output is deterministic.
"""
import json
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets")
LEVELS = os.path.join(ASSETS, "levels")
SPRITES = os.path.join(ASSETS, "sprites")
TILE = 64
TILED_VERSION = "1.10.2"
FORMAT_VERSION = "1.10"

# The enumerations designers pick from; names and spelling as the game compares them.
ENUMS = [
    ("PointCategory", ["ShopA", "ShopB", "ShopC"]),
    ("RotatePlayer", ["Up", "Down", "Left", "Right"]),
    ("CategoryBot", ["People", "Car", "Bike", "Police", "Ambulance", "PoliceFollow"]),
    ("StopBarDirection", ["stopBarVerticle", "stopBarHorizontal"]),
    ("Tag", ["Player", "Map", "Road", "House", "Land", "LightTraffic", "CrossObstacle", "Crosswalk", "Point",
             "Obstacle_A", "Obstacle_B", "Target", "Coin", "Key", "Star", "Shop", "Obstace_Pool"]),
]

# Class of each picture in objects.tsj; pictures not named here are Decor.
OBJECT_CLASSES = {
    "Map/barrier.svg": "Obstacle",
    "Map/broken_car.svg": "Obstacle",
    "Map/cone.svg": "Obstacle",
    "Pickups/coin.svg": "Coin",
    "Pickups/key.svg": "Key",
    "Pickups/star.svg": "StarAnchor",
    "LightStatus/redTraffic.svg": "TrafficLight",
}


def tile_indices():
    """Tile name -> index, read from the artist's table."""
    table = {}
    with open(os.path.join(SPRITES, "Tiles", "tileset.md"), encoding="utf-8") as f:
        for line in f:
            m = re.match(r"\|\s*(\d+)\s*\|\s*(\w+)\s*\|", line)
            if m:
                table[m.group(2)] = int(m.group(1))
    return table


def svg_size(path):
    with open(path, encoding="utf-8") as f:
        head = f.read(400)
    m = re.search(r'width="([\d.]+)"\s+height="([\d.]+)"', head)
    return (int(float(m.group(1))), int(float(m.group(2)))) if m else (TILE, TILE)


def write_json(path, doc, data_width=None):
    """Tiled-style JSON; tile layer data is written one map row per line."""
    text = json.dumps(doc, indent=1, sort_keys=False)
    if data_width:
        def rows(m):
            values = [v.strip() for v in m.group(1).split(",")]
            lines = [", ".join(values[i:i + data_width]) for i in range(0, len(values), data_width)]
            return '"data": [\n' + ",\n".join("   " + l for l in lines) + "]"
        text = re.sub(r'"data": \[([\d,\s]*)\]', rows, text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text + "\n")
    print("wrote", os.path.relpath(path, ROOT))


def write_town_tileset():
    write_json(os.path.join(LEVELS, "town.tsj"), {
        "columns": 8, "image": "../sprites/Tiles/tileset.png", "imageheight": 320, "imagewidth": 512,
        "margin": 0, "name": "town", "spacing": 0, "tilecount": 40, "tiledversion": TILED_VERSION,
        "tileheight": TILE, "tilewidth": TILE, "type": "tileset", "version": FORMAT_VERSION,
    })


def object_pictures():
    """Pictures of objects.tsj in tile-id order. Ids already given keep their place (levels store them),
    new pictures are appended."""
    known = []
    existing = os.path.join(LEVELS, "objects.tsj")
    if os.path.exists(existing):
        with open(existing, encoding="utf-8") as f:
            for tile in sorted(json.load(f).get("tiles", []), key=lambda t: t["id"]):
                known.append(os.path.relpath(os.path.normpath(os.path.join(LEVELS, tile["image"])), SPRITES)
                             .replace(os.sep, "/"))
    for folder in ("Map", "Pickups", "LightStatus"):
        for name in sorted(os.listdir(os.path.join(SPRITES, folder))):
            sprite = folder + "/" + name
            if name.endswith(".svg") and name not in ("heart.svg", "greenTraffic.svg") and sprite not in known:
                known.append(sprite)
    return known


def write_object_tileset(pictures):
    tiles = []
    widest = tallest = 0
    for i, sprite in enumerate(pictures):
        w, h = svg_size(os.path.join(SPRITES, sprite))
        widest, tallest = max(widest, w), max(tallest, h)
        tiles.append({"id": i, "image": "../sprites/" + sprite, "imageheight": h, "imagewidth": w,
                      "type": OBJECT_CLASSES.get(sprite, "Decor")})
    write_json(os.path.join(LEVELS, "objects.tsj"), {
        "columns": 0, "grid": {"height": 1, "orientation": "orthogonal", "width": 1}, "margin": 0,
        "name": "objects", "spacing": 0, "tilecount": len(tiles), "tiledversion": TILED_VERSION,
        "tileheight": tallest, "tiles": tiles, "tilewidth": widest, "type": "tileset",
        "version": FORMAT_VERSION,
    })


def write_project():
    types = [{"id": i + 1, "name": name, "storageType": "string", "type": "enum", "values": values,
              "valuesAsFlags": False} for i, (name, values) in enumerate(ENUMS)]
    write_json(os.path.join(LEVELS, "streetscribe.tiled-project"), {
        "automappingRulesFile": "", "commands": [], "compatibilityVersion": 1100, "extensionsPath": "extensions",
        "folders": ["."], "propertyTypes": types,
    })


class Level:
    """A map being written: one ground grid and object layers, in tile units (x right, y down)."""

    def __init__(self, width, height, tiles, pictures):
        self.width, self.height = width, height
        self.tiles = tiles
        self.ground = [[tiles["grass_1"]] * width for _ in range(height)]
        self.layers = {}
        self.next_id = 1
        self.object_gid = {sprite: 41 + i for i, sprite in enumerate(pictures)}  # after town's 40 tiles

    def put(self, col, row, name):
        self.ground[row][col] = self.tiles[name]

    def add(self, layer, cls, props=(), name="", **fields):
        obj = {"id": self.next_id, "name": name, "type": cls, "rotation": 0, "visible": True}
        obj.update(fields)
        if props:
            obj["properties"] = [dict(p) for p in props]
        self.next_id += 1
        self.layers.setdefault(layer, []).append(obj)
        return obj["id"]

    def point(self, layer, cls, col, row, props=(), name=""):
        return self.add(layer, cls, props, name, x=col * TILE, y=row * TILE, width=0, height=0, point=True)

    def rect(self, layer, cls, col, row, w, h, props=(), name=""):
        return self.add(layer, cls, props, name, x=col * TILE, y=row * TILE, width=w * TILE, height=h * TILE)

    def picture(self, layer, sprite, col, row, props=(), name="", cls=""):
        """A tile object whose picture is centred on (col, row); its class comes from the tileset."""
        w, h = svg_size(os.path.join(SPRITES, sprite))
        return self.add(layer, cls, props, name, gid=self.object_gid[sprite], x=col * TILE - w / 2,
                        y=row * TILE + h / 2, width=w, height=h)

    def polygon(self, layer, cls, points, props=(), name=""):
        x0, y0 = points[0]
        rel = [{"x": (x - x0) * TILE, "y": (y - y0) * TILE} for x, y in points]
        return self.add(layer, cls, props, name, x=x0 * TILE, y=y0 * TILE, width=0, height=0, polygon=rel)

    def write(self, path, properties):
        layers = [{"data": [gid + 1 for row in self.ground for gid in row], "height": self.height, "id": 1,
                   "name": "Ground", "opacity": 1, "type": "tilelayer", "visible": True, "width": self.width,
                   "x": 0, "y": 0}]
        for i, (name, objects) in enumerate(self.layers.items()):
            layers.append({"draworder": "topdown", "id": i + 2, "name": name, "objects": objects, "opacity": 1,
                           "type": "objectgroup", "visible": True, "x": 0, "y": 0})
        write_json(path, {
            "compressionlevel": -1, "height": self.height, "infinite": False, "layers": layers,
            "nextlayerid": len(layers) + 1, "nextobjectid": self.next_id, "orientation": "orthogonal",
            "properties": properties, "renderorder": "right-down", "tiledversion": TILED_VERSION,
            "tileheight": TILE, "tilesets": [{"firstgid": 1, "source": "town.tsj"},
                                             {"firstgid": 41, "source": "objects.tsj"}],
            "tilewidth": TILE, "type": "map", "version": FORMAT_VERSION, "width": self.width,
        }, data_width=self.width)


def prop(name, kind, value, enum=None):
    p = {"name": name, "type": kind, "value": value}
    if enum:
        p["propertytype"] = enum
    return p


def level_01(tiles, pictures):
    """One green car at the bottom drives up the road, round one bend to the right, to its target."""
    lv = Level(10, 17, tiles, pictures)
    # Grass with a sprinkle of flowers; a pavement along the outside of the bend.
    for row in range(17):
        for col in range(10):
            if (col * 7 + row * 3) % 5 == 0:
                lv.put(col, row, "grass_2")
    for col in range(10):
        lv.put(col, 0, "sidewalk")
    for row in range(17):
        lv.put(0, row, "sidewalk")
    # The road: three tiles wide (kerb lane, centre line, kerb lane), up columns 1-3, then right along rows 1-3.
    for row in range(4, 17):
        lv.put(1, row, "road_edge_w")
        lv.put(2, row, "road_v")
        lv.put(3, row, "road_edge_e")
    for col in range(4, 10):
        lv.put(col, 1, "road_edge_n")
        lv.put(col, 2, "road_h")
        lv.put(col, 3, "road_edge_s")
    lv.put(1, 1, "road_outer_nw")
    lv.put(2, 1, "road_edge_n")
    lv.put(3, 1, "road_edge_n")
    lv.put(1, 2, "road_edge_w")
    lv.put(1, 3, "road_edge_w")
    lv.put(2, 2, "asphalt")
    lv.put(3, 2, "road_h")
    lv.put(2, 3, "road_v")
    lv.put(3, 3, "road_inner_se")
    # A pond beside the road, columns 4-6, rows 9-11.
    pond = [["water_corner_nw", "water_edge_n", "water_corner_ne"],
            ["water_edge_w", "water_1", "water_edge_e"],
            ["water_corner_sw", "water_edge_s", "water_corner_se"]]
    for r, names in enumerate(pond):
        for c, name in enumerate(names):
            lv.put(4 + c, 9 + r, name)

    # Drawn-only decor: houses and trees in the block inside the bend, trees along the pavement.
    for sprite, col, row in [("Map/house_1.svg", 8, 6), ("Map/house_3.svg", 5.2, 5.6), ("Map/house_2.svg", 8, 14),
                             ("Map/house_4.svg", 5.5, 14.6), ("Map/tree_1.svg", 8.4, 9.6), ("Map/tree_2.svg", 7.6, 11.2),
                             ("Map/tree_2.svg", 4.6, 7.9), ("Map/bush.svg", 7.3, 8.6), ("Map/bush.svg", 6.9, 12.4),
                             ("Map/bush.svg", 4.6, 12.4), ("Map/tree_1.svg", 0.5, 4.5), ("Map/tree_2.svg", 0.5, 8.2),
                             ("Map/tree_1.svg", 0.5, 12.0), ("Map/bush.svg", 0.5, 15.4), ("Map/tree_2.svg", 9.3, 4.8)]:
        lv.picture("Decor", sprite, col, row)

    # Gameplay: the car, its target at the end of the road, three stars along the way, the pond's water.
    lv.point("Gameplay", "PlayerPoint", 2.5, 15, [
        prop("pointCategory", "string", "ShopA", "PointCategory"),
        prop("rotatePlayer", "string", "Up", "RotatePlayer"),
        prop("isReceive", "bool", True)], name="Start")
    lv.rect("Gameplay", "Target", 7.5, 1.5, 2, 2, [prop("pointCategory", "string", "ShopA", "PointCategory")],
            name="Target")
    for order, (col, row) in enumerate([(2.5, 11.5), (2.5, 6.5), (5.5, 2.5)]):
        lv.picture("Gameplay", "Pickups/star.svg", col, row, [prop("order", "int", order)], name="Star_%d" % order)
    inset, cut = 0.15, 0.6
    x0, y0, x1, y1 = 4 + inset, 9 + inset, 7 - inset, 12 - inset
    lv.polygon("Gameplay", "Water", [(x0 + cut, y0), (x1 - cut, y0), (x1, y0 + cut), (x1, y1 - cut), (x1 - cut, y1),
                                     (x0 + cut, y1), (x0, y1 - cut), (x0, y0 + cut)], name="Pond")
    lv.write(os.path.join(LEVELS, "level_01.tmj"), [
        prop("solution", "string", "Draw from the green car straight up the road, round the bend to the right and "
                                   "into the green target, through the three stars; keep clear of the pond."),
        prop("title", "string", "Round the Bend")])


def main():
    os.makedirs(LEVELS, exist_ok=True)
    tiles = tile_indices()
    pictures = object_pictures()
    write_town_tileset()
    write_object_tileset(pictures)
    write_project()
    level_01(tiles, pictures)


if __name__ == "__main__":
    main()
