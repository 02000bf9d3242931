/*
 * Turns a level file into a template in fixed steps: read the text, parse it, check the level as a
 * whole, then make the template, each step running only if the ones before left no error. Load
 * wraps Parse with a cache by path, and Parse hands the parser a callback into LoadTileset, so
 * tilesets are shared between the levels of one loader. Failures are cached like successes, so a
 * file corrected on disk is seen only by a new loader.
 */
#include "content/level_loader.h"

#include <filesystem>

#include "content/level_builder.h"
#include "content/level_rules.h"
#include "platform/assets/asset_paths.h"
#include "platform/core/log.h"

namespace content {

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const std::string& path, bool& ok) {
    std::optional<std::string> text = engine::ReadWholeFile(path);
    ok = text.has_value();
    return ok ? std::move(*text) : std::string();
}

}  // namespace

std::string DefaultAssetsRoot() {
    return engine::AssetsRoot();
}

LevelLoader::LevelLoader(LevelLoaderOptions options) : options_(std::move(options)) {
    if (options_.assetsRoot.empty()) options_.assetsRoot = DefaultAssetsRoot();
}

LevelLoader::~LevelLoader() = default;

// The key is the path exactly as the parser passes it. A failed set keeps its error text, so each
// level that uses it reports the same reason without a second read. The returned set belongs to
// this loader and lives as long as it does.
const LoadedTileset* LevelLoader::LoadTileset(const std::string& path, std::string& error) {
    if (auto it = tilesets_.find(path); it != tilesets_.end()) return it->second.get();
    if (auto it = tilesetErrors_.find(path); it != tilesetErrors_.end()) {
        error = it->second;
        return nullptr;
    }
    bool ok = false;
    std::string text = ReadFile(path, ok);
    std::unique_ptr<LoadedTileset> set;
    if (!ok) {
        error = "cannot open " + path;
    } else {
        set = ParseTiledTileset(text, fs::path(path).parent_path(), options_.assetsRoot, error);
    }
    if (!set) {
        tilesetErrors_[path] = error;
        return nullptr;
    }
    return (tilesets_[path] = std::move(set)).get();
}

LevelLoadResult LevelLoader::Parse(std::string_view text, const std::string& fileName,
                                   const std::string& folder) {
    TiledParseOptions parse{options_.assetsRoot, options_.templates};
    ParsedMap parsed = ParseTiledMap(
        text, fileName, folder, parse,
        [this](const std::string& path, std::string& error) { return LoadTileset(path, error); });
    LevelLoadResult result;
    result.errors = std::move(parsed.errors);
    result.warnings = std::move(parsed.warnings);
    // CheckLevelRules appends to the same list, which is why the next line tests it again before
    // making a template.
    if (parsed.level && result.errors.empty()) CheckLevelRules(*parsed.level, result.errors);
    if (parsed.level && result.errors.empty()) result.levelTemplate = MakeLevelTemplate(parsed.level);
    if (options_.logProblems) {
        for (const LevelError& e : result.errors) engine::Debug::LogError(e.Text());
        for (const LevelError& w : result.warnings) engine::Debug::LogWarning(w.Text());
    }
    return result;
}

const LevelLoadResult& LevelLoader::Load(const std::string& path) {
    // Spellings of one path share an entry: "a/../b.tmj" and "b.tmj" both give "b.tmj". Links on
    // disk are not resolved.
    std::string key = fs::path(path).lexically_normal().string();
    if (auto it = levels_.find(key); it != levels_.end()) return it->second;
    std::string fileName = fs::path(path).filename().string();
    bool ok = false;
    std::string text = ReadFile(path, ok);
    LevelLoadResult result;
    if (!ok) {
        result.errors.push_back({fileName, 0, "cannot open " + path});
        if (options_.logProblems) engine::Debug::LogError(result.errors.back().Text());
    } else {
        result = Parse(text, fileName, fs::path(path).parent_path().string());
    }
    // Map entries stay in place when others are added, so the returned reference holds for the
    // loader's life.
    return levels_.emplace(key, std::move(result)).first->second;
}

MapInfoSO LevelLoader::LoadMapCatalogue(const std::string& catalogPath) {
    // The levels are read at the first use of the list, by a loader of their own with these options
    // (this one may be gone by then); it goes once they are read.
    auto loader = std::make_shared<LevelLoader>(options_);
    return LoadMapInfoSOOnFirstUse(
        catalogPath, [loader](const std::string& path) { return loader->Load(path).levelTemplate; });
}

}  // namespace content
