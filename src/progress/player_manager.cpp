/*
 * Runs the garage screen around one index into the vehicle catalogue. PlayerManager sets the index
 * in Awake, moves it with two buttons that wrap at both ends, and after each move redraws the
 * picture and then the stat labels. Pictures come from an instantiated copy of a kind's first car
 * template and are cached by kind. When ActionUpgrade is enabled it loads saved stats into the
 * selected catalogue entry and has the garage redraw its labels, then listens to its own buttons
 * until it is disabled.
 */
#include "progress/player_manager.h"

#include <fmt/format.h>

#include <string>

#include "level/level_markers.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "progress/util/saved_entries.h"

namespace {

constexpr const char* kHeartTag = " <sprite name=heart>";

void SetLabel(engine::Text* label, const std::string& text) {
    // A label that is not set is skipped, so the remaining labels are still filled.
    if (label) label->SetText(text);
}

// Speeds and earnings print in their shortest form ("2.2", never "2.200000047683716") with a "%" sign.
template <class Number>
std::string Percent(Number value) {
    // The argument's type decides the digits: a float 2.2 prints as 2.2, but widened to double
    // before the call it would print its long form.
    return fmt::format("{}%", value);
}

}  // namespace

void PlayerManager::Awake() {
    const int32_t kinds = KindCount();
    if (kinds == 0) {
        engine::Debug::LogWarning(
            fmt::format("PlayerManager on \"{}\": the vehicle catalogue is empty; the garage shows nothing",
                        gameObject().name()));
        // With an empty catalogue index 0 is out of range too, so SelectedKind gives null and the
        // two drawing calls below change nothing on screen.
        _selectedOption = 0;
    } else {
        _selectedOption = Util::SavedEntries::PlayerSelected(kinds);
    }
    ChangeSprite();
    SetDataRelatedParameter();
    // The listeners keep a handle and not the bare pointer, and ask it at each tap; when it yields
    // null the tap is ignored.
    engine::Handle<PlayerManager> self(this);
    if (engine::Button* right = buttonRight.get())
        right->onClick().AddListener([self] {
            if (PlayerManager* p = self.get()) p->ActionNext();
        });
    if (engine::Button* left = buttonLeft.get())
        left->onClick().AddListener([self] {
            if (PlayerManager* p = self.get()) p->ActionPrev();
        });
}

// A missing catalogue counts as empty, so a count above zero also proves that playerSO is set.
// SelectedKind relies on this before it dereferences it.
int32_t PlayerManager::KindCount() const {
    return playerSO ? static_cast<int32_t>(playerSO->players.size()) : 0;
}

InfoPlayerSO* PlayerManager::SelectedKind() const {
    if (_selectedOption < 0 || _selectedOption >= KindCount()) return nullptr;
    // Points at the catalogue's own entry and not at a copy, so stats loaded through it are what
    // later readers of the catalogue see.
    return &playerSO->players[static_cast<size_t>(_selectedOption)];
}

// Expects a kind within the catalogue; ChangeSprite makes sure of that by calling SelectedKind
// first.
engine::Sprite PlayerManager::GaragePicture(int32_t kind) {
    const size_t index = static_cast<size_t>(kind);
    // Both vectors grow together and on demand: asking for kind 3 first makes them four long, with
    // the other kinds marked as unread.
    if (pictures_.size() <= index) {
        pictures_.resize(index + 1);
        pictureRead_.resize(index + 1, false);
    }
    if (pictureRead_[index]) return pictures_[index];
    // Marked before the work starts, so a failure is remembered as well: the next visit returns
    // the empty sprite without another warning or another car.
    pictureRead_[index] = true;
    const InfoPlayerSO& info = playerSO->players[index];
    const engine::TemplateRef first = info.PlayerTemplates().empty() ? nullptr : info.PlayerTemplates()[0];
    if (!first) {
        engine::Debug::LogWarning(
            fmt::format("PlayerManager: vehicle kind {} has no car template; its "
                        "garage picture stays as it was",
                        kind));
        return {};
    }
    if (!previews_) {
        engine::SceneObject& holder = scene().CreateObject("GaragePreviews");
        // The holder is switched off before the first car goes in, so the copies are created under
        // an inactive parent. One holder serves all kinds.
        holder.SetActive(false);
        previews_ = &holder;
    }
    engine::SceneObject* car = scene().Instantiate(first, previews_.get());
    // Each step passes a null on, so a missing car, container, vehicle or sprite component ends in
    // the same single warning below.
    const PlayerContainer* container = car ? car->GetComponent<PlayerContainer>() : nullptr;
    const engine::SceneObject* vehicle = container ? container->Player() : nullptr;
    const SpritePlayer* sprites = vehicle ? vehicle->GetComponent<SpritePlayer>() : nullptr;
    if (sprites) pictures_[index] = sprites->PlayerCarHomeUI();
    if (!pictures_[index])
        engine::Debug::LogWarning(
            fmt::format("PlayerManager: car template \"{}\" of vehicle kind {} has no garage picture",
                        first->name, kind));
    return pictures_[index];
}

void PlayerManager::ChangeSprite() {
    if (!SelectedKind()) return;
    _spritePlayer = GaragePicture(_selectedOption);
    // Without a picture the image keeps showing the previous one.
    if (!_spritePlayer) return;
    if (engine::Image* picture = playerShowUI.get()) {
        picture->SetSprite(_spritePlayer);
        picture->transform().SetLocalScale({1, 1, 1});
    }
}

void PlayerManager::SetDataRelatedParameter() {
    // Fetched again on each call and before the early returns, since the three label methods read
    // this member.
    _relatedParameter = GetComponent<RelatedParameter>();
    const InfoPlayerSO* kind = SelectedKind();
    if (!kind) return;
    if (!_relatedParameter) {
        engine::Debug::LogWarning(fmt::format(
            "PlayerManager on \"{}\": no RelatedParameter beside it; the stat labels stay as they are",
            gameObject().name()));
        return;
    }
    UpdateUISpeed(*kind);
    UpdateUIArmor(*kind);
    UpdateUIEarning(*kind);
}

void PlayerManager::ActionNext() {
    const int32_t kinds = KindCount();
    if (kinds == 0) return;
    // With three kinds the index runs 0, 1, 2, 0. The test for a negative index also brings an
    // out-of-range value back to the start.
    _selectedOption = _selectedOption + 1 >= kinds || _selectedOption < 0 ? 0 : _selectedOption + 1;
    ChangeSprite();
    SetDataRelatedParameter();
}

void PlayerManager::ActionPrev() {
    const int32_t kinds = KindCount();
    if (kinds == 0) return;
    // With three kinds, 0 steps to 2. An index left too high, such as 7, also lands on the last
    // kind, because 6 is not below 3.
    _selectedOption =
        _selectedOption - 1 < 0 || _selectedOption - 1 >= kinds ? kinds - 1 : _selectedOption - 1;
    ChangeSprite();
    SetDataRelatedParameter();
}

void PlayerManager::UpdateUISpeed(const InfoPlayerSO& infoPlayer) {
    RelatedParameter* labels = _relatedParameter.get();
    if (!labels) return;
    // The next value is computed in the stat's own single precision, as the car will drive it.
    const float next = infoPlayer.Speed() + 1.0f;
    SetLabel(labels->CurrentSpeed(), Percent(infoPlayer.Speed()));
    SetLabel(labels->UpdateSpeed(), Percent(next));
}

void PlayerManager::UpdateUIArmor(const InfoPlayerSO& infoPlayer) {
    RelatedParameter* labels = _relatedParameter.get();
    if (!labels) return;
    SetLabel(labels->CurrentArmor(), std::to_string(infoPlayer.Health()) + kHeartTag);
    // Widened before adding, so a health of 2147483647 shows 2147483648 as the next value and does
    // not overflow.
    SetLabel(labels->UpdateArmor(), std::to_string(int64_t{infoPlayer.Health()} + 1) + kHeartTag);
}

void PlayerManager::UpdateUIEarning(const InfoPlayerSO& infoPlayer) {
    RelatedParameter* labels = _relatedParameter.get();
    if (!labels) return;
    SetLabel(labels->CurrentEarning(), Percent(infoPlayer.Earning()));
    SetLabel(labels->UpdateEarning(), Percent(int64_t{infoPlayer.Earning()} + 1));
}

void ActionUpgrade::OnEnable() {
    PlayerManager* garage = playerManager.get();
    if (!garage) {
        engine::Debug::LogWarning(fmt::format(
            "ActionUpgrade on \"{}\": no garage (PlayerManager) set; the upgrade buttons do nothing",
            gameObject().name()));
        // Returns before any button is wired, so OnDisable later finds an empty list.
        return;
    }
    if (InfoPlayerSO* kind = garage->SelectedKind()) {
        // The saved stats are looked up by the kind's index as decimal text, so the third kind is
        // read under "2".
        kind->LoadData(std::to_string(garage->SelectedOption()));
        // The garage drew its labels before the saved stats were read: show what the car will drive with.
        garage->SetDataRelatedParameter();
    }
    engine::Handle<ActionUpgrade> self(this);
    // Keeps each button together with the id of its listener, which lets OnDisable take off
    // exactly these listeners and leave others on the same button. A button that is not set is
    // passed over.
    auto wire = [&](const engine::Handle<engine::Button>& button, void (ActionUpgrade::*action)()) {
        if (engine::Button* b = button.get())
            listeners_.push_back({button, b->onClick().AddListener([self, action] {
                                      if (ActionUpgrade* a = self.get()) (a->*action)();
                                  })});
    };
    wire(upgradeSpeed, &ActionUpgrade::UpgradeSpeed);
    wire(upgradeArmor, &ActionUpgrade::UpgradeArmor);
    wire(upgradeEarn, &ActionUpgrade::UpgradeEarn);
}

void ActionUpgrade::OnDisable() {
    // A later activation wires the buttons again: one tap must stay one line.
    for (auto& [button, id] : listeners_)
        if (engine::Button* b = button.get()) b->onClick().RemoveListener(id);
    // Emptied so that a later disable does not try to remove ids that are already gone.
    listeners_.clear();
}

void ActionUpgrade::UpgradeSpeed() {
    engine::Debug::Log("Upgrade Speed");
}

void ActionUpgrade::UpgradeArmor() {
    engine::Debug::Log("Upgrade Armor");
}

void ActionUpgrade::UpgradeEarn() {
    engine::Debug::Log("Upgrade Earn");
}
