#pragma once
// The bot road users that levels spawn on their routes, one template per kind:
//   "person_1".."person_3", "dog" (People), "bot_car_1", "bot_car_2" (Car), "bot_bike" (Bike),
//   "bot_police" (Police), "bot_ambulance" (Ambulance), "bot_police_follow" (PoliceFollow, the pursuer).
// Each is tagged "Obstacle_A" and carries a sprite renderer, a two-clip frame animation (up-down and
// left-right), a trigger collider the size of its sprite and a BotCarController of its category.
#include <string_view>
#include <vector>

namespace engine {
class Engine;
}

namespace content {

// Names of the bot templates, in registration order.
const std::vector<std::string_view>& BotTemplateNames();

void RegisterBotTemplates(engine::Engine& engine);

}  // namespace content
