/*
 * Fills one upgrade row from the stat, level, point and price it is given, and keeps none of them
 * between calls.
 */
#include "progress/upgrade_item_ui.h"

#include <fmt/format.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

void UpgradeItemUI::SetDataUI(Collection::StatsType stats, int32_t level, int32_t point, int32_t price) {
    // A handle that resolves to no label is passed over, so a row with a label left out still
    // fills the others.
    auto show = [](const engine::Handle<engine::Text>& label, const std::string& text) {
        if (engine::Text* l = label.get()) l->SetText(text);
    };
    show(title, fmt::format("{} LV{}", Collection::StatsTypeName(stats), level));
    // Widened to 64 bits before the addition: a point of 2147483647 shows 2147483648 as the next
    // one instead of overflowing.
    const int64_t next = int64_t{point} + 1;
    if (stats == Collection::StatsType::Health) {
        for (const auto& heart : healthImage)
            if (engine::Image* image = heart.get()) {
                image->gameObject().SetActive(true);
                engine::Debug::Log(fmt::format("Health image \"{}\" shown", image->gameObject().name()));
            }
        show(currentPoint, std::to_string(point));
        show(nextPoint, std::to_string(next));
    } else {
        show(currentPoint, fmt::format("{}%", point));
        show(nextPoint, fmt::format("{}%", next));
    }
    show(upgradePrice, std::to_string(price));
}
