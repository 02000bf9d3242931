// Every reader of outside JSON (levels, tilesets, catalogues, stroke and press scripts, saved records)
// turns hostile text into an error that names the file and the fault, never an exception or an abort.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "content/headless_runner.h"
#include "content/level_loader.h"
#include "level/catalogues.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/template.h"
#include "progress/database/records.h"

namespace {

namespace fs = std::filesystem;

// One document that is fed to every reader. The fault is matched as a substring, so each reader
// may word the rest of its message as it likes.
struct HostileText {
    const char* name;
    std::string text;
    const char* fault;  // what the error must say
};

// Doubles end near 1.8e308, so 1e400 and -1e999 both overflow. The 100000 brackets are balanced,
// so depth is the only fault in that text.
std::vector<HostileText> HostileTexts() {
    return {
        {"a number beyond double range",
         R"({"type":"map","width":1e400,"strokes":[],"maps":[],"players":[]})", "number overflow"},
        {"a negative number beyond double range", R"({"strokes":[{"frame":-1e999}]})", "number overflow"},
        {"nesting deeper than any file needs", std::string(100000, '[') + std::string(100000, ']'),
         "nested deeper"},
        {"a truncated document", R"({"type":"map","layers":[)", "syntax error"},
    };
}

// Each reader, given a file path and its text, returns the error it reports (log lines included).
struct Reader {
    const char* name;
    // Some readers open the path themselves and others are handed the text, so both arguments must
    // describe the same document.
    std::function<std::string(const std::string& path, const std::string& text)> read;
};

// Joins the captured lines so that the test can search one string, whichever line holds the file
// name or the fault.
std::string LoggedText(const engine::LogCapture& log) {
    std::string all;
    for (const auto& line : log.Lines()) all += line.text + "\n";
    return all;
}

// Each entry adapts one loader to the same call, so a further reader of outside JSON is covered by
// adding an entry here; every hostile text then runs through it.
std::vector<Reader> Readers() {
    return {
        {"level file",
         [](const std::string& path, const std::string& text) {
             content::LevelLoaderOptions options;
             // The errors are taken from the result, so logging them as well is switched off.
             options.logProblems = false;
             content::LevelLoader loader(options);
             content::LevelLoadResult result =
                 loader.Parse(text, path, fs::path(path).parent_path().string());
             EXPECT_FALSE(result.levelTemplate);
             std::string all;
             for (const auto& e : result.errors) all += e.Text() + "\n";
             return all;
         }},
        {"external tileset",
         [](const std::string& path, const std::string& text) {
             content::LevelLoaderOptions options;
             options.logProblems = false;
             content::LevelLoader loader(options);
             // The surrounding map is well-formed and refers to the hostile file by name. It is
             // parsed as "map.tmj", so "hostile.json" in an error comes from the tileset reference
             // and not from the map's own name.
             const std::string map =
                 R"({"type":"map","orientation":"orthogonal","width":2,"height":2,"tilewidth":64,)"
                 R"("tileheight":64,"tilesets":[{"firstgid":1,"source":")" +
                 fs::path(path).filename().string() + R"("}],"layers":[]})";
             content::LevelLoadResult result =
                 loader.Parse(map, "map.tmj", fs::path(path).parent_path().string());
             std::string all;
             for (const auto& e : result.errors) all += e.Text() + "\n";
             return all;
         }},
        {"level catalogue",
         [](const std::string& path, const std::string&) {
             // This loader reports through the log, so the capture has to exist before the load
             // starts.
             engine::LogCapture log;
             MapInfoSO catalog =
                 LoadMapInfoSO(path, [](const std::string&) { return engine::TemplateRef(); });
             EXPECT_TRUE(catalog.maps.empty());
             return LoggedText(log);
         }},
        {"vehicle catalogue",
         [](const std::string& path, const std::string&) {
             engine::LogCapture log;
             engine::TemplateRegistry templates;
             EXPECT_TRUE(LoadPlayerSO(path, templates).players.empty());
             return LoggedText(log);
         }},
        {"stroke script",
         [](const std::string& path, const std::string&) {
             std::vector<content::ScriptStroke> strokes;
             return content::ParseStrokeScript(path, strokes);
         }},
        {"saved record",
         [](const std::string& path, const std::string& text) {
             Database::Currency currency;
             Database::ParseResult result = Database::FromJson(text, currency);
             EXPECT_EQ(result.outcome, Database::ParseResult::Outcome::Invalid);
             // FromJson is given no path, so the path is joined on here to give the error the same
             // form as the other readers'.
             return path + ": " + result.problem;
         }},
    };
}

// Runs each reader on each text, 6 x 4 = 24 pairs. Nothing here catches exceptions, so one that
// escapes a reader fails the test.
TEST(HostileJson, EveryReaderReportsTheFileAndTheFault) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("streetscribe_hostile_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const Reader& reader : Readers()) {
        for (const HostileText& input : HostileTexts()) {
            SCOPED_TRACE(std::string(reader.name) + " given " + input.name);
            const std::string path = (dir / "hostile.json").string();
            // The temporary stream closes at the end of this statement, so the bytes are on disk
            // before the reader opens the file; trunc drops the previous case's text.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << input.text;
            const std::string error = reader.read(path, input.text);
            EXPECT_NE(error.find("hostile.json"), std::string::npos) << error;
            EXPECT_NE(error.find(input.fault), std::string::npos) << error;
        }
    }
    fs::remove_all(dir);
}

TEST(HostileJson, ParseKeepsWellFormedTextWhole) {
    std::string error;
    // Failure shows as a discarded value with the reason in error, so both are checked before the
    // contents are read.
    const nlohmann::json doc = engine::ParseJsonText(R"({"a":[1,2.5,"x",{"b":null}],"c":true})", error);
    ASSERT_FALSE(doc.is_discarded()) << error;
    EXPECT_TRUE(error.empty());
    EXPECT_EQ(doc["a"][1], 2.5);
    EXPECT_EQ(doc["a"][3]["b"], nullptr);
    // Nesting up to the limit is still read.
    const std::string deep =
        std::string(engine::kMaxJsonDepth, '[') + std::string(engine::kMaxJsonDepth, ']');
    EXPECT_FALSE(engine::ParseJsonText(deep, error).is_discarded()) << error;
}

}  // namespace
