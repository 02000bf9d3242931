#pragma once
// The contact rules of one player car. Path following starts its lose emotion when the car runs out of
// path without having arrived.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"

class PlayerInfo;

class TriggerController : public engine::Component {
public:
    void OnEnable() override;

    // After `delay` seconds, shows the lose emotion over the car unless it has finished by then.
    engine::Routine DisplayAnimLose(float delay);

private:
    engine::Handle<PlayerInfo> _playerInfo;
};
