#pragma once
// What a level file said about one of its objects: its Tiled id, its class, its custom properties and its
// links to other objects. Later components of the level (bot spawner, stop bars) read their authored
// settings from here.
#include <cstdint>
#include <map>
#include <string>
#include <variant>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

// A custom property's value. Object references are resolved to links at build time.
struct ObjectReference {
    int32_t id = 0;  // 0: no object
    bool operator==(const ObjectReference&) const = default;
};
using PropertyValue = std::variant<bool, int32_t, float, std::string, ObjectReference>;

class LevelObject : public engine::Component {
  public:
    int32_t tiledId = 0;
    std::string className;
    std::map<std::string, PropertyValue> properties;  // as authored (optional ones may be absent)
    std::map<std::string, engine::Handle<engine::SceneObject>> links;  // object references by property name

    bool GetBool(const std::string& name, bool fallback) const { return Get(name, fallback); }
    int32_t GetInt(const std::string& name, int32_t fallback) const { return Get(name, fallback); }
    float GetFloat(const std::string& name, float fallback) const {
        auto it = properties.find(name);
        if (it == properties.end()) return fallback;
        if (auto* f = std::get_if<float>(&it->second)) return *f;
        if (auto* i = std::get_if<int32_t>(&it->second)) return static_cast<float>(*i);
        return fallback;
    }
    std::string GetString(const std::string& name, const std::string& fallback) const {
        return Get(name, fallback);
    }
    engine::SceneObject* Link(const std::string& name) const {
        auto it = links.find(name);
        return it == links.end() ? nullptr : it->second.get();
    }

  private:
    template <class T>
    T Get(const std::string& name, T fallback) const {
        auto it = properties.find(name);
        if (it == properties.end()) return fallback;
        const T* value = std::get_if<T>(&it->second);
        return value ? *value : fallback;
    }
};
