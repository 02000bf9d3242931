#pragma once
// The saved progress records and their JSON text: compact, members in a fixed order, enumerations as
// integers, an absent list as null.
//
// Reading starts from a freshly constructed record and sets only the members present in the text;
// unknown members are ignored. A member that is present but unusable (wrong type, outside 32 bits, not a
// StatsType, a negative count, an upgrade level below 1) keeps its fresh value and is listed in the
// result, so one damaged member never costs the rest of the record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "progress/collection/progress_types.h"

namespace Database {

struct Currency {
    int32_t coin = 0;  // JSON "coin": coins owned
    int32_t ruby = 0;  // JSON "ruby": rubies owned
    bool operator==(const Currency&) const = default;
};

struct KeyStorage {
    int32_t count = 0;  // JSON "count"
    bool operator==(const KeyStorage&) const = default;
};

struct StarStorage {
    int32_t count = 0;  // JSON "count"
    bool operator==(const StarStorage&) const = default;
};

// One upgradable stat of an owned vehicle.
struct VehicleOwnedStats {
    Collection::StatsType statsName = Collection::StatsType::Speed;  // JSON "stats"
    int32_t level = 1;                                               // JSON "level": upgrade level
    int32_t point = 1;                                               // JSON "point": the stat's value
    bool operator==(const VehicleOwnedStats&) const = default;
};

// One vehicle kind the player owns.
struct VehicleOwnedInfo {
    int32_t id = 0;                                       // JSON "id": vehicle kind identifier
    bool isOwned = false;                                 // JSON "isOwned"
    std::optional<std::vector<VehicleOwnedStats>> stats;  // JSON "statsList"; nullopt is null
    bool operator==(const VehicleOwnedInfo&) const = default;
};

struct VehicleOwned {
    std::optional<std::vector<VehicleOwnedInfo>> vehicleOwned;  // JSON "vehiclesOwned"; nullopt is null
    bool operator==(const VehicleOwned&) const = default;
};

std::string ToJson(const Currency& record);
std::string ToJson(const KeyStorage& record);
std::string ToJson(const StarStorage& record);
std::string ToJson(const VehicleOwnedStats& record);
std::string ToJson(const VehicleOwnedInfo& record);
std::string ToJson(const VehicleOwned& record);

// A member that was present but unusable, and the value it kept.
struct MemberFix {
    std::string problem;      // e.g. `coin is "abc", not a 32-bit integer`
    std::string replacement;  // e.g. `coin 0`
};

struct ParseResult {
    enum class Outcome {
        Record,    // a record was read (fixes lists the members that kept their fresh value)
        NoRecord,  // the empty text or the JSON literal null
        Invalid,   // not JSON, or JSON that is not an object (problem says which)
    };
    Outcome outcome = Outcome::NoRecord;
    std::string problem;
    std::vector<MemberFix> fixes;
};

// Each reads text into out, which the caller passes freshly constructed; out is left untouched unless
// the outcome is Record.
ParseResult FromJson(std::string_view text, Currency& out);
ParseResult FromJson(std::string_view text, KeyStorage& out);
ParseResult FromJson(std::string_view text, StarStorage& out);
ParseResult FromJson(std::string_view text, VehicleOwned& out);

}  // namespace Database
