/*
 * Turns catalogue files into in-memory lists and keeps vehicle stats in step with the saved
 * entries. Both loaders go through ReadCatalog, which checks the file, the JSON and the list; they
 * then check entry by entry, log what is unusable and carry on with the rest. Levels can also be
 * read lazily: LoadMapInfoSOOnFirstUse wraps the eager loader in a MapList resolver, which runs
 * under a lock when the list is first used. Vehicle records start from authored stats, which
 * LoadData can replace and the upgrade methods change and store.
 */
#include "level/catalogues.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "progress/util/saved_entries.h"

namespace {

using nlohmann::json;

// Far beyond any car's speed; it keeps a typo from reaching the physics as an absurd value.
constexpr double kMaxCatalogSpeed = 1e4;

// The parsed catalogue, or null after logging why it cannot be read.
std::optional<json> ReadCatalog(const std::string& path, const char* listKey) {
    std::optional<std::string> text = engine::ReadWholeFile(path);
    if (!text) {
        engine::Debug::LogError(fmt::format("{}: cannot open the catalogue file", path));
        return std::nullopt;
    }
    std::string why;
    json doc = engine::ParseJsonText(*text, why);
    if (doc.is_discarded()) {
        engine::Debug::LogError(fmt::format("{}: not valid JSON ({})", path, why));
        return std::nullopt;
    }
    // The order matters: the key lookup needs an object, and the list test needs the key to exist.
    // An empty list passes and gives an empty catalogue.
    if (!doc.is_object() || !doc.contains(listKey) || !doc[listKey].is_array()) {
        engine::Debug::LogError(fmt::format("{}: expected an object with a \"{}\" list", path, listKey));
        return std::nullopt;
    }
    return doc;
}

// Adds in 64 bits so that the sum cannot overflow before it is clamped: 2147483600 + 100 gives
// 2147483647. A negative amount lowers the value and stops at the 32-bit minimum.
int32_t Raised(int32_t value, int32_t amount) {
    const int64_t sum = int64_t{value} + amount;
    if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(sum);
}

}  // namespace

void InfoPlayerSO::LoadData(const std::string& playerID) {
    using Util::SavedEntries;
    // The present value goes in as the fallback, so authored stats survive where nothing has been
    // saved.
    health = SavedEntries::VehicleHealth(playerID, health);
    speed = SavedEntries::VehicleSpeed(playerID, speed);
    earning = SavedEntries::VehicleEarning(playerID, earning);
}

void InfoPlayerSO::SaveData(const std::string& playerID) const {
    using Util::SavedEntries;
    SavedEntries::SetVehicleHealth(playerID, health);
    SavedEntries::SetVehicleSpeed(playerID, speed);
    SavedEntries::SetVehicleEarning(playerID, earning);
    SavedEntries::Flush();
}

void InfoPlayerSO::UpgradeHealth(int32_t amount, const std::string& playerID) {
    health = Raised(health, amount);
    Util::SavedEntries::SetVehicleHealth(playerID, health);
}

void InfoPlayerSO::UpgradeSpeed(float amount, const std::string& playerID) {
    speed += amount;
    Util::SavedEntries::SetVehicleSpeed(playerID, speed);
}

void InfoPlayerSO::UpgradeEarning(int32_t amount, const std::string& playerID) {
    earning = Raised(earning, amount);
    Util::SavedEntries::SetVehicleEarning(playerID, earning);
}

MapList::MapList(Resolver resolve) {
    // An empty resolver leaves pending_ null, which makes this an ordinary, already resolved empty
    // list.
    if (!resolve) return;
    pending_ = std::make_unique<Pending>();
    pending_->resolve = std::move(resolve);
}

MapList& MapList::operator=(const MapList& other) {
    if (this != &other) {
        // Reading the other list first resolves it, and copying into a local leaves this list
        // untouched if that throws. Dropping pending_ afterwards discards this list's own
        // resolver, run or not. Replacing the list takes no lock, so no other thread may be using
        // it meanwhile.
        std::vector<MapInfo> items = other.Items();
        items_ = std::move(items);
        pending_.reset();
    }
    return *this;
}

std::vector<MapInfo>& MapList::Items() const {
    // Once the list is resolved, readers skip the mutex; the acquire load in resolved() pairs with
    // the release store below, so they see the filled items_.
    if (resolved()) return items_;
    std::lock_guard<std::mutex> lock(pending_->mutex);
    // Checked again under the lock, because another thread may have resolved the list while this
    // one waited. The mutex already gives the ordering, so a relaxed load is enough.
    if (!pending_->done.load(std::memory_order_relaxed)) {
        Resolver resolve = std::move(pending_->resolve);
        pending_->resolve = nullptr;
        // Runs with the mutex held, so other first users wait for the result; the resolver must
        // not use this same list, or it would lock the mutex twice.
        items_ = resolve();  // the resolver (and what it holds) goes at the end of this scope
        pending_->done.store(true, std::memory_order_release);
    }
    return items_;
}

MapInfoSO LoadMapInfoSOOnFirstUse(const std::string& catalogPath, LevelSource loadLevel) {
    // The path and the loader are captured by value because the lambda runs after this function
    // has returned. Errors in the catalogue are therefore logged at first use, not here.
    return MapInfoSO{MapList([catalogPath, loadLevel = std::move(loadLevel)] {
        MapInfoSO catalog = LoadMapInfoSO(catalogPath, loadLevel);
        std::vector<MapInfo> items(catalog.maps.begin(), catalog.maps.end());
        return items;
    })};
}

MapInfoSO LoadMapInfoSO(const std::string& catalogPath, const LevelSource& loadLevel) {
    MapInfoSO catalog;
    std::optional<json> doc = ReadCatalog(catalogPath, "maps");
    if (!doc) return catalog;

    namespace fs = std::filesystem;
    // With the catalogue in assets/data and "../levels" as the folder, "level_01.tmj" normalises
    // to assets/levels/level_01.tmj. Without a usable levelsFolder, level files are looked for
    // beside the catalogue.
    fs::path folder = fs::path(catalogPath).parent_path();
    if (auto it = doc->find("levelsFolder"); it != doc->end()) {
        if (it->is_string()) {
            folder /= it->get<std::string>();
        } else {
            engine::Debug::LogError(fmt::format("{}: \"levelsFolder\" must be text", catalogPath));
        }
    }
    const json& maps = (*doc)["maps"];
    for (size_t i = 0; i < maps.size(); ++i) {
        if (!maps[i].is_string()) {
            engine::Debug::LogError(
                fmt::format("{}: maps entry {} is not a file name, skipped", catalogPath, i));
            continue;
        }
        std::string file = maps[i].get<std::string>();
        fs::path levelPath = (folder / file).lexically_normal();
        std::error_code ec;
        // The error_code overload reports a file system failure as false instead of throwing, so
        // such an entry is skipped like a missing file.
        if (!fs::is_regular_file(levelPath, ec)) {
            engine::Debug::LogError(fmt::format("{}: maps entry {} \"{}\": no such level file ({}), skipped",
                                                catalogPath, i, file, levelPath.string()));
            continue;
        }
        // Without a loader, each entry that gets this far is logged and skipped.
        engine::TemplateRef level = loadLevel ? loadLevel(levelPath.string()) : nullptr;
        if (!level) {
            engine::Debug::LogError(fmt::format(
                "{}: maps entry {} \"{}\": the level cannot be loaded, skipped", catalogPath, i, file));
            continue;
        }
        // Skipped entries leave no gap: if the second of three fails, the third becomes level
        // index 1.
        catalog.maps.push_back(MapInfo{std::move(level)});
    }
    return catalog;
}

PlayerSO LoadPlayerSO(const std::string& catalogPath, const engine::TemplateRegistry& templates) {
    PlayerSO catalog;
    std::optional<json> doc = ReadCatalog(catalogPath, "players");
    if (!doc) return catalog;

    const json& players = (*doc)["players"];
    for (size_t i = 0; i < players.size(); ++i) {
        const json& entry = players[i];
        std::string label = fmt::format("players entry {}", i);
        if (entry.is_object() && entry.contains("name") && entry["name"].is_string())
            label += fmt::format(" \"{}\"", entry["name"].get<std::string>());
        // Only logs; each caller must follow it with continue to leave the entry out.
        auto fail = [&](const std::string& reason) {
            engine::Debug::LogError(fmt::format("{}: {}: {}, skipped", catalogPath, label, reason));
        };
        if (!entry.is_object()) {
            fail("not an object");
            continue;
        }
        // Looks up a field and tests its type in one step, so null means either missing or of the
        // wrong type. The pointer refers into doc, which stays alive and unchanged through the
        // loop.
        auto member = [&](const char* key, bool (json::*isType)() const noexcept) -> const json* {
            auto it = entry.find(key);
            return it != entry.end() && ((*it).*isType)() ? &*it : nullptr;
        };
        const json* names = member("playerTemplates", &json::is_array);
        // The integer test refuses a value written as 3.0, while speed accepts both 3 and 3.5.
        const json* health = member("health", &json::is_number_integer);
        const json* speed = member("speed", &json::is_number);
        const json* earning = member("earning", &json::is_number_integer);
        const json* unlocked = member("isUnlocked", &json::is_boolean);
        if (!names || !health || !speed || !earning || !unlocked) {
            fail(
                "needs playerTemplates (list), health (integer), speed (number), earning (integer) and "
                "isUnlocked (true/false)");
            continue;
        }
        // Non-negative numbers are parsed as unsigned and must be compared that way:
        // 18446744073709551615 read as signed would become -1 and pass. 2147483647 fits,
        // 2147483648 does not.
        auto int32Fits = [](const json& v) {
            return v.is_number_unsigned() ? v.get<uint64_t>() <= INT32_MAX
                                          : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
        };
        // The finite test is needed beside the limit, since a NaN compares false with any bound.
        if (!int32Fits(*health) || !int32Fits(*earning) || !std::isfinite(speed->get<double>()) ||
            std::fabs(speed->get<double>()) > kMaxCatalogSpeed) {
            fail(fmt::format("health and earning must fit 32 bits and speed must be within +-{}",
                             kMaxCatalogSpeed));
            continue;
        }
        std::vector<engine::TemplateRef> resolved;
        for (const json& name : *names) {
            if (!name.is_string()) {
                engine::Debug::LogError(
                    fmt::format("{}: {}: a template name is not text, dropped", catalogPath, label));
                continue;
            }
            const std::string& templateName = name.get_ref<const std::string&>();
            if (!templates.Has(templateName)) {
                engine::Debug::LogError(fmt::format("{}: {}: unknown template \"{}\", dropped", catalogPath,
                                                    label, templateName));
                continue;
            }
            resolved.push_back(templates.Find(templateName));
        }
        // Also catches an authored list that was empty from the start.
        if (resolved.empty()) {
            fail("no usable car template");
            continue;
        }
        InfoPlayerSO kind;
        kind.SetPlayerTemplates(std::move(resolved));
        kind.SetHealth(health->get<int32_t>());
        kind.SetSpeed(speed->get<float>());
        kind.SetEarning(earning->get<int32_t>());
        kind.SetIsUnlocked(unlocked->get<bool>());
        // Added after all checks have passed, so no half-filled kind enters the list; a kind left
        // out moves the later ones down one index.
        catalog.players.push_back(std::move(kind));
    }
    return catalog;
}
