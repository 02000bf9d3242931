#pragma once
// The garage of the main menu: PlayerManager steps through the vehicle kinds of the player data asset
// with the left and right buttons and shows the selected kind's picture; RelatedParameter holds the
// stat labels it fills (each stat's value now and after one upgrade step); ActionUpgrade wires the
// three upgrade buttons. The selection is stored only when play starts (TapToPlay).
#include <cstdint>
#include <memory>
#include <vector>

#include "level/catalogues.h"
#include "platform/assets/sprite.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

// The nine stat labels of the garage, each reachable through a property of the same name.
class RelatedParameter : public engine::Component {
  public:
    engine::Handle<engine::Text> currentSpeed, updateSpeed, coinUpdateSpeed;
    engine::Handle<engine::Text> currentArmor, updateArmor, coinUpdateArmor;
    engine::Handle<engine::Text> currentEarning, updateEarning, coinUpdateEarning;

    engine::Text* CurrentSpeed() const { return currentSpeed.get(); }
    engine::Text* UpdateSpeed() const { return updateSpeed.get(); }
    engine::Text* CoinUpdateSpeed() const { return coinUpdateSpeed.get(); }
    engine::Text* CurrentArmor() const { return currentArmor.get(); }
    engine::Text* UpdateArmor() const { return updateArmor.get(); }
    engine::Text* CoinUpdateArmor() const { return coinUpdateArmor.get(); }
    engine::Text* CurrentEarning() const { return currentEarning.get(); }
    engine::Text* UpdateEarning() const { return updateEarning.get(); }
    engine::Text* CoinUpdateEarning() const { return coinUpdateEarning.get(); }
};

class PlayerManager : public engine::Component {
  public:
    std::shared_ptr<::PlayerSO> playerSO;        // the vehicle kinds, shared with the level scene
    engine::Handle<engine::Image> playerShowUI;  // the selected kind's picture
    engine::Handle<engine::Button> buttonLeft;   // may be absent
    engine::Handle<engine::Button> buttonRight;  // may be absent
    engine::Handle<RelatedParameter> _relatedParameter;
    engine::Sprite _spritePlayer;  // the picture last shown
    int32_t _selectedOption = 0;

    int32_t SelectedOption() const { return _selectedOption; }
    void SetSelectedOption(int32_t value) { _selectedOption = value; }
    const std::shared_ptr<::PlayerSO>& PlayerSO() const { return playerSO; }
    void SetPlayerSO(std::shared_ptr<::PlayerSO> value) { playerSO = std::move(value); }

    // The garage start: the saved selection (a saved index that names no kind gives kind 0 with a
    // warning), its picture and labels, and the two step buttons.
    void Awake() override;

    // Shows the selected kind's garage picture (from its first car template); without one the picture
    // stays as it was.
    void ChangeSprite();
    void SetDataRelatedParameter();
    // Step to the next or previous kind, wrapping at either end. Without kinds nothing happens.
    void ActionNext();
    void ActionPrev();
    void UpdateUISpeed(const InfoPlayerSO& infoPlayer);
    void UpdateUIArmor(const InfoPlayerSO& infoPlayer);
    void UpdateUIEarning(const InfoPlayerSO& infoPlayer);

    // The selected kind, or null when the catalogue has none.
    InfoPlayerSO* SelectedKind() const;

  private:
    int32_t KindCount() const;
    // The garage picture of the kind's first car template, read from a copy built once under an
    // inactive holder (so no car hook runs); empty when the template has none.
    engine::Sprite GaragePicture(int32_t kind);

    engine::Handle<engine::SceneObject> previews_;
    std::vector<engine::Sprite> pictures_;
    std::vector<bool> pictureRead_;
};

// The three upgrade buttons of the garage. A tap writes its debug line and changes nothing else: no
// price, step or level cap is defined yet.
class ActionUpgrade : public engine::Component {
  public:
    engine::Handle<PlayerManager> playerManager;
    engine::Handle<engine::Button> upgradeSpeed;
    engine::Handle<engine::Button> upgradeArmor;
    engine::Handle<engine::Button> upgradeEarn;

    // Loads the saved stats of the kind the garage selected, then wires the buttons. Put it after the
    // garage (on the same object or below it) so that the garage has read the selection.
    void OnEnable() override;
    void OnDisable() override;

    void UpgradeSpeed();
    void UpgradeArmor();
    void UpgradeEarn();

  private:
    std::vector<std::pair<engine::Handle<engine::Button>, int>> listeners_;
};
