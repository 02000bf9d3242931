#include "outcome/trigger_controller.h"

#include "outcome/player_info.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"

void TriggerController::OnEnable() { _playerInfo = GetComponent<PlayerInfo>(); }

engine::Routine TriggerController::DisplayAnimLose(float delay) {
    co_await engine::Wait(delay);
    PlayerInfo* info = _playerInfo.get();
    if (!info || info->IsFinish()) co_return;
    const auto& anchors = info->EmotionPoints();
    size_t which = info->IsHorizontal() || info->IsFlipY() ? 0 : 1;
    engine::SceneObject* anchor = which < anchors.size() ? anchors[which].get() : nullptr;
    if (!anchor || !info->AnimLoseEmotion()) co_return;
    scene().Instantiate(info->AnimLoseEmotion(), anchor->transform().position(), 0, &gameObject());
}
