/*
 * Reads three JSON catalogues into typed records and answers look-ups on them.
 * LoadResourceController goes through LoadAt, which resolves the asset path and passes the file to
 * a reader; ReadRows then parses it and has a RowReader fill one record per row through the
 * matching ReadRow overload. The look-ups are thin calls to First, All and Random with a different
 * test each. Pointers they return lead into the collection's own vector, so they hold only while
 * that collection lives and its list is unchanged.
 */
#include "traffic/vehicle_catalogues.h"

#include <cmath>
#include <limits>
#include <optional>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/assets/asset_paths.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace Collection {

namespace {

using nlohmann::json;

// Far beyond any vehicle's speed; it keeps a typo from reaching the physics as an absurd value.
constexpr double kMaxSpeedMove = 1e4;

// Reads the fields of one catalogue row; the first problem is kept for the log line and fails the rest.
class RowReader {
  public:
    // Keeps references, so the row and the engine must outlive the reader. A problem is never
    // cleared, which is why ReadRows makes a new reader for each row.
    RowReader(const json& row, engine::Engine& engine) : row_(row), engine_(engine) {}

    const std::string& problem() const { return problem_; }

    // A whole number from min to max.
    void Int(const char* key, int32_t& out, int64_t min = std::numeric_limits<int32_t>::min(),
             int64_t max = std::numeric_limits<int32_t>::max()) {
        // Also null after an earlier problem, so once one field fails the remaining calls do
        // nothing and leave their outputs alone.
        const json* v = Field(key);
        if (!v) return;
        // The JSON type counts, not the value: 3.0 is stored as a floating-point number and is
        // refused.
        if (!v->is_number_integer()) return Fail(fmt::format("\"{}\" must be a whole number", key));
        // Values above the int64_t range are capped, since a plain conversion would wrap:
        // 18446744073709551615 would become -1 and could pass as a valid id. The capped value
        // fails the range test below.
        const int64_t n = v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)
                              ? std::numeric_limits<int64_t>::max()
                              : v->get<int64_t>();
        // The message prints the JSON value itself, so a capped number appears as it was written.
        if (n < min || n > max)
            return Fail(fmt::format("\"{}\" is {}, outside {} to {}", key, v->dump(), min, max));
        out = static_cast<int32_t>(n);
    }
    // A speed above 0 and within reason.
    void Speed(const char* key, float& out) {
        const json* v = Field(key);
        if (!v) return;
        if (!v->is_number()) return Fail(fmt::format("\"{}\" must be a number", key));
        const double d = v->get<double>();
        // Zero is refused and the limit itself is accepted. Testing before the cast keeps the
        // value within what a float can hold.
        if (!std::isfinite(d) || d <= 0 || d > kMaxSpeedMove)
            return Fail(fmt::format("\"{}\" is {}, outside 0 to {}", key, v->dump(), kMaxSpeedMove));
        out = static_cast<float>(d);
    }
    void Text(const char* key, std::string& out) {
        const json* v = Field(key);
        if (!v) return;
        // The type test must come first, because get_ref throws on a value that is not a string.
        if (!v->is_string() || v->get_ref<const std::string&>().empty())
            return Fail(fmt::format("\"{}\" must be a non-empty text", key));
        out = v->get<std::string>();
    }
    // An enumeration stored as its integer value, 0 to count - 1.
    template <class Enum>
    void Enumeration(const char* key, Enum& out, int32_t count) {
        // Only a placeholder: when Int fails, the cast below is skipped and the output keeps its
        // default. With a count of 3, the values 0, 1 and 2 pass.
        int32_t value = -1;
        Int(key, value, 0, count - 1);
        if (problem_.empty()) out = static_cast<Enum>(value);
    }
    // A sprite by asset path. A path with no file loads the asset loader's stand-in after its own error
    // line: the entry stays usable.
    void SpriteAt(const char* key, engine::Sprite& out) {
        std::string path;
        Text(key, path);
        if (!problem_.empty()) return;
        // Without an asset module the sprite stays empty and the row still counts as good.
        if (auto* assets = engine_.module<engine::Assets>()) out = assets->LoadSprite(path);
    }

  private:
    // The gate that every field reader passes through. A key present with a JSON null is found
    // here and then fails the caller's type test, so it is reported as the wrong type and not as
    // missing.
    const json* Field(const char* key) {
        if (!problem_.empty()) return nullptr;
        auto it = row_.find(key);
        if (it == row_.end()) {
            Fail(fmt::format("\"{}\" is missing", key));
            return nullptr;
        }
        return &*it;
    }
    void Fail(std::string why) {
        if (problem_.empty()) problem_ = std::move(why);
    }

    const json& row_;
    engine::Engine& engine_;
    std::string problem_;
};

// The order of the calls decides which problem is logged: a row lacking both id and costPrice
// reports id. The sprite is loaded as soon as its turn comes, even if a later field then fails the
// row.
bool ReadRow(RowReader& r, VehiclePlayer& v) {
    r.Int("id", v.id);
    r.Text("vehicleName", v.vehicleName);
    r.SpriteAt("vehicleSprite", v.vehicleSprite);
    r.Enumeration("currencyType", v.currencyType, 3);
    // A price or storage of 0 is valid, while health must be at least 1.
    r.Int("costPrice", v.costPrice, 0);
    r.Int("healthPoint", v.healthPoint, 1);
    r.Int("storage", v.storage, 0);
    r.Speed("speedMove", v.speedMove);
    return r.problem().empty();
}

bool ReadRow(RowReader& r, VehicleObstacle& v) {
    r.Int("id", v.id);
    r.Text("vehicleName", v.vehicleName);
    r.SpriteAt("vehicleSprite", v.vehicleSprite);
    r.Int("healthPoint", v.healthPoint, 1);
    // The count must grow with VehicleObstacleType; otherwise rows with a new last value are left
    // out as out of range.
    r.Enumeration("vehicleType", v.vehicleType, 3);
    return r.problem().empty();
}

bool ReadRow(RowReader& r, CrossObstacle& c) {
    r.Int("id", c.id);
    r.Text("crossName", c.crossName);
    r.SpriteAt("crossSprite", c.crossSprite);
    // Covers Human and Animal; a further type needs a higher count here.
    r.Enumeration("crossType", c.crossType, 2);
    return r.problem().empty();
}

// The rows of the catalogue file's list, each read into a Record; bad rows are logged and left out.
template <class Record>
std::vector<Record> ReadRows(engine::Engine& engine, const std::string& file, const char* listKey) {
    // Failures on the file as a whole return this list empty, so a caller cannot tell them from a
    // catalogue without rows except by the log.
    std::vector<Record> records;
    std::optional<std::string> text = engine::ReadWholeFile(file);
    if (!text) {
        engine::Debug::LogError(fmt::format("{}: cannot open the catalogue file", file));
        return records;
    }
    std::string why;
    json doc = engine::ParseJsonText(*text, why);
    if (doc.is_discarded()) {
        engine::Debug::LogError(fmt::format("{}: not valid JSON ({})", file, why));
        return records;
    }
    // The order matters: the object test guards the key access, and contains keeps the non-const
    // operator[] from inserting a null member for a missing key.
    if (!doc.is_object() || !doc.contains(listKey) || !doc[listKey].is_array()) {
        engine::Debug::LogError(fmt::format("{}: expected an object with a \"{}\" list", file, listKey));
        return records;
    }
    const json& rows = doc[listKey];
    // Rows are numbered from 0 in the log, so the third row is reported as row 2.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rows[i].is_object()) {
            engine::Debug::LogError(
                fmt::format("{}: row {} of \"{}\" is not an object; left out", file, i, listKey));
            continue;
        }
        RowReader reader(rows[i], engine);
        // A new record per row, so values from a row that failed halfway cannot leak into the
        // next.
        Record record;
        if (ReadRow(reader, record))
            records.push_back(std::move(record));
        else
            engine::Debug::LogError(
                fmt::format("{}: row {} of \"{}\": {}; left out", file, i, listKey, reader.problem()));
    }
    return records;
}

template <class Record, class Key>
const Record* First(const std::vector<Record>& list, Key matches) {
    // A linear scan that stops at the first match, which is what makes the earlier of two entries
    // with the same id win.
    for (const Record& r : list)
        if (matches(r)) return &r;
    return nullptr;
}

template <class Record, class Key>
std::vector<Record> All(const std::vector<Record>& list, Key matches) {
    // Holds copies, so the result stays usable after the collection is gone. No match gives an
    // empty list without a warning.
    std::vector<Record> out;
    for (const Record& r : list)
        if (matches(r)) out.push_back(r);
    return out;
}

// One matching entry, each equally likely: the matches in catalogue order, then an index from [0, n).
template <class Record, class Key>
const Record* Random(const std::vector<Record>& list, Key matches, engine::Random& random, const char* what) {
    // Collects pointers into the catalogue instead of copies, so the chosen entry outlives this
    // local list.
    std::vector<const Record*> pool;
    for (const Record& r : list)
        if (matches(r)) pool.push_back(&r);
    // Must return here, since a range from 0 to 0 has no index to draw.
    if (pool.empty()) {
        engine::Debug::LogWarning(fmt::format("{}: no entry to choose from", what));
        return nullptr;
    }
    // With matches at catalogue positions 0, 3 and 5 the pool holds three pointers, and a drawn
    // index of 2 gives the entry at position 5.
    return pool[static_cast<size_t>(random.Range(0, static_cast<int>(pool.size())))];
}

engine::Sprite SpriteOrWarn(const engine::Sprite* sprite, const char* collection, int32_t id) {
    // Null means that no entry was found. An entry whose own sprite is empty is returned as it is,
    // with no warning.
    if (sprite) return *sprite;
    engine::Debug::LogWarning(fmt::format("{}: no entry with id {}; no sprite", collection, id));
    return {};
}

template <class Collection>
std::shared_ptr<Collection> LoadAt(engine::Engine& engine, const char* assetPath,
                                   Collection (*read)(engine::Engine&, const std::string&)) {
    // Filled by the path search for the error line, so the log shows where the catalogue was
    // looked for.
    std::string tried;
    std::optional<std::string> file =
        engine::ResolveAssetPath(std::string("Data/") + assetPath, {".json"}, &tried);
    if (!file) {
        engine::Debug::LogError(fmt::format(
            "LoadResourceController: no catalogue at asset path \"{}\" (tried {})", assetPath, tried));
        return nullptr;
    }
    // Null is returned only when no file is found; a file that is found but unreadable or
    // malformed still gives a collection, with an empty list.
    return std::make_shared<Collection>(read(engine, *file));
}

}  // namespace

const VehiclePlayer* VehiclePlayerCollection::GetVehicle(int32_t id) const {
    return First(vehicles, [id](const VehiclePlayer& v) { return v.id == id; });
}

engine::Sprite VehiclePlayerCollection::GetVehicleSprite(int32_t id) const {
    const VehiclePlayer* v = GetVehicle(id);
    // The entry may be missing, so its sprite's address is taken only after the check;
    // SpriteOrWarn handles the null.
    return SpriteOrWarn(v ? &v->vehicleSprite : nullptr, "VehiclePlayerCollection", id);
}

const VehicleObstacle* VehicleObstacleCollection::GetObstacle(int32_t id) const {
    return First(vehicleObstacles, [id](const VehicleObstacle& v) { return v.id == id; });
}

engine::Sprite VehicleObstacleCollection::GetObstacleSprite(int32_t id) const {
    const VehicleObstacle* v = GetObstacle(id);
    return SpriteOrWarn(v ? &v->vehicleSprite : nullptr, "VehicleObstacleCollection", id);
}

// Takes the earliest entry of the type in catalogue order; use GetObstaclesByType when all of them
// are needed.
const VehicleObstacle* VehicleObstacleCollection::GetObstacleByType(VehicleObstacleType type) const {
    return First(vehicleObstacles, [type](const VehicleObstacle& v) { return v.vehicleType == type; });
}

std::vector<VehicleObstacle> VehicleObstacleCollection::GetObstaclesByType(VehicleObstacleType type) const {
    return All(vehicleObstacles, [type](const VehicleObstacle& v) { return v.vehicleType == type; });
}

// Ambulance and Police entries are never in the pool, so a catalogue holding just those logs a
// warning and gives null.
const VehicleObstacle* VehicleObstacleCollection::GetRandomCommonObstacle(engine::Random& random) const {
    return Random(
        vehicleObstacles,
        [](const VehicleObstacle& v) { return v.vehicleType == VehicleObstacleType::Common; }, random,
        "VehicleObstacleCollection: a random Common obstacle");
}

const CrossObstacle* CrossObstacleCollection::GetObstacle(int32_t id) const {
    return First(crossObstacles, [id](const CrossObstacle& c) { return c.id == id; });
}

engine::Sprite CrossObstacleCollection::GetObstacleSprite(int32_t id) const {
    const CrossObstacle* c = GetObstacle(id);
    return SpriteOrWarn(c ? &c->crossSprite : nullptr, "CrossObstacleCollection", id);
}

const CrossObstacle* CrossObstacleCollection::GetObstacleByType(CrossObstacleType type) const {
    return First(crossObstacles, [type](const CrossObstacle& c) { return c.crossType == type; });
}

std::vector<CrossObstacle> CrossObstacleCollection::GetObstaclesByType(CrossObstacleType type) const {
    return All(crossObstacles, [type](const CrossObstacle& c) { return c.crossType == type; });
}

const CrossObstacle* CrossObstacleCollection::GetRandomObstacleByType(CrossObstacleType type,
                                                                      engine::Random& random) const {
    // Kept in a local string because Random receives a bare character pointer that must stay valid
    // during the call. The type is logged as its number, so Animal appears as 1.
    const std::string what =
        fmt::format("CrossObstacleCollection: a random obstacle of type {}", static_cast<int32_t>(type));
    return Random(
        crossObstacles, [type](const CrossObstacle& c) { return c.crossType == type; }, random, what.c_str());
}

VehiclePlayerCollection ReadVehiclePlayerCollection(engine::Engine& engine, const std::string& file) {
    // The key must equal the name of the list in the file; with another name the whole catalogue
    // is logged as malformed and comes back empty.
    return {ReadRows<VehiclePlayer>(engine, file, "vehicles")};
}

VehicleObstacleCollection ReadVehicleObstacleCollection(engine::Engine& engine, const std::string& file) {
    return {ReadRows<VehicleObstacle>(engine, file, "vehicleObstacles")};
}

CrossObstacleCollection ReadCrossObstacleCollection(engine::Engine& engine, const std::string& file) {
    return {ReadRows<CrossObstacle>(engine, file, "crossObstacles")};
}

// Each call reads the file again and builds a separate collection. Keep the returned pointer for
// as long as entries obtained from it are in use.
std::shared_ptr<VehiclePlayerCollection> LoadResourceController::GetVehiclePlayerCollection(
    engine::Engine& engine) {
    return LoadAt(engine, Util::PathResouce::VehiclePlayerCollection, &ReadVehiclePlayerCollection);
}

std::shared_ptr<VehicleObstacleCollection> LoadResourceController::GetVehicleObstacleCollection(
    engine::Engine& engine) {
    return LoadAt(engine, Util::PathResouce::VehicleObstacleCollection, &ReadVehicleObstacleCollection);
}

std::shared_ptr<CrossObstacleCollection> LoadResourceController::GetCrossObstacleCollection(
    engine::Engine& engine) {
    return LoadAt(engine, Util::PathResouce::CrossObstacleCollection, &ReadCrossObstacleCollection);
}

}  // namespace Collection
