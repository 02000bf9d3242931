#pragma once
// The drawing line of a car: the path the player draws, shown as a round-capped strip in the car's
// colour above the map and below the cars.
#include "platform/core/template.h"

namespace content {

inline constexpr const char* kDrawLineTemplate = "DrawLine";
inline constexpr float kDrawLineWidth = 0.16f;
inline constexpr int kDrawLineSortingOrder = 150;

engine::TemplateRef RegisterLineTemplate(engine::TemplateRegistry& templates);

}  // namespace content
