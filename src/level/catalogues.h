#pragma once
// The level catalogue and the vehicle catalogue: authored data read from assets/data/*.json.
// A position in `maps` is a level's index; a position in `players` is a vehicle kind's index.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/template.h"

// One level of the catalogue.
struct MapInfo {
    engine::TemplateRef mapObject;  // the level template
};

// The levels of a catalogue, in order. A list made with a resolver reads its levels at its first use
// (its size, an entry), from any thread, once; a copy of it is resolved first.
class MapList {
  public:
    using Resolver = std::function<std::vector<MapInfo>()>;

    MapList() = default;
    explicit MapList(Resolver resolve);
    MapList(const MapList& other) : items_(other.Items()) {}
    MapList& operator=(const MapList& other);
    MapList(MapList&&) noexcept = default;
    MapList& operator=(MapList&&) noexcept = default;

    size_t size() const { return Items().size(); }
    bool empty() const { return Items().empty(); }
    MapInfo& operator[](size_t i) { return Items()[i]; }
    const MapInfo& operator[](size_t i) const { return Items()[i]; }
    const MapInfo& at(size_t i) const { return Items().at(i); }
    void push_back(MapInfo entry) { Items().push_back(std::move(entry)); }
    auto begin() const { return Items().cbegin(); }
    auto end() const { return Items().cend(); }
    // Whether the levels have been read (always for a list made without a resolver).
    bool resolved() const { return !pending_ || pending_->done.load(std::memory_order_acquire); }

  private:
    struct Pending {
        std::mutex mutex;
        Resolver resolve;
        std::atomic<bool> done{false};
    };
    std::vector<MapInfo>& Items() const;

    mutable std::vector<MapInfo> items_;
    std::unique_ptr<Pending> pending_;
};

struct MapInfoSO {
    MapList maps;
};

// One vehicle kind: its car templates and stats. The stats can be kept per kind in the preference
// store under "{playerID}_Health", "{playerID}_Speed" and "{playerID}_Earning", playerID being the
// decimal text of the kind's index; values loaded stay in this record for the rest of the run.
class InfoPlayerSO {
  public:
    const std::vector<engine::TemplateRef>& PlayerTemplates() const { return playerTemplates; }
    void SetPlayerTemplates(std::vector<engine::TemplateRef> value) { playerTemplates = std::move(value); }
    int32_t Health() const { return health; }
    void SetHealth(int32_t value) { health = value; }
    float Speed() const { return speed; }  // world units per second
    void SetSpeed(float value) { speed = value; }
    int32_t Earning() const { return earning; }
    void SetEarning(int32_t value) { earning = value; }
    bool IsUnlocked() const { return isUnlocked; }
    void SetIsUnlocked(bool value) { isUnlocked = value; }

    // Reads the three saved stats; a missing (or unusable, logged) entry leaves its field as it is.
    void LoadData(const std::string& playerID);
    // Writes the three stats and flushes the store.
    void SaveData(const std::string& playerID) const;
    // Raise one stat by amount and store it (no flush). The integer stats stop at their 32-bit limits.
    void UpgradeHealth(int32_t amount, const std::string& playerID);
    void UpgradeSpeed(float amount, const std::string& playerID);
    void UpgradeEarning(int32_t amount, const std::string& playerID);

  private:
    std::vector<engine::TemplateRef> playerTemplates;  // markers cycle through them
    int32_t health = 0;
    float speed = 0;
    int32_t earning = 0;
    bool isUnlocked = false;
};

struct PlayerSO {
    std::vector<InfoPlayerSO> players;
};

// Resolves one level file of the catalogue to its template; null when the level cannot be played.
using LevelSource = std::function<engine::TemplateRef(const std::string& levelPath)>;

// Reads {"levelsFolder": "../levels", "maps": ["level_01.tmj", ...]}; level paths are relative to
// levelsFolder, which is relative to the catalogue file. An entry whose level is missing or broken is
// logged with the catalogue file and the entry and left out; a broken catalogue gives an empty one.
MapInfoSO LoadMapInfoSO(const std::string& catalogPath, const LevelSource& loadLevel);
// The same catalogue, read at the first use of its list rather than now: the game's first screen needs
// no level, so starting does not wait for every level file to be parsed.
MapInfoSO LoadMapInfoSOOnFirstUse(const std::string& catalogPath, LevelSource loadLevel);

// Reads {"players": [{"name", "playerTemplates": [...], "health", "speed", "earning", "isUnlocked"}]}.
// A template name the registry does not know is logged and dropped; a kind left with no template, or
// with a field of the wrong type, is logged and left out.
PlayerSO LoadPlayerSO(const std::string& catalogPath, const engine::TemplateRegistry& templates);
