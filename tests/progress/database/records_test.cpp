/*
 * Checks the conversion between the record types and their JSON text, without a preferences store.
 * Writing has one exact form for each record, which the tests compare letter by letter. Reading
 * has two levels of failure: text that holds no record leaves the caller's object untouched, while
 * a damaged member inside a usable record keeps its default and adds an entry to the list of
 * fixes. Callers therefore have to look at the outcome first and then at the fixes.
 */
#include "progress/database/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "progress/database/record_holders.h"

namespace {

using namespace Database;
using Collection::StatsType;
using Outcome = ParseResult::Outcome;

// Must match what the default vehicle with id 0 and points 1 and 1 is written as, including the
// order of its stats.
constexpr const char* kStarterJson =
    R"({"vehiclesOwned":[{"id":0,"isOwned":true,"statsList":[{"stats":1,"level":1,"point":1},)"
    R"({"stats":0,"level":1,"point":1},{"stats":2,"level":1,"point":1}]}]})";

TEST(RecordJsonTest, WritesTheExactCompactForm) {
    const VehicleOwned starter{
        std::vector<VehicleOwnedInfo>{VehicleOwnedData::DefaultVehicleOwnedInfo(0, 1, 1)}};
    const VehicleOwnedInfo noStats{7, true, std::nullopt};
    const VehicleOwnedInfo emptyStats{-2, false, std::vector<VehicleOwnedStats>{}};
    // Members come in a fixed order without spaces. A list that is absent is written as null and
    // an empty one as [], so the two can be told apart when read back.
    const struct {
        std::string written;
        const char* expected;
    } cases[] = {
        {ToJson(Currency{}), R"({"coin":0,"ruby":0})"},
        {ToJson(Currency{10, 0}), R"({"coin":10,"ruby":0})"},
        {ToJson(Currency{-5, 2147483647}), R"({"coin":-5,"ruby":2147483647})"},
        {ToJson(KeyStorage{3}), R"({"count":3})"},
        {ToJson(StarStorage{}), R"({"count":0})"},
        {ToJson(VehicleOwnedStats{}), R"({"stats":0,"level":1,"point":1})"},
        {ToJson(VehicleOwnedStats{StatsType::Earning, 4, -9}), R"({"stats":2,"level":4,"point":-9})"},
        {ToJson(VehicleOwnedInfo{}), R"({"id":0,"isOwned":false,"statsList":null})"},
        {ToJson(noStats), R"({"id":7,"isOwned":true,"statsList":null})"},
        {ToJson(emptyStats), R"({"id":-2,"isOwned":false,"statsList":[]})"},
        {ToJson(VehicleOwned{}), R"({"vehiclesOwned":null})"},
        {ToJson(VehicleOwned{std::vector<VehicleOwnedInfo>{}}), R"({"vehiclesOwned":[]})"},
        {ToJson(starter), kStarterJson},
    };
    for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(RecordJsonTest, ReadsBackWhatItWrites) {
    // Covers a full stats list, an absent one and one with a negative value. The list of fixes
    // must stay empty, since the reader may not complain about the writer's own output.
    VehicleOwned owned{std::vector<VehicleOwnedInfo>{
        VehicleOwnedData::DefaultVehicleOwnedInfo(0, 3, 2),
        VehicleOwnedInfo{4, false, std::nullopt},
        VehicleOwnedInfo{9, true, std::vector<VehicleOwnedStats>{{StatsType::Earning, 12, -3}}},
    }};
    VehicleOwned read;
    const ParseResult result = FromJson(ToJson(owned), read);
    EXPECT_EQ(result.outcome, Outcome::Record);
    EXPECT_TRUE(result.fixes.empty());
    EXPECT_EQ(read, owned);

    Currency coins;
    // 2147483648 does not fit in an int, so the smallest int is written as a subtraction.
    ASSERT_EQ(FromJson(ToJson(Currency{-2147483647 - 1, 55}), coins).outcome, Outcome::Record);
    EXPECT_EQ(coins, (Currency{-2147483647 - 1, 55}));
}

// Only the members present are set; a missing level or point stays 1, unknown members are ignored and
// member order does not matter.
TEST(RecordJsonTest, MissingMembersKeepTheirFreshValues) {
    VehicleOwned read;
    const ParseResult result = FromJson(
        R"({"extra":{"a":[1]},"vehiclesOwned":[{"statsList":[{"stats":2},{"point":5,"stats":1}]}]})", read);
    ASSERT_EQ(result.outcome, Outcome::Record);
    EXPECT_TRUE(result.fixes.empty());
    ASSERT_TRUE(read.vehicleOwned);
    ASSERT_EQ(read.vehicleOwned->size(), 1u);
    const VehicleOwnedInfo& info = read.vehicleOwned->front();
    EXPECT_EQ(info.id, 0);
    EXPECT_FALSE(info.isOwned);
    ASSERT_TRUE(info.stats);
    // The first entry names only its kind and gets 1 for level and point. The second gives its
    // point before its kind and gets 1 for the level.
    EXPECT_EQ(*info.stats,
              (std::vector<VehicleOwnedStats>{{StatsType::Earning, 1, 1}, {StatsType::Health, 1, 5}}));

    Currency coins;
    ASSERT_EQ(FromJson(R"({"ruby":4})", coins).outcome, Outcome::Record);
    EXPECT_EQ(coins, (Currency{0, 4}));
}

TEST(RecordJsonTest, TextWithoutARecordIsReportedAndLeavesTheRecordAlone) {
    // Empty text and null mean that nothing was saved and carry no problem text. The rest is
    // invalid, including valid JSON that is not an object, such as -5 or [1,2]. The 100000
    // brackets check that deep nesting ends in an error and does not exhaust the stack.
    const struct {
        std::string text;
        Outcome outcome;
    } cases[] = {
        {"", Outcome::NoRecord},
        {"null", Outcome::NoRecord},
        {"{not json", Outcome::Invalid},
        {"abc", Outcome::Invalid},
        {"-5", Outcome::Invalid},
        {"99999999999999999999", Outcome::Invalid},
        {"[1,2]", Outcome::Invalid},
        {R"("coin")", Outcome::Invalid},
        {R"({"coin":1} trailing)", Outcome::Invalid},
        {std::string("{\"coin\":\xff}"), Outcome::Invalid},
        {std::string(100000, '['), Outcome::Invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 30));
        // These values differ from the defaults, so a record that was reset instead of left alone
        // would show.
        Currency coins{3, 4};
        const ParseResult result = FromJson(c.text, coins);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(c.outcome == Outcome::Invalid, !result.problem.empty());
        EXPECT_EQ(coins, (Currency{3, 4}));
    }
}

// A damaged member keeps its fresh value and is reported; the rest of the record is still read.
TEST(RecordJsonTest, DamagedMembersKeepTheirFreshValues) {
    const struct {
        const char* text;
        const char* readAs;
        const char* fixMentions;  // nullptr: nothing to fix
    } currencyCases[] = {
        {R"({"coin":"abc","ruby":5})", R"({"coin":0,"ruby":5})", "coin"},
        {R"({"coin":99999999999999999999,"ruby":5})", R"({"coin":0,"ruby":5})", "coin"},
        {R"({"coin":2147483648})", R"({"coin":0,"ruby":0})", "coin"},
        {R"({"coin":1.5})", R"({"coin":0,"ruby":0})", "coin"},
        {R"({"coin":null,"ruby":[1]})", R"({"coin":0,"ruby":0})", "coin"},
        {R"({"coin":true})", R"({"coin":0,"ruby":0})", "coin"},
        {R"({"coin":12.0,"ruby":-5})", R"({"coin":12,"ruby":-5})", nullptr},
    };
    for (const auto& c : currencyCases) {
        SCOPED_TRACE(c.text);
        Currency coins;
        const ParseResult result = FromJson(c.text, coins);
        ASSERT_EQ(result.outcome, Outcome::Record);
        EXPECT_EQ(ToJson(coins), c.readAs);
        EXPECT_EQ(result.fixes.empty(), c.fixMentions == nullptr);
        if (c.fixMentions) {
            // Fixes are listed in the order of the text, so where both members are damaged the
            // first entry is about the coin.
            EXPECT_NE(result.fixes.front().problem.find(c.fixMentions), std::string::npos);
        }
    }

    StarStorage stars;
    // A star count may not be negative, unlike the ruby value of -5 accepted above.
    EXPECT_EQ(FromJson(R"({"count":-5})", stars).fixes.size(), 1u);
    EXPECT_EQ(stars.count, 0);

    VehicleOwned owned;
    const ParseResult result = FromJson(
        R"({"vehiclesOwned":[7,{"id":"x","isOwned":1,"statsList":[{"stats":7,"level":0,"point":3},"s"]}]})",
        owned);
    ASSERT_EQ(result.outcome, Outcome::Record);
    // The 7 and the "s" are no objects and are dropped. The remaining vehicle and its one stats
    // entry are kept with defaults for the damaged members, and the valid point of 3 survives.
    EXPECT_EQ(
        ToJson(owned),
        R"({"vehiclesOwned":[{"id":0,"isOwned":false,"statsList":[{"stats":0,"level":1,"point":3}]}]})");
    ASSERT_EQ(result.fixes.size(), 6u);  // the number, id, isOwned, stats, level, the string
    EXPECT_NE(result.fixes[0].problem.find("vehiclesOwned[0]"), std::string::npos);
    // The path uses the position in the text: the vehicle is number 1 there, although it ends up
    // first in the record once the 7 is dropped.
    EXPECT_NE(result.fixes[3].problem.find("vehiclesOwned[1].statsList[0].stats"), std::string::npos);

    VehicleOwned notAList;
    // An object in place of the list counts as one damaged member. The list stays absent and does
    // not become empty.
    EXPECT_EQ(FromJson(R"({"vehiclesOwned":{"id":1}})", notAList).fixes.size(), 1u);
    EXPECT_FALSE(notAList.vehicleOwned);
}

}  // namespace
