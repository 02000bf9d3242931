/*
 * Moves a car along its curve one physics tick at a time. SetPath must supply points first; each
 * tick then aims at the curve near targetIndex, turns the car, reports it to the police, moves the
 * body and advances the index on arrival. Reaching the last drawn point clears the path, which
 * stops the driving, and the round's verdict decides whether the loss routine runs.
 */
#include "driving/follow_path.h"

#include <cmath>

#include "audio/audio_manager.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "outcome/level_round.h"
#include "outcome/player_info.h"
#include "outcome/trigger_controller.h"
#include "platform/core/engine.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/sprite_renderer.h"
#include "traffic/police_behaviour.h"
#include "ui/screen_manager.h"

void FollowPath::OnEnable() {
    spriteRenderer = GetComponent<engine::SpriteRenderer>();
    _screenManager = engine().FindObjectOfType<ScreenManager>();
    _playerInfo = GetComponent<PlayerInfo>();
    _spritePlayer = GetComponent<SpritePlayer>();
    policeBehaviour = engine().FindObjectOfType<PoliceBehaviour>();
    _triggerController = GetComponent<TriggerController>();
    body = GetComponent<engine::Rigidbody2D>();
    _delivery = GetComponent<Delivery>();
}

void FollowPath::SetPath(const std::vector<engine::Vec3>& newPath) {
    // An early return here leaves the path and progress already in use untouched.
    if (newPath.empty()) return;
    path = newPath;
    // The repeats give the curve points beyond the drawn end, and the end test in FixedUpdate
    // counts on exactly three of them.
    for (int i = 0; i < 3; ++i) path.push_back(newPath.back());
    targetIndex = 0;
    curve.emplace(path);
}

void FollowPath::FixedUpdate() {
    if (path.empty() || targetIndex >= static_cast<int32_t>(path.size()) || !curve) return;
    PlayerInfo* info = _playerInfo.get();
    engine::Rigidbody2D* rb = body.get();
    if (!info || !rb) return;
    // Refreshed before getPositionByPlayer, which uses it to choose the police slot; without a
    // Delivery the last value stays.
    if (Delivery* delivery = _delivery.get()) categoryCar = delivery->PointCategory();

    const float v = info->Speed();
    const float dt = engine().clock().fixedDeltaTime();
    // The look-ahead is added to the curve parameter, not measured as distance: at speed 5 and a
    // 0.02 s tick, index 3 samples t = 3.1.
    const engine::Vec2 target = curve->GetPosition(static_cast<float>(targetIndex) + v * dt);
    const engine::Vec2 d = target - rb->position();
    const float length = d.Length();
    // A target practically at the body gives a zero direction, which avoids dividing by zero and
    // leaves the car in place this tick.
    const engine::Vec2 direction = length > kDirectionEpsilon ? d / length : engine::Vec2{};

    DebugDirection(direction);
    getPositionByPlayer();
    rb->MovePosition(rb->position() + direction * (v * dt));

    if (engine::Vec3::Distance(transform().position(), {target.x, target.y, 0}) >= kArrivalDistance) return;
    targetIndex += 1;
    if (AudioManager* audio = AudioManager::Instance()) audio->Play("motorcycleSfx");
    // With 5 drawn points the path holds 8; arriving at index 4 raises targetIndex to 5, which is
    // 8 - 3.
    if (targetIndex != static_cast<int32_t>(path.size()) - 3) return;

    // The last drawn point: this car has finished without arriving anywhere.
    MapManager* mapManager = _screenManager ? _screenManager->MapManager() : nullptr;
    const RoundVerdict verdict = mapManager ? mapManager->Round().PathEnded() : RoundVerdict{};
    if (TriggerController* trigger = _triggerController.get())
        StartRoutine(trigger->DisplayAnimLose(kLoseEmotionDelay));
    // An empty path makes later ticks return at once, so this ending is handled once per path.
    path.clear();
    if (verdict.IsLoss()) {
        if (AudioManager* audio = AudioManager::Instance()) audio->StopAll();
        StartRoutine(EndGameRoutine());
    }
}

void FollowPath::DebugDirection(engine::Vec3 direction) {
    const float angle = std::atan2(direction.y, direction.x) * engine::kRad2Deg;
    transform().SetRotation(angle + kFacingOffsetDegrees);
    PlayerInfo* info = _playerInfo.get();
    SpritePlayer* sprites = _spritePlayer.get();
    engine::SpriteRenderer* renderer = spriteRenderer.get();
    // Equal components count as vertical. Each branch updates just its own flip flag in
    // PlayerInfo, so the other keeps its last value.
    if (std::fabs(direction.x) > std::fabs(direction.y)) {
        if (info) info->SetIsHorizontal(true);
        if (renderer) {
            if (sprites) renderer->SetSprite(sprites->PlayerCarHorizontal());
            renderer->SetFlipX(direction.x > 0);
            if (info) info->SetIsFlipX(renderer->flipX());
        }
    } else {
        if (info) info->SetIsHorizontal(false);
        if (renderer) {
            if (sprites) renderer->SetSprite(sprites->PlayerCarVerticle());
            renderer->SetFlipX(false);
        }
        if (info) info->SetIsFlipY(direction.y > 0);
    }
}

void FollowPath::getPositionByPlayer() {
    PoliceBehaviour* police = policeBehaviour.get();
    if (!police) return;
    if (categoryCar == PointCategory::ShopA)
        police->SetCurrentPositionPlayer_1(transform().position());
    else if (categoryCar == PointCategory::ShopB)
        police->SetCurrentPositionPlayer_2(transform().position());
}

engine::Routine FollowPath::EndGameRoutine() {
    co_await engine::Wait(kLossReportDelay);
    // The handle is read after the wait, so a null one at that moment skips the report.
    if (ScreenManager* screen = _screenManager.get())
        screen->ShowUIResult(false, -1, -1, LossCause::PathEnded);
}
