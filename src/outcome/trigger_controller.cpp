/*
 * Turns the trigger contacts of a player car into their outcomes. A contact first fixes the
 * contact point, then the tag of the touched object picks one branch: pickups go to the tally,
 * wrecks and arrivals to the round. A wreck is told to the round at once but reaches the screen
 * only after a delayed routine, while an arrival that decides the level is shown immediately. The
 * contact point and the stored loss cause are shared between these steps, so they must be set
 * before the label and the routines that read them.
 */
#include "outcome/trigger_controller.h"

#include <optional>
#include <string>

#include <fmt/format.h>

#include "audio/audio_manager.h"
#include "effects/camera_shake.h"
#include "effects/particle_manager.h"
#include "level/level_enums.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "outcome/level_round.h"
#include "outcome/map_result.h"
#include "outcome/player_info.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider2d.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/text.h"
#include "progress/util/saved_entries.h"
#include "traffic/bot_car_controller.h"
#include "ui/screen_manager.h"

namespace {

void PlaySound(const char* name) {
    if (AudioManager* audio = AudioManager::Instance()) audio->Play(name);
}

bool HasTag(const engine::SceneObject& o, Tag tag) {
    return o.CompareTag(TagName(tag));
}

}  // namespace

bool EarnsBonusPopup(std::string_view savedKeyCounter, int32_t keysThisLevel) {
    const std::optional<int32_t> saved = Util::ParseDecimal(savedKeyCounter);
    // A counter of "3" with one key from this level passes; "7" with none does not, so a large
    // saved count is not enough by itself.
    return saved && *saved >= TriggerController::totalKeysPerBounus && keysThisLevel >= 1;
}

void TriggerController::OnEnable() {
    // Any of these look-ups may come back empty, so the methods below test each handle before they
    // use it.
    _mapResult = engine().FindObjectOfType<MapResult>();
    _screenManager = engine().FindObjectOfType<ScreenManager>();
    _mapManager = engine().FindObjectOfType<MapManager>();
    _playerInfo = GetComponent<PlayerInfo>();
}

void TriggerController::OnTriggerEnter2D(engine::Collider2D& other) {
    engine::SceneObject& touched = other.gameObject();
    const engine::Vec2 here = transform().position().xy();
    // The point comes from the first collider found on the object, which need not be the one that
    // was touched; `other` serves when none is found.
    const engine::Collider2D* first = touched.GetComponent<engine::Collider2D>();
    const engine::Vec2 nearest = first ? first->ClosestPoint(here) : other.ClosestPoint(here);
    pointContact = {nearest.x, nearest.y, 0};
    // Comes after pointContact is set, because a branch that costs a hit point places its label
    // there.
    CheckCodition(touched);
}

void TriggerController::CheckCodition(engine::SceneObject& other) {
    PlayerInfo* info = _playerInfo.get();
    // The tests form one chain, so a contact takes at most one branch, and an object with none of
    // these tags has no effect.
    if (HasTag(other, Tag::Star)) {
        CollectionStar(other);
    } else if (HasTag(other, Tag::Coin)) {
        CollectionCoin(other);
    } else if (HasTag(other, Tag::Key)) {
        CollectionKey(other);
    } else if (HasTag(other, Tag::Obstacle_B)) {
        // The cause must be stored before EndGameRoutine starts, since that routine copies it. The
        // hit point taken below only feeds the display: an obstacle loses the level however many
        // are left.
        ReportWreck(LossCause::Obstacle);
        StopCar();
        ShowHPHit(kHitPointLoss);
        StartRoutine(DisplayAnimDeath(kDeathEmotionDelay));
        StartRoutine(EndGameRoutine(kWreckLossDelay));
    } else if (HasTag(other, Tag::Obstace_Pool)) {
        // The car sinks where it drives: it keeps following its path, and later contacts still count.
        if (info) info->SetIsFinish(true);
        ReportWreck(LossCause::Water);
        ShowHPHit(kHitPointLoss);
        // The three routines run side by side from the contact: the sprite's alpha is set between
        // 0.5 and 0.7 s, the splash appears at 0.6 s, and the loss is reported at 2 s.
        StartRoutine(FadeOut(kWaterFadeTotal, kWaterFadeStart, kWaterFadeEnd));
        StartRoutine(SpawnAnimWater(kSplashDelay));
        StartRoutine(EndGameRoutine(kWaterLossDelay));
    } else if (HasTag(other, Tag::Player)) {
        ReportWreck(LossCause::PlayerCrash);
        PlaySound("crashSfx");
        PlaySound("fireSfx");
        // Each car handles only itself here; the other one is stopped by its own controller when
        // it gets the contact.
        StopCar();
        ShowHPHit(kHitPointLoss);
        StartRoutine(DisplayAnimDeath(kDeathEmotionDelay));
        SpawnCrash();
        // Both cars of a crash get here; the camera shakes once.
        CameraShake* shake = CameraShake::Instance();
        if (shake && !shake->isShaking)
            StartRoutine(CameraShake::Shake(kCrashShakeDuration, kCrashShakeMagnitude));
        StartRoutine(EndGameRoutine(kWreckLossDelay));
    } else if (HasTag(other, Tag::Obstacle_A)) {
        BotCarController* bot = other.GetComponent<BotCarController>();
        if (!bot) {
            engine::Debug::LogWarning(
                fmt::format("TriggerController: '{}' is tagged Obstacle_A but has no BotCarController; the "
                            "contact is ignored",
                            other.name()));
            return;
        }
        switch (bot->CategoryBot()) {
            case CategoryBot::People:
                PlaySound("humanSfx");
                CheckCoditionLose();
                break;
            case CategoryBot::Car:
            case CategoryBot::Police:
            case CategoryBot::Ambulance:
            case CategoryBot::PoliceFollow:
                // Counted before the hit is judged, so the round's count includes this contact
                // even when it is the one that wrecks the car.
                if (bot->CategoryBot() == CategoryBot::PoliceFollow && _mapManager)
                    _mapManager->Round().PoliceHit();
                PlaySound("crashSfx");
                PlaySound("fireSfx");
                CheckCoditionLose();
                break;
            // Touching a bike costs nothing: no sound, no hit point and no shake.
            case CategoryBot::Bike:
                break;
        }
    } else if (HasTag(other, Tag::Shop)) {
        CollectionPackage(other);
    } else if (HasTag(other, Tag::Target)) {
        // Set at any destination, matching or not, and before the arrival is judged.
        // DisplayAnimLose reads this flag and then shows no emotion for the car.
        if (info) info->SetIsFinish(true);
        CheckGameFinish(other);
    }
}

void TriggerController::CheckCoditionLose() {
    // Must come before the test below, which reads what is left after the hit: a car with 2 points
    // keeps 1 and drives on, a car with 1 is left with 0 and is wrecked.
    ShowHPHit(kHitPointLoss);
    SpawnCrash();
    StartRoutine(CameraShake::Shake(kBotShakeDuration, kBotShakeMagnitude));
    PlayerInfo* info = _playerInfo.get();
    if (!info) return;
    if (info->Player_HP() > 0) {
        // The car drives on, dizzy: one more hit wrecks it.
        if (engine::SceneObject* dizzy = info->DizzyObject()) dizzy->SetActive(true);
        return;
    }
    ReportWreck(LossCause::BotHit);
    StopCar();
    StartRoutine(DisplayAnimDeath(kDeathEmotionDelay));
    StartRoutine(EndGameRoutine(kWreckLossDelay));
}

void TriggerController::ReportWreck(LossCause cause) {
    // Stored even when there is no map manager, so the delayed report still has its cause. The
    // round's verdict is not needed here, because the callers start the loss themselves.
    lossCause_ = cause;
    if (MapManager* mapManager = _mapManager.get()) mapManager->Round().Wrecked(cause);
}

void TriggerController::CollectionStar(engine::SceneObject& star) {
    PlaySound("getStarSfx");
    // The pickup leaves the scene even when no tally is found to count it.
    engine().Destroy(star);
    if (MapResult* result = _mapResult.get()) result->CollectStar();
}

void TriggerController::CollectionCoin(engine::SceneObject& coin) {
    PlaySound("earnCoinSfx");
    engine().Destroy(coin);
    if (MapResult* result = _mapResult.get()) result->CollectCoin();
}

void TriggerController::CollectionKey(engine::SceneObject& key) {
    engine().Destroy(key);
    if (MapResult* result = _mapResult.get()) result->CollectKey();
}

void TriggerController::CollectionPackage(engine::SceneObject& shop) {
    const Shop* point = shop.GetComponent<Shop>();
    Delivery* delivery = GetComponent<Delivery>();
    if (!point || !delivery) {
        engine::Debug::LogWarning(
            fmt::format("TriggerController: pickup point '{}' or car '{}' lacks its Shop or "
                        "Delivery; no package is loaded",
                        shop.name(), gameObject().name()));
        return;
    }
    // Only the car changes; the pickup point stays as it is, so other cars of the same category
    // can load here too. A second touch by a loaded car does nothing.
    if (point->GetPointCategoryShop() == delivery->PointCategory() && !delivery->IsReceisve())
        delivery->SetIsReceisve(true);
}

void TriggerController::CheckGameFinish(engine::SceneObject& target) {
    Shop* destination = target.GetComponent<Shop>();
    Delivery* delivery = GetComponent<Delivery>();
    MapResult* result = _mapResult.get();
    MapManager* mapManager = _mapManager.get();
    // All four are checked before anything changes, so an arrival that cannot be judged neither
    // stops the car nor reaches the round.
    if (!destination || !delivery || !result || !mapManager) {
        engine::Debug::LogWarning(
            fmt::format("TriggerController: the arrival of '{}' at '{}' cannot be judged (missing "
                        "Shop, Delivery, MapResult or MapManager)",
                        gameObject().name(), target.name()));
        return;
    }
    const bool matches = destination->GetPointCategoryShop() == delivery->PointCategory();
    const bool counts = matches && destination->IsTrigger();
    // At another category's destination, or at one already used, the car keeps its speed.
    if (counts) StopCar();
    // Arrivals that do not count are reported as well, since the round may still answer with a
    // verdict. The open flag is passed as it was on contact; closing the destination first would
    // make this arrival look like a repeat.
    const RoundVerdict verdict =
        mapManager->Round().Arrived(matches, destination->IsTrigger(), delivery->IsReceisve());
    if (verdict.kind == RoundVerdict::Kind::Open) {
        // More cars to come: this destination never counts a second arrival.
        if (counts) destination->SetIsTrigger(false);
        return;
    }
    if (verdict.IsLoss()) {
        // Stored first because LoseGame takes its cause from this field.
        lossCause_ = verdict.cause;
        LoseGame();
        return;
    }
    if (AudioManager* audio = AudioManager::Instance()) audio->StopAll();
    ParticleManager::PlayParticleWinSystems();
    // Added before Coins() is read for the popup, or the total shown would lack the bonus: two
    // coin icons at 5 each plus 10 give 20.
    result->DefaultCollectCoin();
    ScreenManager* screen = _screenManager.get();
    if (!screen) {
        engine::Debug::LogError("TriggerController: no ScreenManager in the scene; the win cannot be shown");
        return;
    }
    // The level's keys join the saved count in the win's own commit, with its coins and next level; the
    // popup choice already counts them.
    screen->CountKeysOfWin(result->Keys());
    // KeyCounterAfterWin only computes the text. With 2 keys saved and 1 picked up it gives "3",
    // and the bonus popup opens; with none picked up the result popup is shown whatever is saved.
    if (EarnsBonusPopup(MapResult::KeyCounterAfterWin(result->Keys()), result->Keys()))
        screen->ShowUIBonus(result->Stars(), result->Coins());
    else
        screen->ShowUIResult(true, result->Stars(), result->Coins());
}

void TriggerController::ShowHPHit(int32_t lostHP) {
    PlayerInfo* info = _playerInfo.get();
    if (!info) return;
    if (engine::SceneObject* indicator = info->UIHealthPoint()) indicator->SetActive(true);
    if (engine::Text* label = info->HPLostText()) {
        label->transform().SetPosition(pointContact);
        label->SetText(fmt::format("-{}", lostHP));
    }
    // Taken off even when the indicator or label is missing, and not held at zero: a sinking car
    // with 1 point that then hits a bot goes to 0 and on to -1, which CheckCoditionLose treats
    // like 0.
    info->SetPlayer_HP(info->Player_HP() - lostHP);
}

void TriggerController::StopCar() {
    if (PlayerInfo* info = _playerInfo.get()) info->SetSpeed(0);
}

void TriggerController::LoseGame() {
    ReportLoss(lossCause_);
}

// Takes the cause as an argument so that a delayed loss can name its own event after lossCause_
// has moved on.
void TriggerController::ReportLoss(LossCause cause) {
    if (ScreenManager* screen = _screenManager.get())
        screen->ShowUIResult(false, -1, -1, cause);
    else
        engine::Debug::LogError("TriggerController: no ScreenManager in the scene; the loss cannot be shown");
}

void TriggerController::SpawnCrash() {
    PlayerInfo* info = _playerInfo.get();
    if (info && info->AnimCrash()) scene().Instantiate(info->AnimCrash(), transform().position(), 0);
}

void TriggerController::SpawnEmotion(const engine::TemplateRef& emotion) {
    PlayerInfo* info = _playerInfo.get();
    if (!info || !emotion) return;
    const auto& anchors = info->EmotionPoints();
    // Entry 1 is used only when both flags are false. If the list holds a single anchor, the
    // bounds check below turns that into null and a warning instead of a read past the end.
    const size_t which = info->IsHorizontal() || info->IsFlipY() ? 0 : 1;
    engine::SceneObject* anchor = which < anchors.size() ? anchors[which].get() : nullptr;
    if (!anchor) {
        engine::Debug::LogWarning(
            fmt::format("TriggerController: car '{}' has no emotion anchor {}; no emotion is shown",
                        gameObject().name(), which));
        return;
    }
    scene().Instantiate(emotion, anchor->transform().position(), 0, &gameObject());
}

engine::Routine TriggerController::FadeOut(float totalDuration, float startTime, float endTime) {
    // Held as a handle and tested again before each colour change, because the sprite may be gone
    // after a wait for the next frame.
    engine::Handle<engine::SpriteRenderer> sprite = GetComponent<engine::SpriteRenderer>();
    if (!sprite) co_return;
    float elapsed = 0;
    // Read once at the start, so inside the time window this routine overwrites any colour set by
    // other code in the meantime.
    const engine::Color color = sprite->color();
    const float duration = endTime - startTime;
    const float startAlpha = color.a * (1 - engine::Clamp01((startTime - elapsed) / duration));
    const float endAlpha = color.a * (1 - engine::Clamp01((endTime - elapsed) / duration));
    while (elapsed < totalDuration) {
        elapsed += engine().clock().deltaTime();
        if (startTime <= elapsed && elapsed <= endTime) {
            const float t = engine::Clamp01((elapsed - startTime) / duration);
            if (sprite)
                sprite->SetColor({color.r, color.g, color.b, startAlpha + t * (endAlpha - startAlpha)});
        }
        co_await engine::NextFrame();
    }
}

engine::Routine TriggerController::SpawnAnimWater(float timeWailt) {
    co_await engine::Wait(timeWailt);
    // Looked up after the wait, and the position is read then too: a sinking car keeps moving, and
    // the splash belongs where it is by that time.
    PlayerInfo* info = _playerInfo.get();
    if (info && info->AnimTouchWater())
        scene().Instantiate(info->AnimTouchWater(), transform().position(), 0);
}

engine::Routine TriggerController::EndGameRoutine(float timeWait) {
    const LossCause cause = lossCause_;  // the event that started this wait, whatever follows it
    co_await engine::Wait(timeWait);
    // Every wreck runs its own wait. A car that enters water at 0 s and hits an obstacle at 0.5 s
    // reports Obstacle at 1.5 s and Water at 2 s.
    ReportLoss(cause);
}

engine::Routine TriggerController::DisplayAnimDeath(float delay) {
    co_await engine::Wait(delay);
    // The anchor is picked after the wait, from the heading flags as they are by then.
    if (PlayerInfo* info = _playerInfo.get()) SpawnEmotion(info->AnimDeathEmotion());
}

engine::Routine TriggerController::DisplayAnimLose(float delay) {
    co_await engine::Wait(delay);
    PlayerInfo* info = _playerInfo.get();
    // Checked after the delay, so a car that sinks or touches a destination in the meantime shows
    // no lose emotion.
    if (!info || info->IsFinish()) co_return;
    SpawnEmotion(info->AnimLoseEmotion());
}
