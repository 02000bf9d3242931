/*
 * Counts cars as they finish and turns each event into an open, lost or won verdict. PathEnded and
 * Arrived update the counters before they call Decide, because Decide only reads them; Wrecked has
 * nothing to count. Every verdict then passes through Record, which keeps the ones that settle
 * something. lineFinish_ counts good arrivals and ended paths alike, while the points in MapResult
 * count good arrivals only, so a difference between them shows that some car ended elsewhere.
 */
#include "outcome/level_round.h"

#include "outcome/map_result.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/hidden_screens.h"

std::string_view LossCauseName(LossCause cause) {
    switch (cause) {
        case LossCause::None:
            return "none";
        case LossCause::PathEnded:
            return "pathEnded";
        case LossCause::Obstacle:
            return "obstacle";
        case LossCause::Water:
            return "water";
        case LossCause::PlayerCrash:
            return "playerCrash";
        case LossCause::BotHit:
            return "botHit";
        case LossCause::WrongDestination:
            return "wrongDestination";
        case LossCause::MissingPackage:
            return "missingPackage";
        case LossCause::NoStar:
            return "noStar";
        case LossCause::CarsUnfinished:
            return "carsUnfinished";
    }
    return "none";
}

std::string_view LossCauseText(LossCause cause) {
    switch (cause) {
        case LossCause::None:
            return "";
        case LossCause::PathEnded:
            return "Ran out of road";
        case LossCause::Obstacle:
            return "Your car hit an obstacle";
        case LossCause::Water:
            return "Your car fell into the water";
        case LossCause::PlayerCrash:
            return "Two of your cars crashed";
        case LossCause::BotHit:
            return "Hit by a car";
        case LossCause::WrongDestination:
            return "A car went to the wrong colour";
        case LossCause::MissingPackage:
            return "Arrived without the package";
        case LossCause::NoStar:
            return "No star collected";
        case LossCause::CarsUnfinished:
            return "Not every car arrived";
    }
    return "";
}

void LevelRound::Awake() {
    mapResult_ = GetComponent<MapResult>();
}

// True only on the call that brings the count up to the number of spawned cars; a further call
// goes past it and returns false again.
bool LevelRound::PathDrawn() {
    lineUserDraw_ += 1;
    return lineUserDraw_ == totalPlayerSpawn_;
}

RoundVerdict LevelRound::PathEnded() {
    lineFinish_ += 1;
    return Record(Decide({RoundEvent::Kind::PathEnded}));
}

RoundVerdict LevelRound::Arrived(bool categoryMatches, bool destinationOpen, bool hasPackage) {
    // Looked up again when Awake found none, since both the point below and the verdict need it.
    if (!mapResult_) mapResult_ = GetComponent<MapResult>();
    // Only a good arrival moves the two counters, and it moves them together. Any other arrival is
    // still judged, against the counts as they stand.
    if (categoryMatches && destinationOpen) {
        lineFinish_ += 1;
        if (MapResult* result = mapResult_.get()) result->SetPoint(result->Point() + 1);
    }
    RoundEvent event{RoundEvent::Kind::Arrival};
    event.categoryMatches = categoryMatches;
    event.hasPackage = hasPackage;
    return Record(Decide(event));
}

// A wreck loses at once, whatever the counts are, and carries the cause given by the caller.
RoundVerdict LevelRound::Wrecked(LossCause cause) {
    RoundEvent event{RoundEvent::Kind::Wreck};
    event.wreckCause = cause;
    return Record(Decide(event));
}

RoundVerdict LevelRound::Decide(const RoundEvent& event) const {
    const RoundVerdict open;
    auto loss = [](LossCause cause) { return RoundVerdict{RoundVerdict::Kind::Loss, cause}; };
    switch (event.kind) {
        case RoundEvent::Kind::Wreck:
            return loss(event.wreckCause);
        // With two cars, the first ended path gives 1 % 2 = 1 and stays open, the second gives 2 %
        // 2 = 0 and loses. The test for a zero total also keeps the remainder from dividing by
        // zero.
        case RoundEvent::Kind::PathEnded:
            // Lost when this car is the last of the level to finish: every car is done and this one
            // ended nowhere.
            if (lineFinish_ != 0 && totalPlayerSpawn_ != 0 && lineFinish_ % totalPlayerSpawn_ == 0)
                return loss(LossCause::PathEnded);
            return open;
        case RoundEvent::Kind::Arrival: {
            const MapResult* result = mapResult_.get();
            if (!result) {
                engine::Debug::LogError(
                    "LevelRound: no MapResult beside the level loader; arrivals are not judged");
                return open;
            }
            const int32_t total = result->TotalPointTarget();
            const int32_t point = result->Point();
            // With a total of 2, one good arrival gives 1 and 1 and stays open. If the other car's
            // path had ended before it, lineFinish_ would be 2 with 1 point: the arrival is judged
            // and, with the right category and a package, loses as CarsUnfinished.
            if (point < total && lineFinish_ < total) return open;
            // The count is complete: this arrival decides the level.
            if (!event.categoryMatches) return loss(LossCause::WrongDestination);
            // The order of these checks picks the cause reported when several apply: this car's
            // own faults come before those of the whole round.
            if (!event.hasPackage) return loss(LossCause::MissingPackage);
            if (lineFinish_ != total || point != lineFinish_) return loss(LossCause::CarsUnfinished);
            if (!result->CheckWinCondition()) return loss(LossCause::NoStar);
            return {RoundVerdict::Kind::Win, LossCause::None};
        }
    }
    return open;
}

// Several verdicts can be recorded in one round, so this and FirstLossCause may differ; wins are
// skipped, and None means no loss was recorded.
LossCause LevelRound::LastLossCause() const {
    for (auto it = verdicts_.rbegin(); it != verdicts_.rend(); ++it)
        if (it->IsLoss()) return it->cause;
    return LossCause::None;
}

LossCause LevelRound::FirstLossCause() const {
    for (const RoundVerdict& verdict : verdicts_)
        if (verdict.IsLoss()) return verdict.cause;
    return LossCause::None;
}

// Open verdicts are returned without being stored, so the size reaches 1 exactly once, at the
// first win or loss, and the popup's pictures are requested a single time.
RoundVerdict LevelRound::Record(RoundVerdict verdict) {
    if (verdict.kind == RoundVerdict::Kind::Open) return verdict;
    verdicts_.push_back(verdict);
    // The result popup opens a moment from now: its pictures are made meanwhile, off the main thread.
    if (verdicts_.size() == 1)
        if (auto* popups = engine().FindObjectOfType<engine::HiddenScreenPictures>()) popups->Ready();
    return verdict;
}
