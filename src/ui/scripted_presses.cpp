/*
 * Reads button presses from a JSON script and replays them on the result popup. The parser checks
 * the file and fills a list, AddScriptedPresses hands that list to a single engine module, and the
 * module's UiEvents fires the entries whose frame equals the current one. Entries stay in the list
 * after firing, and their order matters only for presses of the same frame.
 */
#include "ui/scripted_presses.h"

#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "ui/popup_controller.h"

namespace {

class ScriptedPresses : public engine::EngineModule {
  public:
    explicit ScriptedPresses(engine::Engine& engine) : engine_(engine) {}
    void UiEvents() override {
        const long long frame = engine_.clock().frameCount();
        for (const ScriptedPress& p : presses)
            if (p.frame == frame) PressResultPopupButton(engine_, p.button);
    }
    std::vector<ScriptedPress> presses;

  private:
    engine::Engine& engine_;
};

}  // namespace

std::string ParseScriptedPresses(const std::string& path, std::vector<ScriptedPress>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fmt::format("{}: cannot read the script file", path);
    std::stringstream text;
    text << in.rdbuf();
    std::string why;
    const nlohmann::json doc = engine::ParseJsonText(text.str(), why);
    if (doc.is_discarded()) return fmt::format("{}: the script is not valid JSON ({})", path, why);
    if (!doc.is_object()) return fmt::format("{}: the script is not a JSON object", path);
    // The list is optional: without it the call succeeds and leaves out as it was.
    if (!doc.contains("presses")) return "";
    if (!doc["presses"].is_array()) return fmt::format("{}: \"presses\" must be a list", path);
    const auto& presses = doc["presses"];
    for (size_t i = 0; i < presses.size(); ++i) {
        const auto& p = presses[i];
        auto fail = [&](const char* why) { return fmt::format("{}: press {}: {}", path, i, why); };
        if (!p.is_object()) return fail("not an object");
        // The order of the tests matters: the value is read as a number only once the key is known
        // to exist and to hold an integer.
        if (!p.contains("frame") || !p["frame"].is_number_integer() || p["frame"].get<long long>() < 1)
            return fail("\"frame\" must be a frame number from 1");
        if (!p.contains("button") || !p["button"].is_string() ||
            (p["button"] != "load" && p["button"] != "boost"))
            return fail("\"button\" must be \"load\" or \"boost\"");
        // Presses are appended as they pass, so when press 2 is rejected, presses 0 and 1 are
        // already in out.
        out.push_back({p["frame"].get<long long>(), p["button"].get<std::string>()});
    }
    return "";
}

void AddScriptedPresses(engine::Engine& engine, std::vector<ScriptedPress> presses) {
    auto* module = engine.module<ScriptedPresses>();
    // A later call finds the module again and adds to its list, so earlier presses are kept.
    if (!module) module = &engine.AddModule<ScriptedPresses>(engine);
    for (ScriptedPress& p : presses) module->presses.push_back(std::move(p));
}
