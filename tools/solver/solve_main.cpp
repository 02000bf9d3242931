// tools/solve: finds stroke scripts that win a level, or says that none was found within the budget.
//   solve LEVEL [--seconds S] [--candidates N] [--jobs J] [--seed N] [--frames F] [--out FILE]
//   solve --all [same flags] [--out-dir DIR] [--report FILE.json] [--skip LIST]
//   solve --straight LEVEL | --all [--skip LIST] [--jobs J]: fails when straight strokes win a level
// LEVEL is the catalogue index, as the headless runner's --level takes it (players see index + 1).
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "solver/search.h"

namespace {

// The defaults quoted here are kept by hand: 20, 4000 and 3600 stand in SearchOptions, and the job
// count is set at the start of main. Change both places together.
const char* kUsage =
    "usage: solve LEVEL | --all  [--seconds S] [--candidates N] [--jobs J] [--seed N] [--frames F]\n"
    "                            [--first] [--straight] [--skip LIST] [--out FILE] [--out-dir DIR]\n"
    "                            [--report FILE.json]\n"
    "  LEVEL        catalogue index from 0 (as the runner's --level)\n"
    "  --seconds    time budget per level (default 20)\n"
    "  --candidates candidate budget per level (default 4000)\n"
    "  --jobs       worker processes (default: every core)\n"
    "  --frames     frames one candidate may run (default 3600)\n"
    "  --first      stop a level at its first win (proves it winnable, counts little else)\n"
    "  --straight   play only the straight strokes; exit 1 when they win any level played\n"
    "  --skip       with --all, catalogue indices to leave out, e.g. 0,1,2,4 (the teaching levels)\n"
    "  --out        where the best solution's stroke script goes (one level)\n"
    "  --out-dir    folder for the best solution of every level (--all)\n"
    "  --report     the --all report as JSON\n";

// Accepts a number only when it fills the whole text, so "12x" fails because from_chars stops at
// the x, and an empty text fails with an error code. The bounds are inclusive, and out keeps its
// old value on failure, which leaves a default in place.
template <class T>
bool ParseNumber(const std::string& text, T& out, T min, T max) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) return false;
    out = value;
    return true;
}

// Writing the test as !(v > 0) also turns away NaN, which compares false with everything; infinity
// falls to the upper bound of one day. Fractions such as 0.5 are fine.
bool ParseSeconds(const std::string& text, double& out) {
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end || !(v > 0) || v > 86400) return false;
    out = v;
    return true;
}

// The ordered JSON type keeps the keys in the order they are set here. Keys that have no value
// (the best and shortest solution, the error) are left out rather than written as null.
nlohmann::ordered_json ReportJson(const solve::LevelReport& r) {
    nlohmann::ordered_json o;
    o["level"] = r.level;
    o["file"] = r.file;
    o["title"] = r.title;
    o["solvable"] = r.solvable;
    o["distinctSolutions"] = r.distinctSolutions;
    o["candidates"] = r.candidatesJudged;
    o["framesSimulated"] = r.framesSimulated;
    o["trivialWins"] = r.trivialWins;
    o["trivialTried"] = r.trivialTried;
    if (r.best) {
        o["bestStars"] = r.best->verdict.stars;
        o["bestCoins"] = r.best->verdict.coins;
        o["bestLength"] = r.best->length;
    }
    if (r.shortest) o["shortestLength"] = r.shortest->length;
    o["seconds"] = r.seconds;
    if (!r.error.empty()) o["error"] = r.error;
    return o;
}

void PrintReport(const solve::LevelReport& r) {
    std::printf("level %d \"%s\" (%s): ", r.level, r.title.c_str(),
                std::filesystem::path(r.file).filename().string().c_str());
    if (!r.error.empty()) {
        std::printf("cannot be solved: %s\n", r.error.c_str());
        return;
    }
    // Both divisions are guarded against a level that ended before anything was judged or timed.
    // Frames per candidate is a whole-number division: 10000 frames over 3 candidates print as
    // 3333.
    std::printf(
        "%s, %d distinct solutions in %lld candidates (%.1f s, %.0f candidates/s, %lld frames each)\n",
        r.solvable ? "solvable" : "NO SOLUTION FOUND", r.distinctSolutions, r.candidatesJudged, r.seconds,
        r.seconds > 0 ? r.candidatesJudged / r.seconds : 0.0,
        r.candidatesJudged ? r.framesSimulated / r.candidatesJudged : 0LL);
    auto line = [](const char* what, const solve::Found& f) {
        std::printf("  %-9s %.1f units of strokes, %d stars, %d coins, won at frame %lld (%s)\n", what,
                    f.length, f.verdict.stars, f.verdict.coins, f.verdict.frame, f.key.c_str());
    };
    if (r.shortest) line("shortest:", *r.shortest);
    if (r.best) line("best:", *r.best);
    std::printf("  trivial strokes: %d of %d win%s\n", r.trivialWins, r.trivialTried,
                r.trivialWins > 0 ? "  <- straight lines win this level" : "");
}

// A comma-separated list of catalogue indices ("0,1,2,4").
bool ParseSkip(const std::string& text, std::set<int>& out) {
    size_t at = 0;
    // The bound is <= so that a trailing comma still yields a last, empty piece, which ParseNumber
    // refuses: in "0,1," the third round starts at 4, the text's length. Without a further comma
    // the piece runs to the end of the text, and at then passes the size and ends the loop.
    while (at <= text.size()) {
        const size_t comma = std::min(text.find(',', at), text.size());
        int index = 0;
        if (!ParseNumber<int>(text.substr(at, comma - at), index, 0, 9999)) return false;
        out.insert(index);
        at = comma + 1;
    }
    return !out.empty();
}

void PrintStraight(const solve::LevelReport& r) {
    std::printf("level %d \"%s\" (%s): ", r.level, r.title.c_str(),
                std::filesystem::path(r.file).filename().string().c_str());
    if (!r.error.empty())
        std::printf("cannot be played: %s\n", r.error.c_str());
    else
        std::printf("straight strokes: %d of %d win%s\n", r.trivialWins, r.trivialTried,
                    r.trivialWins > 0 ? "  <- straight lines win this level" : "");
}

// A file that cannot be opened leaves the stream in a failed state, so the write does nothing and
// the result is false. The parent folder has to exist already.
bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

// Exit codes: 0 when the levels played pass, 1 when one fails or a needed file or folder cannot be
// made, 2 for bad arguments. With --straight, passing means that straight strokes do not win.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    solve::SearchOptions options;
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of one worker.
    options.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    bool all = false;
    int level = -1;
    std::string outFile, outDir, reportFile;
    std::set<int> skip;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the flag's value and moves i past it, so that the loop does
        // not read it again as a flag or LEVEL. It gives null at the end of the list. The
        // reference a still names the flag, which the error message below prints.
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        const std::string* v = nullptr;
        bool ok = true;
        if (a == "--all") {
            all = true;
        } else if (a == "--first") {
            options.stopAtFirstWin = true;
        } else if (a == "--straight") {
            options.straightOnly = true;
        } else if (a == "--skip") {
            ok = (v = value()) && ParseSkip(*v, skip);
        } else if (a == "--help") {
            std::printf("%s", kUsage);
            return 0;
        } else if (a == "--seconds") {
            ok = (v = value()) && ParseSeconds(*v, options.seconds);
        } else if (a == "--candidates") {
            ok = (v = value()) && ParseNumber<long long>(*v, options.maxCandidates, 1, 100000000);
        } else if (a == "--jobs") {
            ok = (v = value()) && ParseNumber<int>(*v, options.jobs, 1, 256);
        } else if (a == "--seed") {
            ok = (v = value()) && ParseNumber<uint64_t>(*v, options.seed, 0, UINT64_MAX);
        } else if (a == "--frames") {
            ok = (v = value()) && ParseNumber<int>(*v, options.frameBudget, 1, 1000000);
        } else if (a == "--out") {
            // An empty path is refused because an empty string means "not asked for" further down.
            ok = (v = value()) && !(outFile = *v).empty();
        } else if (a == "--out-dir") {
            ok = (v = value()) && !(outDir = *v).empty();
        } else if (a == "--report") {
            ok = (v = value()) && !(reportFile = *v).empty();
        } else if (a.rfind("--", 0) != 0 && level < 0) {
            // A second bare argument does not get here, since level is then no longer negative; it
            // falls to the error branch.
            ok = ParseNumber<int>(a, level, 0, 9999);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "solve: bad or incomplete argument '%s'\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (options.straightOnly && options.stopAtFirstWin) {
        std::fprintf(stderr, "solve: --straight and --first do not go together\n%s", kUsage);
        return 2;
    }
    // The two sides are equal both when LEVEL and --all are given and when neither is, so one test
    // covers both mistakes.
    if (all == (level >= 0)) {
        std::fprintf(stderr, "solve: give one LEVEL or --all\n%s", kUsage);
        return 2;
    }
    engine::Debug::SetConsoleEnabled(false);  // every candidate would print its level's log lines

    // mkdtemp overwrites the X characters in place and returns this same buffer, so it must be a
    // writable array that lives as long as work is used.
    char pattern[] = "/tmp/streetscribe-solve-XXXXXX";
    const char* work = mkdtemp(pattern);
    if (!work) {
        std::fprintf(stderr, "solve: cannot make a scratch folder under /tmp\n");
        return 1;
    }
    options.workDir = work;

    std::vector<solve::LevelReport> reports;
    if (all) {
        // The loop has no level count to go by: it ends at the first index reported as outside the
        // catalogue. The text searched for is part of the message ReadLayout writes, so rewording
        // one without the other would keep this loop from ending. Other errors are reported and
        // the loop goes on.
        for (int l = 0;; ++l) {
            if (skip.count(l)) continue;
            solve::LevelReport r = solve::SolveLevel(l, options);
            if (!r.error.empty() && r.file.empty() &&
                r.error.find("not in the catalogue") != std::string::npos)
                break;
            options.straightOnly ? PrintStraight(r) : PrintReport(r);
            std::fflush(stdout);
            if (!outDir.empty() && r.best) {
                std::filesystem::create_directories(outDir);
                // File names count from 1 as players do, so catalogue index 0 is written to
                // level_01.json.
                WriteFile(fmt::format("{}/level_{:02}.json", outDir, l + 1),
                          CandidateScript(r.best->candidate));
            }
            reports.push_back(std::move(r));
        }
    } else {
        solve::LevelReport r = solve::SolveLevel(level, options);
        options.straightOnly ? PrintStraight(r) : PrintReport(r);
        if (!outFile.empty() && r.best) {
            if (!WriteFile(outFile, CandidateScript(r.best->candidate))) {
                std::fprintf(stderr, "solve: cannot write %s\n", outFile.c_str());
                return 1;
            }
            std::printf("  wrote the best solution to %s\n", outFile.c_str());
        }
        reports.push_back(std::move(r));
    }
    // The overload with an error code does not throw on a failed removal, so leftovers in the
    // scratch folder do not change the result.
    std::error_code ec;
    std::filesystem::remove_all(work, ec);

    int unsolved = 0, trivial = 0;
    nlohmann::ordered_json table = nlohmann::ordered_json::array();
    for (const auto& r : reports) {
        // Adding a bool counts it, so each report raises unsolved and trivial by at most one. The
        // subtractions from reports.size() below therefore cannot go under zero.
        unsolved += !r.solvable;
        // A level that cannot be played fails the straight check too: it proves nothing.
        trivial += r.trivialWins > 0 || !r.error.empty() || r.trivialTried == 0;
        table.push_back(ReportJson(r));
    }
    if (options.straightOnly) {
        if (all)
            std::printf("straight strokes lose: %zu of %zu levels\n", reports.size() - trivial,
                        reports.size());
    } else if (all) {
        std::printf("solved: %zu of %zu levels\n", reports.size() - unsolved, reports.size());
    }
    // The report is an array even for a single LEVEL, which then gives one element.
    if (!reportFile.empty() && !WriteFile(reportFile, table.dump(2) + "\n")) {
        std::fprintf(stderr, "solve: cannot write %s\n", reportFile.c_str());
        return 1;
    }
    if (options.straightOnly) return trivial ? 1 : 0;
    return unsolved ? 1 : 0;
}
