#pragma once
// The round: one play of one level, from the first stroke to the verdict. It holds the counters that the
// other components report to (paths drawn, cars finished, police hits) and decides in one place, Decide,
// whether an event wins the level, loses it (and why) or leaves it open. The components keep their own
// effects and delays: they ask the round what an event means and act on the answer. It sits beside the
// level loader (MapManager), whose counter properties forward here, and reads the tally (MapResult) there.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class MapResult;

// Why a level was lost. Stable values: reports and tools may store them.
enum class LossCause : int32_t {
    None = 0,
    PathEnded = 1,         // the last car to finish ran out of drawn path
    Obstacle = 2,          // a car hit a barrier, cone or broken car
    Water = 3,             // a car drove into water
    PlayerCrash = 4,       // two of the player's cars touched
    BotHit = 5,            // a bot's hit took a car's last hit point
    WrongDestination = 6,  // the arrival that completed the count was at another colour's destination
    MissingPackage = 7,    // the last car arrived without its package
    NoStar = 8,            // every car arrived but no star was picked up
    CarsUnfinished = 9,    // the count completed while a car had not been delivered
};
// A short stable name ("water", "pathEnded", ...); "none" for None and values outside the list.
std::string_view LossCauseName(LossCause cause);
// The line the loss popup shows for a cause ("Your car fell into the water"); empty for None.
std::string_view LossCauseText(LossCause cause);

struct RoundVerdict {
    enum class Kind : int32_t { Open = 0, Win = 1, Loss = 2 };
    Kind kind = Kind::Open;
    LossCause cause = LossCause::None;  // set for a loss
    bool operator==(const RoundVerdict&) const = default;
    bool IsWin() const { return kind == Kind::Win; }
    bool IsLoss() const { return kind == Kind::Loss; }
};

// What happened, as a component reports it.
struct RoundEvent {
    enum class Kind : int32_t { PathEnded, Arrival, Wreck };
    Kind kind = Kind::PathEnded;
    // Arrival: the destination is of the car's colour; the car carries its package.
    bool categoryMatches = false;
    bool hasPackage = false;
    LossCause wreckCause = LossCause::None;  // Wreck
};

class LevelRound : public engine::Component {
  public:
    void Awake() override;

    // Counters. Cars of the level (set when they are spawned), paths completed, cars finished (arrived or
    // out of path), hits by the pursuing police car.
    int32_t TotalPlayerSpawn() const { return totalPlayerSpawn_; }
    void SetTotalPlayerSpawn(int32_t value) { totalPlayerSpawn_ = value; }
    int32_t LineUserDraw() const { return lineUserDraw_; }
    void SetLineUserDraw(int32_t value) { lineUserDraw_ = value; }
    int32_t LineFinish() const { return lineFinish_; }
    void SetLineFinish(int32_t value) { lineFinish_ = value; }
    int32_t PoliceHits() const { return policeHits_; }

    // A drawing line was completed; true when this completes one path per car (the cars may start).
    bool PathDrawn();
    // A car reached the end of its drawn path without arriving: counts it as finished.
    RoundVerdict PathEnded();
    // A car touched a destination: a matching open destination counts the car as delivered (and as
    // finished); the arrival that completes the count decides the level.
    RoundVerdict Arrived(bool categoryMatches, bool destinationOpen, bool hasPackage);
    // A car's run ended on the spot (obstacle, water, crash, fatal bot hit): the level is lost.
    RoundVerdict Wrecked(LossCause cause);
    void PoliceHit() { ++policeHits_; }

    // The one verdict: what `event` means for the level, given the counters as they are now (after the
    // event's own counting). Changes nothing.
    RoundVerdict Decide(const RoundEvent& event) const;

    // Every win or loss decided in this round, in order (a level may be lost more than once, and won and
    // lost both).
    const std::vector<RoundVerdict>& Verdicts() const { return verdicts_; }
    // The cause of the latest loss; None when nothing was lost.
    LossCause LastLossCause() const;
    // The cause of the round's first loss: the event that decided it (a car that sinks and then runs
    // out of path lost the level to the water).
    LossCause FirstLossCause() const;

  private:
    RoundVerdict Record(RoundVerdict verdict);

    engine::Handle<MapResult> mapResult_;
    int32_t totalPlayerSpawn_ = 0;
    int32_t lineUserDraw_ = 0;
    int32_t lineFinish_ = 0;
    int32_t policeHits_ = 0;
    std::vector<RoundVerdict> verdicts_;
};
