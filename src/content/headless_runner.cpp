/*
 * Plays the game without a window for a limited number of ticks and writes what happened as one
 * JSON report. The options are parsed first and their gaps filled from the script; then the engine
 * is prepared, a scene is loaded and ticked, and the report functions read the final state
 * together with the journals filled during play. Preferences and the level index go into the saved
 * store before the first scene loads, so that the scene starts from them. Parsing functions return
 * an empty text for success and a message otherwise.
 */
#include "content/headless_runner.h"

#include "services/network_reachability.h"
#include "traffic/bot_car_controller.h"
#include "traffic/category_bot.h"
#include "ui/screen_tag.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "audio/audio_manager.h"
#include "content/content.h"
#include "content/level_scene.h"
#include "content/menu_scene.h"
#include "driving/follow_path.h"
#include "driving/follow_path_manager.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/assets/asset_paths.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics2d.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/render_module.h"
#include "platform/render/sprite_renderer.h"
#include "platform/sdk/local_ads.h"
#include "platform/sdk/local_analytics.h"
#include "platform/sdk/sdk_services.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_query.h"
#include "progress/database/record_holders.h"
#include "progress/util/saved_entries.h"
#include "ui/screen_manager.h"

namespace content {

namespace {

using nlohmann::ordered_json;

// A whole decimal number from lo to hi.
bool ParseWhole(const std::string& text, long long lo, long long hi, long long& out) {
    // strtoll skips leading white space and would turn an empty text into 0, so both are refused
    // before it runs.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success; a value left by an earlier
    // call would reject a good number.
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    // The whole text must be consumed: "12x" stops at the x and is refused. On failure out keeps
    // its old value.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string ParsePref(const std::string& spec, PrefSetting& out) {
    // The first '=' ends the key, so the value may contain more of them: "note=a=b" sets note to
    // "a=b".
    const size_t eq = spec.find('=');
    if (eq == std::string::npos || eq == 0)
        return "--pref needs KEY=VALUE or KEY:TYPE=VALUE (TYPE int, float or string)";
    std::string key = spec.substr(0, eq);
    out.text = spec.substr(eq + 1);
    // The last colon starts the type, so a key with a colon needs its type spelled out:
    // "a:b:int=5" gives the key "a:b", while "a:b=5" is refused because b is not a type.
    const size_t colon = key.rfind(':');
    std::string type = "string";
    if (colon != std::string::npos) {
        type = key.substr(colon + 1);
        key = key.substr(0, colon);
    }
    if (key.empty()) return "--pref needs a key before '='";
    out.key = key;
    if (type == "string") {
        out.type = PrefSetting::Type::String;
    } else if (type == "int") {
        long long v = 0;
        if (!ParseWhole(out.text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
            return fmt::format("--pref {}: an int value must be a whole number from {} to {}", key,
                               std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        out.type = PrefSetting::Type::Int;
        // The range check above guarantees that the value fits an int.
        out.intValue = static_cast<int>(v);
    } else if (type == "float") {
        char* end = nullptr;
        const float v = out.text.empty() ? NAN : std::strtof(out.text.c_str(), &end);
        // For an empty text strtof is not called and end stays null, so the emptiness test has to
        // come before end is read. The finite test refuses "inf", "nan" and overflows such as
        // "1e999", all of which strtof accepts.
        if (out.text.empty() || *end != '\0' || !std::isfinite(v))
            return fmt::format("--pref {}: a float value must be a finite number", key);
        out.type = PrefSetting::Type::Float;
        out.floatValue = v;
    } else {
        return fmt::format("--pref {}: the type \"{}\" is not int, float or string", key, type);
    }
    return "";
}

// Returns the module the engine already has, and then ignores the arguments; they are used only
// when a new one is added. A caller can thus install a module of its own beforehand.
template <class T, class... Args>
T& EnsureModule(engine::Engine& e, Args&&... args) {
    if (T* m = e.module<T>()) return *m;
    return e.AddModule<T>(std::forward<Args>(args)...);
}

// Searches the roots only, not their children. The first of several equal names wins, and null
// means none was found.
engine::SceneObject* FindRoot(engine::Scene& scene, const std::string& name) {
    for (auto& r : scene.roots())
        if (r->name() == name) return r.get();
    return nullptr;
}

// A sprite by its asset name (the path under the assets folder, without the extension), so reports do
// not depend on where the game is installed.
std::string SpriteName(const engine::Sprite& sprite) {
    if (!sprite) return "";
    namespace fs = std::filesystem;
    std::string path = sprite.path();
    std::error_code ec;
    // Works on the path text alone and does not touch the disk, so the sprite's file need not
    // exist.
    fs::path relative = fs::path(path).lexically_relative(fs::path(engine::AssetsRoot()));
    // A path outside the assets folder comes out empty or starting with ".."; such a sprite keeps
    // its full path.
    std::string name = !relative.empty() && relative.native().rfind("..", 0) != 0 ? relative.string() : path;
    // The dot counts as an extension only when no slash follows it: "Sprites/a.png" becomes
    // "Sprites/a", while "pack.v2/a" stays whole.
    if (size_t dot = name.rfind('.'); dot != std::string::npos && name.find('/', dot) == std::string::npos)
        name.resize(dot);
    return name;
}

ordered_json ColorJson(engine::Color c) {
    return {c.r, c.g, c.b, c.a};
}

// Walks from the car group to each container and on to its vehicle. Without the group the array is
// empty, and a child without a container or vehicle is left out. Missing components give neutral
// values such as 0, false or an empty text, so each entry has the same keys.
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
        auto* sprite = vehicle->GetComponent<engine::SpriteRenderer>();
        engine::Vec3 p = vehicle->transform().position();
        ordered_json c;
        c["name"] = car->name();
        c["position"] = {p.x, p.y};
        c["hitPoints"] = info ? info->Player_HP() : 0;
        c["finished"] = info && info->IsFinish();
        // An empty path alone would also fit a car that was never given one; a target index above
        // zero shows that it had been following a path.
        c["pathEnded"] = follow && follow->Path().empty() && follow->TargetIndex() > 0;
        c["category"] = delivery ? std::string(PointCategoryName(delivery->PointCategory())) : "";
        c["rotation"] = vehicle->transform().rotation();
        c["sprite"] = sprite ? SpriteName(sprite->sprite()) : "";
        c["flipX"] = sprite && sprite->flipX();
        c["flipY"] = sprite && sprite->flipY();
        // Stays null unless a child carries a FollowPathManager, and the first such child is used.
        // If that child has no line renderer, its color is null and its points are 0.
        ordered_json line = nullptr;
        for (auto& child : vehicle->children())
            if (child->GetComponent<FollowPathManager>()) {
                auto* strip = child->GetComponent<engine::LineRenderer>();
                line = {{"name", child->name()},
                        {"color", strip ? ColorJson(strip->startColor()) : ordered_json(nullptr)},
                        {"points", strip ? strip->positionCount() : 0}};
                break;
            }
        c["line"] = std::move(line);
        cars.push_back(std::move(c));
    }
    return cars;
}

// Collects bots from the active and the persistent scene, switched-off ones included; the active
// field tells those apart.
ordered_json BotsReport(engine::Engine& e) {
    ordered_json bots = ordered_json::array();
    for (engine::Scene* scene : {&e.activeScene(), &e.persistentScene()})
        for (auto& root : scene->roots())
            for (BotCarController* bot : root->GetComponentsInChildren<BotCarController>(true)) {
                engine::Vec3 p = bot->transform().position();
                bots.push_back({{"name", bot->gameObject().name()},
                                {"position", {p.x, p.y}},
                                {"category", std::string(CategoryBotName(bot->CategoryBot()))},
                                {"active", bot->isActiveAndEnabled()}});
            }
    return bots;
}

// The texts of every label that is shown, keyed by object path (a repeated path gets "#2", "#3", ...).
ordered_json UiReport(engine::Engine& e) {
    ordered_json ui = ordered_json::object();
    // Counts labels per path. Without the suffix made from the count, a later label would
    // overwrite an earlier one under the same key.
    std::map<std::string, int> seen;
    for (engine::Scene* scene : {&e.activeScene(), &e.persistentScene()})
        for (auto& root : scene->roots())
            for (engine::Text* label : root->GetComponentsInChildren<engine::Text>()) {
                if (!label->isActiveAndEnabled()) continue;
                engine::Canvas* canvas = label->canvas();
                // A label on a switched-off canvas is not visible even if it is active itself; a
                // label without a canvas is judged on its own state.
                if (canvas && !canvas->isActiveAndEnabled()) continue;
                std::string path = engine::ObjectPath(label->gameObject());
                if (int n = ++seen[path]; n > 1) path += fmt::format("#{}", n);
                ui[path] = label->text();
            }
    return ui;
}

ordered_json ScreensReport(const ScreenWatch& watch) {
    ordered_json screens = ordered_json::array();
    for (const ScreenWatch::Change& change : watch.changes()) {
        ordered_json entry = {{"frame", change.frame}, {"open", change.open}};
        // The kinds key is written only when there is something to put in it, so readers of the
        // report must treat it as optional.
        if (!change.kinds.empty()) {
            ordered_json kinds = ordered_json::object();
            for (const auto& [screen, kind] : change.kinds) kinds[screen] = kind;
            entry["kinds"] = std::move(kinds);
        }
        screens.push_back(std::move(entry));
    }
    return screens;
}

ordered_json PressesReport(const ScriptInput* input) {
    ordered_json presses = ordered_json::array();
    // A run without scripted input reports an empty array, not null.
    if (!input) return presses;
    for (const PressOutcome& p : input->presses())
        presses.push_back({{"frame", p.frame},
                           {"press", p.press},
                           {"result", p.result},
                           {"button", p.detail},
                           {"at", {p.at.x, p.at.y}}});
    return presses;
}

ordered_json SoundsReport(engine::Engine& e) {
    ordered_json sounds = ordered_json::array();
    auto* audio = e.module<engine::Audio>();
    AudioManager* manager = AudioManager::Instance();
    // The calls are recorded by the null backend, so with any other backend there is nothing to
    // list.
    if (!audio || !audio->nullBackend()) return sounds;
    for (const engine::AudioCall& call : audio->nullBackend()->calls()) {
        if (call.kind == engine::AudioCall::Kind::Volume) continue;
        std::string clip = call.clipPath;
        // The clip is named after the manager's sound whose source plays on the call's channel.
        // The raw clip path remains when there is no manager or no sound owns that channel.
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
        // At most one of these three pointers is set. The row's declared type may differ from what
        // the value holds, which is why each branch below converts from the other kinds.
        const auto* whole = std::get_if<long long>(&row.value);
        const auto* real = std::get_if<double>(&row.value);
        const auto* text = std::get_if<std::string>(&row.value);
        // A real value under int is cut towards zero, 3.9 to 3. The bound of 2147483648 keeps the
        // cast defined; NaN fails the comparison too, so it becomes 0 like an oversized number. A
        // text under int or float also becomes 0, while under any other type numbers are turned
        // into text.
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

std::string GameUsage() {
    return "       streetscribe --headless --level N | --level-file PATH [--script FILE] [--report "
           "OUT.json]\n"
           "                    [--pref KEY[:int|float|string]=VALUE]... [--offline]\n"
           "                    [--ads ok|no-fill|never-opens] [--start-scene menu|level]\n"
           "       streetscribe [--level N | --level-file PATH] [--script FILE | --replay FILE]\n"
           "                    [--record FILE]   (windowed play)\n"
           "       streetscribe --check-levels [FILES]\n";
}

// Compares the raw arguments and checks no values: "--level" without a number still answers true,
// and the complaint is left to ParseHeadlessOptions.
bool WantsHeadlessRun(const engine::AppOptions& options) {
    for (const std::string& a : options.extra)
        if (a == "--level" || a == "--level-file" || a == "--script" || a == "--report") return true;
    return false;
}

// Stops at the first bad argument and returns its message, so out may be partly filled by then.
// Repeating a flag replaces its earlier value, except for --pref and the files of --check-levels,
// which add up.
std::string ParseHeadlessOptions(const std::vector<std::string>& extra, HeadlessOptions& out) {
    for (size_t i = 0; i < extra.size(); ++i) {
        const std::string& a = extra[i];
        // Takes the next argument whatever it looks like and advances the loop's own index, so
        // that the value is not parsed again as a flag. It returns false at the end of the list.
        auto value = [&](std::string& v) {
            if (i + 1 >= extra.size()) return false;
            v = extra[++i];
            return true;
        };
        std::string v;
        if (a == "--level") {
            long long n = 0;
            // Negative numbers are refused because RunHeadless treats a level below zero as none
            // given.
            if (!value(v) || !ParseWhole(v, 0, std::numeric_limits<int>::max(), n))
                return fmt::format("--level needs a level index from 0 to {}",
                                   std::numeric_limits<int>::max());
            out.level = static_cast<int>(n);
        } else if (a == "--level-file") {
            if (!value(out.levelFile)) return "--level-file needs a level file";
            // Sprites are found from the level file's folder: a relative name is taken from here, now.
            std::error_code ec;
            std::filesystem::path absolute = std::filesystem::absolute(out.levelFile, ec);
            // If the absolute path cannot be formed, the name stays as it was typed.
            if (!ec) out.levelFile = absolute.lexically_normal().string();
        } else if (a == "--script") {
            if (!value(out.scriptPath)) return "--script needs a script file";
        } else if (a == "--report") {
            if (!value(out.reportPath)) return "--report needs a file name";
        } else if (a == "--record") {
            if (!value(out.recordPath)) return "--record needs a file name";
        } else if (a == "--replay") {
            if (!value(out.replayPath)) return "--replay needs a recording";
        } else if (a == "--pref") {
            PrefSetting pref;
            if (!value(v)) return "--pref needs KEY=VALUE or KEY:TYPE=VALUE (TYPE int, float or string)";
            if (std::string error = ParsePref(v, pref); !error.empty()) return error;
            out.prefs.push_back(std::move(pref));
        } else if (a == "--offline") {
            out.offline = true;
        } else if (a == "--ads") {
            if (!value(v) || (v != "ok" && v != "no-fill" && v != "never-opens"))
                return "--ads needs ok, no-fill or never-opens";
            out.ads = v;
        } else if (a == "--start-scene") {
            if (!value(v) || (v != "menu" && v != "level")) return "--start-scene needs menu or level";
            out.startScene = v;
        } else if (a == "--check-levels") {
            out.checkLevels = true;
            // Takes file names up to the next argument starting with "--": in "--check-levels
            // a.json b.json --offline" it collects two. With none the list stays empty, which
            // RunCheckLevels takes to mean the whole catalogue.
            while (i + 1 < extra.size() && extra[i + 1].rfind("--", 0) != 0)
                out.checkLevelFiles.push_back(extra[++i]);
        } else if (a.rfind("-", 0) == 0) {
            return "unknown flag " + a;
        } else {
            return "unexpected argument " + a;
        }
    }
    // Checked after the loop, so the clash is found in whichever order the two flags were given.
    if (!out.scriptPath.empty() && !out.replayPath.empty())
        return "--script and --replay cannot be used together";
    return "";
}

// Configures only the service modules already on the engine and skips absent ones, so the ads and
// analytics have to be installed before this call.
void ApplyRunSettings(engine::Engine& engine, const HeadlessOptions& options) {
    for (const PrefSetting& p : options.prefs) switch (p.type) {
            case PrefSetting::Type::String:
                engine::PlayerPrefs::SetString(p.key, p.text);
                break;
            case PrefSetting::Type::Int:
                engine::PlayerPrefs::SetInt(p.key, p.intValue);
                break;
            case PrefSetting::Type::Float:
                engine::PlayerPrefs::SetFloat(p.key, p.floatValue);
                break;
        }
    // The store is written only when the command line changed something.
    if (!options.prefs.empty()) engine::PlayerPrefs::Save();
    NetworkReachability::SetReachable(!options.offline);
    if (auto* ads = engine.module<sdk::LocalAds>()) {
        // The game's reachability flag and both services take their state from the same option, so
        // they cannot disagree about being offline.
        ads->offline = options.offline;
        // A mode text that ParseMode does not know leaves the current mode in place.
        if (auto mode = sdk::LocalAds::ParseMode(options.ads)) ads->SetMode(*mode);
    }
    if (auto* analytics = engine.module<sdk::LocalAnalytics>()) analytics->offline = options.offline;
}

HeadlessRun PrepareHeadlessRun(engine::Engine& e, const HeadlessOptions& options,
                               std::vector<ScriptStroke> strokes) {
    Database::ForgetLiveRecords();  // records live from an earlier run in this process belong to its store
    HeadlessRun run;
    EnsureModule<engine::Input>(e, e);
    EnsureModule<engine::Audio>(e, e);
    EnsureModule<engine::RenderModule>(e, e);
    EnsureModule<engine::Physics2D>(e, e);
    // The journals are engine modules, and the returned run holds plain pointers to them: it must
    // not be used after the engine is gone.
    run.results = &EnsureModule<ResultJournal>(e);
    run.analytics = &sdk::InstallLocalAnalytics(e);
    run.screens = &EnsureModule<ScreenWatch>(e, e);
    run.input = AddStrokeInput(e, std::move(strokes), options.scriptPath);
    sdk::InstallLocalAds(e);
    // Runs after both services are installed, so that it finds them, and before the game data and
    // scenes are set up, so that those see the given preferences.
    ApplyRunSettings(e, options);

    // Has to precede the loading of levels, whose routes name bot templates.
    Register(e);
    GameData data = LoadGameData(e);
    run.level = options.level;
    if (!options.levelFile.empty()) {
        // The single file replaces the whole catalogue and is then index 0, whatever --level said.
        data.maps = std::make_shared<MapInfoSO>(LoadSingleLevel(e, options.levelFile));
        run.level = 0;
    }
    run.levelCount = data.maps ? static_cast<int>(data.maps->maps.size()) : 0;
    RegisterMenuScene(e, data);
    RegisterLevelScene(e, data);
    // Without a level on the command line or in the script, the index already in the store decides
    // what is played.
    if (run.level >= 0) Util::SavedEntries::SetCurrentMapIndex(run.level);
    return run;
}

// Returns 2 for bad options or a bad script, 1 when the report cannot be written and 0 otherwise.
// A lost level still returns 0; the outcome is in the report.
int RunHeadless(const engine::AppOptions& appOptions) {
    HeadlessOptions options;
    if (std::string error = ParseHeadlessOptions(appOptions.extra, options); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    PlayScript script;
    if (!options.scriptPath.empty())
        if (std::string error = ParseStrokeScript(options.scriptPath, script); !error.empty()) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    // A recording says how it was made; the command line wins where it says otherwise.
    engine::AppOptions appRun = appOptions;
    appRun.headless = true;
    // The script's level counts only if the command line named neither an index nor a file, so the
    // two sources are not mixed. If the script gives both, the file wins in PrepareHeadlessRun.
    if (options.level < 0 && options.levelFile.empty()) {
        if (script.level) options.level = *script.level;
        if (!script.levelFile.empty()) options.levelFile = script.levelFile;
    }
    // The explicit "given" flag is needed because the seed's value alone cannot tell a chosen one
    // from the default.
    if (!appRun.seedGiven && script.seed) appRun.seed = *script.seed;
    if (!appRun.windowGiven && script.window) {
        appRun.windowWidth = script.window->first;
        appRun.windowHeight = script.window->second;
    }

    // Starts before the app is built, so that lines logged during startup and content loading
    // reach the report too.
    engine::LogCapture log;
    engine::App app(appRun);
    engine::Engine& e = app.engine();
    // The strokes are moved out of the script here; its level, seed and window have already been
    // read above.
    const HeadlessRun run = PrepareHeadlessRun(e, options, std::move(script.strokes));
    ResultJournal& results = *run.results;
    ScreenWatch& screens = *run.screens;
    sdk::LocalAnalytics& analytics = *run.analytics;
    ScriptInput* scriptInput = run.input;
    const int level = run.level;
    e.LoadSceneNow(options.startScene == "menu" ? 0 : MapManager::kLevelScene);
    // The level played, read now: a win advances the saved index before the run ends.
    MapManager* started = e.FindObjectOfType<MapManager>();
    // Without a MapManager in the loaded scene, the requested level is reported, which is negative
    // if none was named.
    const int playedLevel = started ? started->currentMapIndex : level;

    // Only a negative count means "not given" and becomes 120. A count of 0 is honoured: the scene
    // is loaded and reported without a tick.
    const int frames = appOptions.frames >= 0 ? appOptions.frames : 120;
    for (int i = 0; i < frames && !e.quitRequested(); ++i) e.Tick();

    ordered_json report;
    report["level"] = playedLevel;
    // Taken from the clock and not from the requested count, since a quit can end the loop early.
    report["frames"] = e.clock().frameCount();
    // The first result decides the outcome. A loss followed by a win is reported as a loss, with
    // both in the results list.
    report["outcome"] = results.entries.empty() ? "none" : results.entries.front().isWin ? "win" : "loss";
    ordered_json resultList = ordered_json::array();
    for (const auto& r : results.entries)
        resultList.push_back({{"isWin", r.isWin},
                              {"stars", r.stars},
                              {"coins", r.coins},
                              {"frame", r.frame},
                              {"cause", std::string(LossCauseName(r.cause))}});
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
        // Integer parameters share the object with the text ones and are written second, so on an
        // equal name the integer stays.
        for (const auto& [k, v] : ev.integerParameters) parameters[k] = v;
        events.push_back({{"name", ev.name}, {"parameters", std::move(parameters)}, {"frame", ev.frame}});
    }
    report["analytics"] = std::move(events);
    // Read after the last tick, so it shows the values given with --pref as play has left them,
    // along with what the game saved itself.
    report["prefs"] = PrefsReport();
    report["screens"] = ScreensReport(screens);
    report["ui"] = UiReport(e);
    report["bots"] = BotsReport(e);
    report["presses"] = PressesReport(scriptInput);

    // Saved texts need not be valid UTF-8: such bytes are written as U+FFFD rather than aborting the report.
    const std::string text = report.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    // Without a report file the JSON goes to standard output, while error messages go to standard
    // error and do not mix with it.
    if (options.reportPath.empty()) {
        std::fputs(text.c_str(), stdout);
        return 0;
    }
    std::ofstream out(options.reportPath, std::ios::binary);
    out << text;
    // This also catches a file that could not be opened, because the stream is then already in a
    // failed state and the write does nothing.
    if (!out) {
        std::fprintf(stderr, "%s: cannot write the report\n", options.reportPath.c_str());
        return 1;
    }
    return 0;
}

}  // namespace content
