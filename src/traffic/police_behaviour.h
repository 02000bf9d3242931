#pragma once
// The police pursuit. The player's cars of the first two categories report their positions here every
// physics tick while they drive, so that a chasing police car knows where to go.
#include "platform/core/component.h"
#include "platform/core/math.h"

class PoliceBehaviour : public engine::Component {
  public:
    engine::Vec3 CurrentPositionPlayer_1() const { return currentPositionPlayer_1; }
    void SetCurrentPositionPlayer_1(engine::Vec3 value) { currentPositionPlayer_1 = value; }
    engine::Vec3 CurrentPositionPlayer_2() const { return currentPositionPlayer_2; }
    void SetCurrentPositionPlayer_2(engine::Vec3 value) { currentPositionPlayer_2 = value; }

  private:
    engine::Vec3 currentPositionPlayer_1;
    engine::Vec3 currentPositionPlayer_2;
};
