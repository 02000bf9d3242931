/*
 * Converts the progress records to JSON text and back. Writing builds an insertion-ordered tree
 * and dumps it compactly. Reading goes through Parse, which tells a record from no record and from
 * invalid text, then lets a MemberReader fill a new record member by member. Readers of nested
 * lists append to the same fix list as the outer one, each under its full path, so the caller gets
 * one flat list of everything that was replaced or dropped.
 */
#include "progress/database/records.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/json_text.h"

namespace Database {

namespace {

using ordered = nlohmann::ordered_json;
using nlohmann::json;

// The Tree overloads return values and not text, so a nested record is embedded as an object and
// not as a quoted string. A plain json object would sort its keys and put "level" before "stats".
ordered Tree(const VehicleOwnedStats& r) {
    return ordered{{"stats", static_cast<int32_t>(r.statsName)}, {"level", r.level}, {"point", r.point}};
}

ordered Tree(const VehicleOwnedInfo& r) {
    // Starting from null keeps two cases apart: an absent list is written as null, an empty one as
    // [], and List reads each back as it was.
    ordered stats = nullptr;
    if (r.stats) {
        stats = ordered::array();
        for (const auto& s : *r.stats) stats.push_back(Tree(s));
    }
    return ordered{{"id", r.id}, {"isOwned", r.isOwned}, {"statsList", std::move(stats)}};
}

ordered Tree(const VehicleOwned& r) {
    ordered list = nullptr;
    if (r.vehicleOwned) {
        list = ordered::array();
        for (const auto& v : *r.vehicleOwned) list.push_back(Tree(v));
    }
    return ordered{{"vehiclesOwned", std::move(list)}};
}

// A JSON value as a log line shows it: compact, broken UTF-8 replaced, long values cut.
std::string Shown(const json& value) {
    constexpr size_t kShown = 40;
    // The replace handler matters because the library's default throws on invalid UTF-8, and a log
    // line must not end the load.
    std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return text;
}

// Reads the members of one object, noting each member that cannot be used.
class MemberReader {
  public:
    // Keeps references to the object and the fix list, so a reader must not outlive either. Copies
    // share the same list.
    MemberReader(const json& object, std::string path, std::vector<MemberFix>& fixes)
        : object_(object), path_(std::move(path)), fixes_(fixes) {}

    // A 32-bit integer of at least lowest (an integral float is accepted too).
    void Int(const char* member, int32_t& field, int64_t lowest = std::numeric_limits<int32_t>::min()) {
        const json* value = Find(member);
        // An absent member is not a fault: the field keeps its fresh value and no fix is noted.
        if (!value) return;
        const std::optional<int64_t> number = AsInteger(*value);
        // The range is tested in 64 bits before the cast, so 3000000000 is noted as a fix and does
        // not wrap to a negative number.
        if (!number || *number > std::numeric_limits<int32_t>::max() ||
            *number < std::numeric_limits<int32_t>::min()) {
            Fix(member, *value, "not a 32-bit integer", std::to_string(field));
        } else if (*number < lowest) {
            // Nothing has written to the field yet, so its current value is the fresh one that the
            // log reports as kept.
            Fix(member, *value, "below " + std::to_string(lowest), std::to_string(field));
        } else {
            field = static_cast<int32_t>(*number);
        }
    }

    void Bool(const char* member, bool& field) {
        const json* value = Find(member);
        if (!value) return;
        // Numbers are not taken as booleans: 1 is noted as a fix and the field stays as it was.
        if (value->is_boolean()) {
            field = value->get<bool>();
        } else {
            Fix(member, *value, "not true or false", field ? "true" : "false");
        }
    }

    void Stat(const char* member, Collection::StatsType& field) {
        const json* value = Find(member);
        if (!value) return;
        const std::optional<int64_t> number = AsInteger(*value);
        // The check precedes the cast, so the field cannot receive a value outside the
        // enumeration.
        if (number && Collection::IsStatsType(*number)) {
            field = static_cast<Collection::StatsType>(*number);
        } else {
            Fix(member, *value, "not a stat (0 Speed, 1 Health, 2 Earning)",
                std::to_string(static_cast<int32_t>(field)));
        }
    }

    // A list of objects, or null for an absent list. Elements that are not objects are dropped.
    template <class Item, class ReadItem>
    void List(const char* member, std::optional<std::vector<Item>>& field, ReadItem readItem) {
        const json* value = Find(member);
        if (!value) return;
        if (value->is_null()) {
            field.reset();
            return;
        }
        if (!value->is_array()) {
            Fix(member, *value, "not a list", "no list");
            return;
        }
        std::vector<Item> items;
        for (size_t i = 0; i < value->size(); ++i) {
            const json& element = (*value)[i];
            // The index goes into the path, which gives names such as
            // vehiclesOwned[1].statsList[0].level in a fix.
            const std::string path = Path(member) + "[" + std::to_string(i) + "]";
            if (!element.is_object()) {
                fixes_.push_back({path + " is " + Shown(element) + ", not an object", "dropped it"});
                // Later elements move up: from [{...}, 5, {...}] the third element lands at
                // position 1, while its fixes still name it by its index in the text, [2].
                continue;
            }
            Item item;
            readItem(MemberReader(element, path, fixes_), item);
            items.push_back(std::move(item));
        }
        field = std::move(items);
    }

  private:
    const json* Find(const char* member) const {
        const auto it = object_.find(member);
        return it == object_.end() ? nullptr : &*it;
    }

    static std::optional<int64_t> AsInteger(const json& value) {
        // The library counts unsigned numbers as integers too, so they are excluded here and get
        // their own upper check below; a value above the int64_t maximum would otherwise turn
        // negative.
        if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
        if (value.is_number_unsigned()) {
            const uint64_t u = value.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
            return static_cast<int64_t>(u);
        }
        if (value.is_number_float()) {
            const double d = value.get<double>();
            // Below 9.0e15 a double holds whole numbers exactly and the cast cannot overflow. 3.0
            // is read as 3, while 3.5 gives no integer.
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
                return static_cast<int64_t>(d);
        }
        return std::nullopt;
    }

    std::string Path(const char* member) const { return path_.empty() ? member : path_ + "." + member; }

    void Fix(const char* member, const json& value, const std::string& why, const std::string& kept) {
        fixes_.push_back({Path(member) + " is " + Shown(value) + ", " + why, Path(member) + " " + kept});
    }

    const json& object_;
    std::string path_;
    std::vector<MemberFix>& fixes_;
};

void ReadStats(MemberReader reader, VehicleOwnedStats& out) {
    reader.Stat("stats", out.statsName);
    // Level 0 is refused and stays at 1; point has no lower bound beyond 32 bits.
    reader.Int("level", out.level, 1);
    reader.Int("point", out.point);
}

void ReadInfo(MemberReader reader, VehicleOwnedInfo& out) {
    reader.Int("id", out.id);
    reader.Bool("isOwned", out.isOwned);
    reader.List("statsList", out.stats, ReadStats);
}

// Parses text and, when it holds an object, hands a reader of it to readRecord.
template <class Record, class ReadRecord>
ParseResult Parse(std::string_view text, Record& out, ReadRecord readRecord) {
    // The default outcome is NoRecord, which is what the early returns for empty text and for null
    // hand back.
    ParseResult result;
    if (text.empty()) return result;
    std::string why;
    const json tree = engine::ParseJsonText(text, why);
    if (tree.is_discarded()) {
        result.outcome = ParseResult::Outcome::Invalid;
        result.problem = "not valid JSON (" + why + ")";
        return result;
    }
    if (tree.is_null()) return result;
    if (!tree.is_object()) {
        result.outcome = ParseResult::Outcome::Invalid;
        result.problem = "JSON but not an object";
        return result;
    }
    // Filled aside and moved out at the end, so the caller's record is unchanged on each of the
    // early returns above.
    Record record;
    readRecord(MemberReader(tree, "", result.fixes), record);
    out = std::move(record);
    result.outcome = ParseResult::Outcome::Record;
    return result;
}

}  // namespace

std::string ToJson(const Currency& r) {
    return ordered{{"coin", r.coin}, {"ruby", r.ruby}}.dump();
}
std::string ToJson(const KeyStorage& r) {
    return ordered{{"count", r.count}}.dump();
}
std::string ToJson(const StarStorage& r) {
    return ordered{{"count", r.count}}.dump();
}
std::string ToJson(const VehicleOwnedStats& r) {
    return Tree(r).dump();
}
std::string ToJson(const VehicleOwnedInfo& r) {
    return Tree(r).dump();
}
std::string ToJson(const VehicleOwned& r) {
    return Tree(r).dump();
}

ParseResult FromJson(std::string_view text, Currency& out) {
    return Parse(text, out, [](MemberReader reader, Currency& r) {
        reader.Int("coin", r.coin);
        reader.Int("ruby", r.ruby);
    });
}

ParseResult FromJson(std::string_view text, KeyStorage& out) {
    // For {"count":-1} the outcome is still Record, with count 0 and one fix; callers that care
    // must look at the fixes.
    return Parse(text, out, [](MemberReader reader, KeyStorage& r) { reader.Int("count", r.count, 0); });
}

ParseResult FromJson(std::string_view text, StarStorage& out) {
    return Parse(text, out, [](MemberReader reader, StarStorage& r) { reader.Int("count", r.count, 0); });
}

ParseResult FromJson(std::string_view text, VehicleOwned& out) {
    return Parse(text, out, [](MemberReader reader, VehicleOwned& r) {
        // ReadInfo runs for each object in the list and in turn passes ReadStats to the list
        // inside it.
        reader.List("vehiclesOwned", r.vehicleOwned, ReadInfo);
    });
}

}  // namespace Database
