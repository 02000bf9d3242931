#include "content/headless_runner.h"

#include "ui/scripted_presses.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/audio_manager.h"
#include "content/content.h"
#include "content/level_scene.h"
#include "driving/follow_path.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/render_module.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/local_analytics.h"
#include "platform/sdk/sdk_services.h"
#include "progress/util/saved_entries.h"
#include "ui/screen_manager.h"

namespace content {

namespace {

using nlohmann::ordered_json;

// Feeds the scripted strokes; world points go through the main camera as they are fed, so that they
// land where the fitted map shows them.
class StrokeInput : public engine::InputSource {
  public:
    StrokeInput(engine::Engine& engine, std::vector<ScriptStroke> strokes)
        : engine_(engine), strokes_(std::move(strokes)) {}

    void Feed(engine::Input& input, long long frame) override {
        for (const ScriptStroke& s : strokes_) {
            if (s.points.empty() || frame < s.frame) continue;
            const long long step = frame - s.frame;
            const long long count = static_cast<long long>(s.points.size());
            if (step == 0)
                input.FeedDown(s.finger, ToScreen(s, 0));
            else if (step < count)
                input.FeedMove(s.finger, ToScreen(s, step));
            else if (step == count)
                input.FeedUp(s.finger, ToScreen(s, count - 1));
        }
    }

  private:
    engine::Vec2 ToScreen(const ScriptStroke& s, long long i) const {
        engine::Vec2 p = s.points[static_cast<size_t>(i)];
        if (s.space == ScriptStroke::Space::Screen) return p;
        engine::Vec3 world{p.x, p.y, 0};
        if (s.space == ScriptStroke::Space::Map) {
            MapManager* manager = engine_.FindObjectOfType<MapManager>();
            engine::SceneObject* root = manager ? manager->CurrentMapInstance() : nullptr;
            if (root) world = root->transform().TransformPoint(world);
        }
        engine::Camera* camera = engine::Camera::main(engine_);
        if (!camera) return p;
        engine::Vec3 screen = camera->WorldToScreenPoint({world.x, world.y, 0});
        return {screen.x, screen.y};
    }

    engine::Engine& engine_;
    std::vector<ScriptStroke> strokes_;
};

bool ParseInt(const std::string& text, int& out) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::string ParseStrokeScript(const std::string& path, std::vector<ScriptStroke>& out) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) return fmt::format("{}: cannot read the script file", path);
    std::string why;
    ordered_json doc = engine::ParseJsonText<ordered_json>(*text, why);
    if (doc.is_discarded()) return fmt::format("{}: the script is not valid JSON ({})", path, why);
    if (!doc.is_object() || !doc.contains("strokes") || !doc["strokes"].is_array())
        return fmt::format("{}: the script needs a \"strokes\" list", path);
    const auto& strokes = doc["strokes"];
    for (size_t i = 0; i < strokes.size(); ++i) {
        const auto& s = strokes[i];
        auto fail = [&](const char* why) { return fmt::format("{}: stroke {}: {}", path, i, why); };
        if (!s.is_object()) return fail("not an object");
        ScriptStroke stroke;
        if (!s.contains("frame") || !s["frame"].is_number_integer() || s["frame"].get<long long>() < 1)
            return fail("\"frame\" must be a frame number from 1");
        stroke.frame = s["frame"].get<long long>();
        if (s.contains("finger")) {
            if (!s["finger"].is_number_integer()) return fail("\"finger\" must be an integer");
            stroke.finger = s["finger"].get<int>();
        }
        if (s.contains("space")) {
            if (s["space"] == "world")
                stroke.space = ScriptStroke::Space::World;
            else if (s["space"] == "map")
                stroke.space = ScriptStroke::Space::Map;
            else if (s["space"] == "screen")
                stroke.space = ScriptStroke::Space::Screen;
            else
                return fail("\"space\" must be \"world\", \"map\" or \"screen\"");
        }
        if (!s.contains("points") || !s["points"].is_array() || s["points"].empty())
            return fail("\"points\" must be a non-empty list of [x, y]");
        for (const auto& p : s["points"]) {
            if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number())
                return fail("every point must be [x, y] with two numbers");
            stroke.points.push_back({p[0].get<float>(), p[1].get<float>()});
        }
        out.push_back(std::move(stroke));
    }
    return "";
}

void AddStrokeInput(engine::Engine& engine, std::vector<ScriptStroke> strokes) {
    if (auto* input = engine.module<engine::Input>())
        input->AddSource(std::make_unique<StrokeInput>(engine, std::move(strokes)));
    else
        engine::Debug::LogError("Scripted strokes need the input module; none will be fed");
}

namespace {

template <class T, class... Args>
T& EnsureModule(engine::Engine& e, Args&&... args) {
    if (T* m = e.module<T>()) return *m;
    return e.AddModule<T>(std::forward<Args>(args)...);
}

engine::SceneObject* FindRoot(engine::Scene& scene, const std::string& name) {
    for (auto& r : scene.roots())
        if (r->name() == name) return r.get();
    return nullptr;
}

ordered_json CarsReport(engine::Engine& e) {
    ordered_json cars = ordered_json::array();
    engine::SceneObject* group = FindRoot(e.activeScene(), "PlayerCarGroup");
    if (!group) return cars;
    for (auto& car : group->children()) {
        auto* container = car->GetComponent<PlayerContainer>();
        engine::SceneObject* vehicle = container ? container->Player() : nullptr;
        if (!vehicle) continue;
        auto* info = vehicle->GetComponent<PlayerInfo>();
        auto* follow = vehicle->GetComponent<FollowPath>();
        auto* delivery = vehicle->GetComponent<Delivery>();
        engine::Vec3 p = vehicle->transform().position();
        ordered_json c;
        c["name"] = car->name();
        c["position"] = {p.x, p.y};
        c["hitPoints"] = info ? info->Player_HP() : 0;
        c["finished"] = info && info->IsFinish();
        c["pathEnded"] = follow && follow->Path().empty() && follow->TargetIndex() > 0;
        c["category"] = delivery ? std::string(PointCategoryName(delivery->PointCategory())) : "";
        cars.push_back(std::move(c));
    }
    return cars;
}

ordered_json SoundsReport(engine::Engine& e) {
    ordered_json sounds = ordered_json::array();
    auto* audio = e.module<engine::Audio>();
    AudioManager* manager = AudioManager::Instance();
    if (!audio || !audio->nullBackend()) return sounds;
    for (const engine::AudioCall& call : audio->nullBackend()->calls()) {
        if (call.kind == engine::AudioCall::Kind::Volume) continue;
        std::string clip = call.clipPath;
        if (manager)
            for (const Sound& s : manager->sounds)
                if (s.source && s.source->index() == call.channel) {
                    clip = s.clipName;
                    break;
                }
        sounds.push_back({{"frame", call.frame},
                          {"kind", call.kind == engine::AudioCall::Kind::Play ? "play" : "stop"},
                          {"clip", clip}});
    }
    return sounds;
}

// Every entry of the saved store, read back from its file after the store has been flushed.
ordered_json PrefsReport() {
    ordered_json prefs = ordered_json::object();
    for (const engine::PrefsStore::Row& row : engine::PrefsStore::Current().Rows()) {
        const auto* whole = std::get_if<long long>(&row.value);
        const auto* real = std::get_if<double>(&row.value);
        const auto* text = std::get_if<std::string>(&row.value);
        if (row.type == "int")
            prefs[row.key] = whole                                     ? static_cast<int>(*whole)
                             : real && std::fabs(*real) < 2147483648.0 ? static_cast<int>(*real)
                                                                       : 0;
        else if (row.type == "float")
            prefs[row.key] = real ? *real : whole ? static_cast<double>(*whole) : 0.0;
        else
            prefs[row.key] = text    ? *text
                             : whole ? std::to_string(*whole)
                             : real  ? fmt::format("{}", *real)
                                     : "";
    }
    return prefs;
}

}  // namespace

bool WantsHeadlessRun(const engine::AppOptions& options) {
    for (const std::string& a : options.extra)
        if (a == "--level" || a == "--level-file" || a == "--script" || a == "--report") return true;
    return false;
}

std::string ParseHeadlessOptions(const std::vector<std::string>& extra, HeadlessOptions& out) {
    for (size_t i = 0; i < extra.size(); ++i) {
        const std::string& a = extra[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= extra.size()) return false;
            v = extra[++i];
            return true;
        };
        std::string v;
        if (a == "--level") {
            if (!value(v) || !ParseInt(v, out.level) || out.level < 0)
                return "--level needs a level index from 0";
        } else if (a == "--level-file") {
            if (!value(out.levelFile)) return "--level-file needs a level file";
        } else if (a == "--script") {
            if (!value(out.scriptPath)) return "--script needs a script file";
        } else if (a == "--report") {
            if (!value(out.reportPath)) return "--report needs a file name";
        } else {
            return "unknown flag " + a;
        }
    }
    return "";
}

int RunHeadless(const engine::AppOptions& appOptions) {
    HeadlessOptions options;
    if (std::string error = ParseHeadlessOptions(appOptions.extra, options); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::vector<ScriptStroke> strokes;
    if (!options.scriptPath.empty())
        if (std::string error = ParseStrokeScript(options.scriptPath, strokes); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }

    engine::LogCapture log;
    engine::AppOptions appRun = appOptions;
    appRun.headless = true;
    engine::App app(appRun);
    engine::Engine& e = app.engine();
    EnsureModule<engine::Input>(e, e);
    EnsureModule<engine::Audio>(e, e);
    EnsureModule<engine::RenderModule>(e, e);
    EnsureModule<engine::Physics2D>(e, e);
    auto& results = EnsureModule<ResultJournal>(e);
    sdk::LocalAnalytics& analytics = sdk::InstallLocalAnalytics(e);
    AddStrokeInput(e, std::move(strokes));
    sdk::InstallLocalAds(e);
    std::vector<ScriptedPress> presses;
    if (!options.scriptPath.empty())
        if (std::string error = ParseScriptedPresses(options.scriptPath, presses); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    AddScriptedPresses(e, std::move(presses));

    Register(e);
    GameData data = LoadGameData(e);
    int level = options.level;
    if (!options.levelFile.empty()) {
        data.maps = std::make_shared<MapInfoSO>(LoadSingleLevel(e, options.levelFile));
        level = 0;
    }
    RegisterLevelScene(e, data);
    if (level >= 0) Util::SavedEntries::SetCurrentMapIndex(level);
    e.LoadSceneNow(MapManager::kLevelScene);
    // The level played, read now: a win advances the saved index before the run ends.
    MapManager* started = e.FindObjectOfType<MapManager>();
    const int playedLevel = started ? started->currentMapIndex : level;

    const int frames = appOptions.frames >= 0 ? appOptions.frames : 120;
    for (int i = 0; i < frames && !e.quitRequested(); ++i) e.Tick();

    ordered_json report;
    report["level"] = playedLevel;
    report["frames"] = e.clock().frameCount();
    report["outcome"] = results.entries.empty() ? "none" : results.entries.front().isWin ? "win" : "loss";
    ordered_json resultList = ordered_json::array();
    for (const auto& r : results.entries)
        resultList.push_back(
            {{"isWin", r.isWin}, {"stars", r.stars}, {"coins", r.coins}, {"frame", r.frame}});
    report["results"] = std::move(resultList);
    report["cars"] = CarsReport(e);
    ordered_json logList = ordered_json::array();
    for (const engine::LogLine& line : log.Lines())
        logList.push_back({{"level", engine::LogLevelName(line.level)}, {"text", line.text}});
    report["log"] = std::move(logList);
    report["sounds"] = SoundsReport(e);
    ordered_json events = ordered_json::array();
    for (const auto& ev : analytics.events) {
        ordered_json parameters = ordered_json::object();
        for (const auto& [k, v] : ev.parameters) parameters[k] = v;
        for (const auto& [k, v] : ev.integerParameters) parameters[k] = v;
        events.push_back({{"name", ev.name}, {"parameters", std::move(parameters)}, {"frame", ev.frame}});
    }
    report["analytics"] = std::move(events);
    report["prefs"] = PrefsReport();

    const std::string text = report.dump(2) + "\n";
    if (options.reportPath.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::ofstream out(options.reportPath, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "%s: cannot write the report\n", options.reportPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace content
