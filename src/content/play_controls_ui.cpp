/*
 * Adds the player's controls to a level HUD that is already built: four buttons at the ends of the
 * bottom strip and a separate pause canvas. BuildPlayControls puts one PlayControls component on
 * the strip and fills in its pointers as the parts are made. Each button is tied by OnClick to a
 * method of that component, so the layout here holds no game logic. Parts carries the scene and
 * the asset module and makes the nodes, faces, labels and buttons.
 */
#include "content/play_controls_ui.h"

#include <string>

#include "content/ui_builder.h"
#include "platform/assets/assets.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "ui/play_controls.h"
#include "ui/play_speed.h"
#include "ui/screen_tag.h"

namespace content {

namespace {

constexpr Color kBlue = Color::FromBytes(62, 149, 232);
constexpr Color kGreen = Color::FromBytes(76, 194, 74);
constexpr Color kOrange = Color::FromBytes(255, 154, 46);
constexpr int kPauseOrder = 25;  // over the HUD and the popups, under the offline notice
constexpr float kSlotSize = 100;
constexpr float kSlotFromEdge = 72;  // slot centre from the strip's side
// A slot ends 72 + 50 = 122 units from the side, so this inset leaves a gap of 18 units.
constexpr float kHintInset = 140;    // each side of the hint leaves room for a slot

class Parts {
  public:
    explicit Parts(engine::Scene& scene) : scene_(scene), assets_(scene.engine().module<engine::Assets>()) {}

    engine::Sprite Sprite(const std::string& path) {
        // Without an asset module the controls are still built, only with empty sprites.
        return assets_ ? assets_->LoadSprite(path) : engine::Sprite{};
    }

    // Both anchors are the same point, so the size delta is the full size and the position is
    // measured from that point of the parent.
    SceneObject& Node(SceneObject& parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
        SceneObject& o = scene_.CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.SetAnchors(anchor, anchor);
        rt.SetAnchoredPosition(position);
        rt.SetSizeDelta(size);
        return o;
    }

    // The sliced borders keep the corners in shape while the middle stretches, so one picture
    // serves the small slots and the large panel. Callers set the corner scale, from 0.8 for a
    // slot to 2.0 for the panel.
    engine::Image& Face(SceneObject& o, Color color, float cornerScale) {
        auto& face = o.AddComponent<engine::Image>();
        face.SetSprite(Sprite("Sprites/UI/panel"));
        face.SetSliced({40, 40, 40, 40}, cornerScale);
        face.SetColor(color);
        return face;
    }

    // The label stretches over its parent, so the parent's box limits the text, and longer text
    // shrinks to fit it.
    engine::Text& Label(SceneObject& parent, const std::string& name, const std::string& text, float fontSize,
                        Color color) {
        SceneObject& o = scene_.CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.Stretch();
        auto& label = o.AddComponent<engine::Text>();
        label.SetText(text);
        label.SetFontSize(fontSize);
        label.SetBold(true);
        label.SetColor(color);
        label.SetShrinkToFit(true);
        return label;
    }

    // A square slot of the bottom strip with an icon or a caption.
    engine::Button& Slot(SceneObject& strip, const std::string& name, float fromLeft, const char* icon,
                         const char* caption, Color color) {
        // The sign picks the side: 72 puts the slot 72 units in from the left edge, -72 the same
        // distance in from the right.
        const bool left = fromLeft >= 0;
        SceneObject& o =
            Node(strip, name, {left ? 0.0f : 1.0f, 0.5f}, {fromLeft, -4}, {kSlotSize, kSlotSize});
        engine::Image& face = Face(o, color, 0.8f);
        if (icon) {
            SceneObject& glyph = Node(o, "Glyph", {0.5f, 0.5f}, {0, 2}, {66, 66});
            auto& image = glyph.AddComponent<engine::Image>();
            image.SetSprite(Sprite(std::string("Sprites/UI/") + icon));
            // The glyph lies over the face; it must let touches through to the button's own
            // graphic.
            image.SetRaycastTarget(false);
        }
        if (caption) {
            engine::Text& text = Label(o, "Caption", caption, 52, Color::White());
            text.SetOutline(kInk, 4);
        }
        auto& button = o.AddComponent<engine::Button>();
        button.SetTargetGraphic(&face);
        return button;
    }

    // A pill button of the pause panel with its caption.
    engine::Button& Pill(SceneObject& panel, const std::string& name, const char* caption, float y,
                         Color color) {
        SceneObject& o = Node(panel, name, {0.5f, 0.5f}, {0, y}, {460, 120});
        engine::Image& face = Face(o, color, 1.2f);
        engine::Text& text = Label(o, "Caption", caption, 60, Color::White());
        text.SetOutline(kInk, 4);
        auto& button = o.AddComponent<engine::Button>();
        button.SetTargetGraphic(&face);
        return button;
    }

  private:
    engine::Scene& scene_;
    engine::Assets* assets_;
};

// The listener keeps a copy of the handle, not a reference to the component, and a click does
// nothing when the handle yields null.
template <class Action>
void OnClick(engine::Button& button, engine::Handle<PlayControls> controls, Action action) {
    button.onClick().AddListener([controls, action] {
        if (PlayControls* c = controls.get()) (c->*action)();
    });
}

}  // namespace

void BuildPlayControls(engine::Scene& scene, SceneObject& hud) {
    SceneObject* strip = hud.FindChild("BottomPanel");
    // A HUD without a "BottomPanel" still gets its controls, placed on the canvas itself.
    if (!strip) strip = &hud;
    Parts parts(scene);
    auto& controls = strip->AddComponent<PlayControls>();
    engine::Handle<PlayControls> handle(&controls);
    auto& speed = scene.CreateObject("PlaySpeed").AddComponent<PlaySpeed>();
    controls.playSpeed = &speed;

    // The hint keeps to the middle of the strip, between the slots.
    if (SceneObject* hint = strip->FindChild("Hint"))
        if (auto* rt = hint->GetComponent<engine::RectTransform>()) {
            // The size delta is added to the anchors' span: a strip 1080 units wide leaves the
            // hint 1080 - 280 = 800. In height the hint takes the middle 70 percent.
            rt->SetAnchors({0, 0.15f}, {1, 0.85f});
            rt->SetSizeDelta({-2 * kHintInset, 0});
        }

    // Undo and Pause share the left slot, Go and 2x the right one. Only Undo is left active below,
    // so no two buttons overlap at the start.
    engine::Button& undo = parts.Slot(*strip, "UndoButton", kSlotFromEdge, "ic_undo", nullptr, kBlue);
    OnClick(undo, handle, &PlayControls::Undo);
    engine::Button& pause = parts.Slot(*strip, "PauseButton", kSlotFromEdge, "ic_pause", nullptr, kBlue);
    OnClick(pause, handle, &PlayControls::Pause);
    engine::Button& go = parts.Slot(*strip, "GoButton", -kSlotFromEdge, nullptr, "GO", kGreen);
    OnClick(go, handle, &PlayControls::Go);
    engine::Button& fast = parts.Slot(*strip, "SpeedButton", -kSlotFromEdge, nullptr, "2x", kBlue);
    OnClick(fast, handle, &PlayControls::ToggleDoubleSpeed);
    controls.undoButton = &undo;
    controls.pauseButton = &pause;
    controls.goButton = &go;
    controls.speedButton = &fast;
    controls.speedFace = fast.gameObject().GetComponent<engine::Image>();
    for (engine::Button* b : {&pause, &go, &fast}) b->gameObject().SetActive(false);

    SceneObject& root = scene.CreateObject("PausePanel");
    root.AddComponent<engine::RectTransform>();
    // Copies the HUD's scaling so that the panel's sizes are in the same canvas units. A HUD
    // without a scaler gives a panel without one.
    if (auto* hudScaler = hud.GetComponent<engine::CanvasScaler>()) {
        auto& scaler = root.AddComponent<engine::CanvasScaler>();
        scaler.SetReferenceResolution(hudScaler->referenceResolution());
        scaler.SetMatchWidthOrHeight(hudScaler->matchWidthOrHeight());
    }
    root.AddComponent<engine::Canvas>().SetSortingOrder(kPauseOrder);
    root.AddComponent<ScreenTag>().screen = "pause";
    SceneObject& dim = scene.CreateObject("Dim", &root);
    dim.AddComponent<engine::RectTransform>().Stretch();
    // The plain dim picture, tinted half black: an image with no picture draws opaque.
    auto& dimImage = dim.AddComponent<engine::Image>();  // takes the touches meant for below
    dimImage.SetSprite(parts.Sprite("Sprites/UI/dim"));
    dimImage.SetColor(Color{0, 0, 0, 0.5f});
    SceneObject& panel = parts.Node(root, "Panel", {0.5f, 0.5f}, {0, 0}, {760, 900});
    parts.Face(panel, Color::White(), 2.0f);
    SceneObject& title = parts.Node(panel, "Title", {0.5f, 0.5f}, {0, 355}, {600, 110});
    parts.Label(title, "Text", "Paused", 90, kInk);
    SceneObject& levelName = parts.Node(panel, "LevelName", {0.5f, 0.5f}, {0, 263}, {680, 62});
    controls.levelLabel = &parts.Label(levelName, "Text", "", 46, Color::FromBytes(98, 104, 128));
    OnClick(parts.Pill(panel, "ResumeButton", "Resume", 160, kGreen), handle, &PlayControls::Resume);
    OnClick(parts.Pill(panel, "RestartButton", "Restart", 10, kBlue), handle, &PlayControls::Restart);
    OnClick(parts.Pill(panel, "HomeButton", "Home", -140, kOrange), handle, &PlayControls::Home);
    // Within the 660 units of this row the label covers 0 to 420 and the switch 465 to 655, so
    // their boxes do not meet.
    SceneObject& setting = parts.Node(panel, "GoSetting", {0.5f, 0.5f}, {0, -320}, {660, 110});
    SceneObject& settingLabel = parts.Node(setting, "Label", {0, 0.5f}, {210, 0}, {420, 100});
    parts.Label(settingLabel, "Text", "Start with a Go button", 44, kInk)
        .SetAlignment(engine::TextAnchor::MiddleLeft);
    SceneObject& toggle = parts.Node(setting, "GoSettingButton", {1, 0.5f}, {-100, 0}, {190, 96});
    engine::Image& toggleFace = parts.Face(toggle, kPill, 0.9f);
    controls.goSettingLabel = &parts.Label(toggle, "State", "Off", 50, kInk);
    auto& toggleButton = toggle.AddComponent<engine::Button>();
    toggleButton.SetTargetGraphic(&toggleFace);
    OnClick(toggleButton, handle, &PlayControls::ToggleStartWithGoButton);
    // The dim and the panel are children of this root, so one SetActive call shows or hides them
    // together.
    controls.pausePanel = &root;
    root.SetActive(false);
}

}  // namespace content
