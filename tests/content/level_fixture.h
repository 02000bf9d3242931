#pragma once
// A small valid level built in code, for tests that break one thing at a time.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace level_fixture {

using nlohmann::json;

inline json Prop(const std::string& name, const std::string& type, json value) {
    return {{"name", name}, {"type", type}, {"value", std::move(value)}};
}

inline json Point(int id, const std::string& cls, double x, double y, json props = json::array()) {
    return {{"id", id},   {"type", cls}, {"x", x},        {"y", y},
            {"width", 0}, {"height", 0}, {"point", true}, {"properties", std::move(props)}};
}

inline json Rect(int id, const std::string& cls, double x, double y, double w, double h,
                 json props = json::array()) {
    return {{"id", id},
            {"type", cls},
            {"x", x},
            {"y", y},
            {"width", w},
            {"height", h},
            {"properties", std::move(props)}};
}

// A 10 x 17 map of 64-pixel tiles: one green car (id 1) at tile (2, 15) facing up, its target (id 2) as a
// 128 x 128 rectangle with its top-left corner at pixel (448, 64), and one star anchor (id 3).
inline json ValidMap() {
    json objects = json::array({
        Point(1, "PlayerPoint", 160, 960,
              {Prop("pointCategory", "string", "ShopA"), Prop("rotatePlayer", "string", "Up"),
               Prop("isReceive", "bool", true)}),
        Rect(2, "Target", 448, 64, 128, 128, {Prop("pointCategory", "string", "ShopA")}),
        Point(3, "StarAnchor", 160, 640),
    });
    return {{"type", "map"},
            {"version", "1.10"},
            {"orientation", "orthogonal"},
            {"infinite", false},
            {"width", 10},
            {"height", 17},
            {"tilewidth", 64},
            {"tileheight", 64},
            {"tilesets", json::array()},
            {"nextobjectid", 4},
            {"layers", json::array({{{"type", "objectgroup"}, {"name", "Gameplay"}, {"objects", objects}}})}};
}

inline json& Objects(json& map) {
    return map["layers"][0]["objects"];
}

// The properties list of the object with this id.
inline json& PropertiesOf(json& map, int id) {
    for (json& o : Objects(map))
        if (o["id"] == id) return o["properties"];
    throw std::runtime_error("no object " + std::to_string(id));
}

}  // namespace level_fixture
