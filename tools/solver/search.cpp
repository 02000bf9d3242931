/*
 * Searches for strokes that win a level: it plans several routes per car, simulates combinations
 * of them in forked worker processes and gathers the verdicts over pipes. SolveLevel reads the
 * layout, builds the route variants and the straight-line candidates, and only then forks, so
 * parent and workers hold identical tables. Each worker first judges its share of the
 * straight-line candidates, then repeats greedy descents in which the outcome of one judgement
 * decides which car changes route next. Results come back as lines of JSON that name a candidate
 * by its indices into those tables, and the parent rebuilds the points from them. Wins are merged
 * by key before the shortest and the best are chosen.
 */
#include "solver/search.h"

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace solve {

namespace {

constexpr float kStarReach = 0.45f;  // a stroke this close to a star picks it up
constexpr int kDetours = 4;          // random detour points per car
// A step that lands on a combination already tried uses up this count too, so a descent may judge
// fewer.
constexpr int kStepsPerTask = 24;    // candidates one greedy descent may judge
// First-stroke frames: later starts shift every car against the bots' fixed timetable.
constexpr long long kFirstFrames[] = {5, 40, 80, 130, 190, 260};

// Gives 0 for an empty path or a single point, since the sum starts at the second point.
float Length(const std::vector<Point>& points) {
    float total = 0;
    for (size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return total;
}

// Measures to the path's points, not to the segments between them, so the answer depends on how
// densely the path is sampled. The comparison is strict: a point exactly at the reach does not
// count.
bool Passes(const std::vector<Point>& points, Point p) {
    for (Point q : points)
        if (std::hypot(q.x - p.x, q.y - p.y) < kStarReach) return true;
    return false;
}

// Ignores obstacles: it joins the corners in order and samples each leg evenly. The step count is
// rounded down but is at least 1, so a leg of length 1.0 gets 3 steps of about 0.33, and a leg
// shorter than 0.3 gets just its end point.
std::vector<Point> Straight(Point from, const std::vector<Point>& via, Point to) {
    std::vector<Point> corners{from};
    corners.insert(corners.end(), via.begin(), via.end());
    corners.push_back(to);
    std::vector<Point> out{from};
    for (size_t i = 1; i < corners.size(); ++i) {
        Point a = corners[i - 1], b = corners[i];
        int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.3f));
        // Starts at 1 because the leg's first corner is already in the output. The product is
        // formed before the division to stay in floating point; s / steps alone would be an
        // integer division.
        for (int s = 1; s <= steps; ++s)
            out.push_back({a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps});
    }
    return out;
}

// Picks {2, 0} with first frame 40 give "2,0,@40". The commas keep {1, 2} apart from {12}. Workers
// use the key to skip repeats, and the parent uses it to merge equal wins.
std::string Key(const std::vector<int>& picks, long long firstFrame) {
    std::string key;
    for (int p : picks) key += std::to_string(p) + ",";
    return key + "@" + std::to_string(firstFrame);
}

// What a worker tells the parent about one judged candidate (a line of JSON on its pipe).
struct Judged {
    bool win = false;
    // Simulation cost of the run, summed into the report; the frame of the verdict is kept
    // separately.
    long long frames = 0;
    std::string key;
    int stars = 0, coins = 0;
    // Total over the paths of all cars, not the longest one.
    float length = 0;
    long long verdictFrame = 0;
    // One variant index per car, or, when trivial is set, a single index into the list of trivial
    // candidates.
    std::vector<int> picks;
    long long firstFrame = 0;
    bool trivial = false;
};

// The dump has no indentation and escapes line breaks inside strings, so the final newline is a
// reliable end of record. The field names must match those in Decode, where a missing one silently
// becomes a default.
std::string Encode(const Judged& j) {
    nlohmann::json o{{"win", j.win},         {"frames", j.frames}, {"key", j.key},
                     {"stars", j.stars},     {"coins", j.coins},   {"length", j.length},
                     {"at", j.verdictFrame}, {"picks", j.picks},   {"first", j.firstFrame},
                     {"trivial", j.trivial}};
    return o.dump() + "\n";
}

// Parsing runs with exceptions off, so malformed text comes back as a discarded value and yields
// nullopt instead of throwing.
std::optional<Judged> Decode(const std::string& line) {
    nlohmann::json o = nlohmann::json::parse(line, nullptr, false);
    if (o.is_discarded() || !o.is_object()) return std::nullopt;
    Judged j;
    j.win = o.value("win", false);
    j.frames = o.value("frames", 0LL);
    j.key = o.value("key", "");
    j.stars = o.value("stars", 0);
    j.coins = o.value("coins", 0);
    j.length = o.value("length", 0.0f);
    j.verdictFrame = o.value("at", 0LL);
    j.picks = o.value("picks", std::vector<int>{});
    j.firstFrame = o.value("first", 0LL);
    j.trivial = o.value("trivial", false);
    return j;
}

// Lives in one forked process and holds references to the options, layout and variants, which must
// outlive it. The options must carry a job count of at least 1, because Run uses it as its stride.
class Worker {
  public:
    // The multiplier keeps the random streams of neighbouring seeds apart: with a plain sum, seed
    // 1 in worker 1 would equal seed 2 in worker 0. The data folder is also per worker, so
    // parallel runs do not write into the same one.
    Worker(int level, const SearchOptions& options, const LevelLayout& layout,
           const std::vector<std::vector<RouteVariant>>& variants, int index, FILE* out)
        : level_(level),
          options_(options),
          layout_(layout),
          variants_(variants),
          index_(index),
          out_(out),
          dataDir_(fmt::format("{}/worker{}", options.workDir, index)),
          rng_(options.seed * 7919 + static_cast<uint64_t>(index)) {}

    // Judges the trivial candidates dealt to this worker, then runs greedy descents until the budget ends.
    void Run(const std::vector<Candidate>& trivial, long long candidateBudget,
             std::chrono::steady_clock::time_point deadline) {
        // With 3 jobs, worker 1 takes candidates 1, 4, 7 and so on. Neither budget nor deadline is
        // checked here, but these judgements do count towards the budget of the descents below.
        for (size_t i = static_cast<size_t>(index_); i < trivial.size(); i += options_.jobs) {
            Judged j = JudgeOne(trivial[i], {static_cast<int>(i)}, true);
            Report(j);
        }
        if (options_.straightOnly) return;
        // Workers deal the start frames among themselves by the same stride: with 4 jobs, worker 1
        // runs tasks 1, 5, 9, which use slots 1, 5 and 3 of the six.
        long long task = index_;
        while (judged_ < candidateBudget && std::chrono::steady_clock::now() < deadline) {
            Descend(kFirstFrames[task % std::size(kFirstFrames)], deadline, candidateBudget);
            task += options_.jobs;
        }
    }

  private:
    // Besides returning the result, this leaves the culprits and the missing-star flag in members,
    // which Descend reads to choose its next move. They describe the latest judgement only.
    Judged JudgeOne(const Candidate& c, std::vector<int> picks, bool trivial) {
        Verdict v = Judge(level_, c, dataDir_, options_.frameBudget);
        ++judged_;
        Judged j;
        j.win = v.outcome == Verdict::Outcome::Win;
        j.frames = v.framesRun;
        j.stars = v.stars;
        j.coins = v.coins;
        j.verdictFrame = v.frame;
        j.firstFrame = c.firstFrame;
        j.trivial = trivial;
        for (const auto& p : c.paths) j.length += Length(p);
        // The prefix keeps trivial candidate 3 ("trivial3,@5") from colliding with variant 3 of a
        // single-car level ("3,@5"). SolveLevel also recognises trivial wins by it.
        j.key = trivial ? "trivial" + Key(picks, c.firstFrame) : Key(picks, c.firstFrame);
        // Moved only after the key has been built from it.
        j.picks = std::move(picks);
        lastCulprits_ = v.culprits;
        lastNoStar_ = v.noStar;
        return j;
    }

    void Report(const Judged& j) {
        std::fputs(Encode(j).c_str(), out_);
        // Output to a pipe is buffered, so without the flush the parent would learn of a win late,
        // and lines still in the buffer would be lost when the parent stops the worker with
        // SIGTERM.
        std::fflush(out_);
    }

    // One greedy descent: every car starts on its preferred variant (one car is given the star); after
    // a loss, each car whose own state lost it moves on to its next variant; after a win, a random car
    // moves on, to look for other solutions nearby.
    void Descend(long long firstFrame, std::chrono::steady_clock::time_point deadline, long long budget) {
        const size_t cars = variants_.size();
        std::vector<std::vector<int>> order(cars);
        std::uniform_int_distribution<size_t> pickCar(0, cars - 1);
        // Drawn anew for each descent, so over time different cars get the task of fetching the
        // star.
        const size_t starCar = pickCar(rng_);
        for (size_t c = 0; c < cars; ++c) {
            std::vector<int> withStar, without;
            for (size_t v = 0; v < variants_[c].size(); ++v)
                (variants_[c][v].passesStar ? withStar : without).push_back(static_cast<int>(v));
            auto byLength = [&](int a, int b) { return variants_[c][a].length < variants_[c][b].length; };
            std::sort(withStar.begin(), withStar.end(), byLength);
            std::sort(without.begin(), without.end(), byLength);
            // A little disorder past the first choice, so that descents differ.
            if (withStar.size() > 2) std::shuffle(withStar.begin() + 1, withStar.end(), rng_);
            // The shortest route keeps first place. With only two entries there is a single one
            // behind it and nothing to shuffle.
            if (without.size() > 2) std::shuffle(without.begin() + 1, without.end(), rng_);
            std::vector<int>& o = order[c];
            // If variants 4 and 2 pass a star and 0 and 1 do not, the star car tries 4, 2, 0, 1
            // and the other cars 0, 1, 4, 2.
            if (c == starCar) {
                o = withStar;
                o.insert(o.end(), without.begin(), without.end());
            } else {
                o = without;
                o.insert(o.end(), withStar.begin(), withStar.end());
            }
        }
        // Position of each car within its order, not a variant index. Positions only move forward,
        // so a descent never returns to a choice it has left.
        std::vector<size_t> at(cars, 0);
        for (int step = 0; step < kStepsPerTask; ++step) {
            if (judged_ >= budget || std::chrono::steady_clock::now() >= deadline) return;
            std::vector<int> picks(cars);
            Candidate candidate;
            candidate.firstFrame = firstFrame;
            for (size_t c = 0; c < cars; ++c) {
                // The descent ends as soon as one car has run out of variants, even if others have
                // some left.
                if (at[c] >= order[c].size()) return;
                picks[c] = order[c][at[c]];
                candidate.paths.push_back(variants_[c][picks[c]].points);
            }
            const std::string key = Key(picks, firstFrame);
            // The set outlives the descent but belongs to this worker alone; two workers may judge
            // the same combination, and the parent merges their wins.
            if (!tried_.insert(key).second) {
                ++at[pickCar(rng_)];
                continue;
            }
            Judged j = JudgeOne(candidate, picks, false);
            Report(j);
            // A loss that names neither a culprit nor a missing star gives no hint which car to
            // change, so it is handled like a win: a random car moves.
            if (j.win || (lastCulprits_.empty() && !lastNoStar_)) {
                ++at[pickCar(rng_)];
            } else if (lastNoStar_) {
                // Takes precedence over any culprits reported for the same run.
                ++at[starCar];
            } else {
                // All culprits move in the same step: with culprits 0 and 2, positions {1, 0, 0}
                // become {2, 0, 1}. A negative index turns huge in the cast and is skipped by the
                // bounds test.
                for (int c : lastCulprits_)
                    if (static_cast<size_t>(c) < cars) ++at[static_cast<size_t>(c)];
            }
        }
    }

    int level_;
    const SearchOptions& options_;
    const LevelLayout& layout_;
    const std::vector<std::vector<RouteVariant>>& variants_;
    int index_;
    FILE* out_;
    std::string dataDir_;
    std::mt19937_64 rng_;
    long long judged_ = 0;
    std::set<std::string> tried_;
    std::vector<int> lastCulprits_;
    bool lastNoStar_ = false;
};

// Runs in the parent and relies on its variants being the ones the worker was forked with. An
// index out of range leaves that car's path out instead of reading past the list.
Candidate FromPicks(const std::vector<std::vector<RouteVariant>>& variants, const std::vector<int>& picks,
                    long long firstFrame) {
    Candidate c;
    c.firstFrame = firstFrame;
    for (size_t i = 0; i < picks.size() && i < variants.size(); ++i)
        if (picks[i] >= 0 && static_cast<size_t>(picks[i]) < variants[i].size())
            c.paths.push_back(variants[i][static_cast<size_t>(picks[i])].points);
    return c;
}

}  // namespace

// The outer index matches layout.cars, and picks refer to positions in the inner lists, so neither
// may be reordered once candidates exist. A fixed seed reproduces the same detour points.
std::vector<std::vector<RouteVariant>> PlanVariants(const LevelLayout& layout, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<std::vector<RouteVariant>> all;
    for (size_t c = 0; c < layout.cars.size(); ++c) {
        const CarLayout& car = layout.cars[c];
        std::vector<std::pair<std::string, std::vector<Point>>> plans;
        std::vector<Point> base;
        // Part of every plan below, so each route calls at the pickup when the car has one.
        if (car.pickup) base.push_back(*car.pickup);
        plans.push_back({"direct", base});
        for (size_t s = 0; s < layout.stars.size(); ++s) {
            std::vector<Point> after = base, before{layout.stars[s]};
            after.push_back(layout.stars[s]);
            before.insert(before.end(), base.begin(), base.end());
            plans.push_back({fmt::format("star{}", s), after});
            // Without a pickup, star-first would be the same route as the plan just added.
            if (car.pickup) plans.push_back({fmt::format("star{}-first", s), before});
        }
        // Visits the item first, then the pickup, and in a second plan a star as well. Stars are
        // dealt in turn: with 2 stars, items 0, 1, 2 pair with stars 0, 1, 0.
        auto pickups = [&](const std::vector<Point>& items, const char* what) {
            for (size_t k = 0; k < items.size(); ++k) {
                std::vector<Point> via{items[k]};
                via.insert(via.end(), base.begin(), base.end());
                plans.push_back({fmt::format("{}{}", what, k), via});
                if (!layout.stars.empty()) {
                    via.push_back(layout.stars[k % layout.stars.size()]);
                    plans.push_back({fmt::format("{}{}+star{}", what, k, k % layout.stars.size()), via});
                }
            }
        };
        pickups(layout.coins, "coin");
        pickups(layout.keys, "key");
        // The margins keep detours off the map's edge; the half extents must exceed them for the
        // range to be valid.
        std::uniform_real_distribution<float> x(-layout.halfWidth + 0.8f, layout.halfWidth - 0.8f);
        std::uniform_real_distribution<float> y(-layout.halfHeight + 1.2f, layout.halfHeight - 1.2f);
        for (int d = 0; d < kDetours; ++d) {
            Point detour{x(rng), y(rng)};
            std::vector<Point> via{detour};
            via.insert(via.end(), base.begin(), base.end());
            plans.push_back({fmt::format("detour{}", d), via});
            if (!layout.stars.empty()) {
                via.push_back(layout.stars[static_cast<size_t>(d) % layout.stars.size()]);
                plans.push_back({fmt::format("detour{}+star", d), via});
            }
        }
        std::vector<RouteVariant> variants;
        for (auto& [name, via] : plans) {
            RouteVariant v;
            v.name = name;
            v.points = PlanPath(layout, car.start, via, car.target);
            // Fewer than two points make no stroke. A car can therefore end with an empty list,
            // which SolveLevel turns into an error.
            if (v.points.size() < 2) continue;
            v.length = Length(v.points);
            // Judged on the finished route, not on the plan's name, so a direct route that happens
            // to cross a star counts as well.
            for (Point s : layout.stars) v.passesStar = v.passesStar || Passes(v.points, s);
            variants.push_back(std::move(v));
        }
        all.push_back(std::move(variants));
    }
    return all;
}

// Yields 2 * (1 + cars * stars) candidates, for example 14 for 3 cars and 2 stars. Workers report
// only the position in this list, so its order must stay fixed after the fork.
std::vector<Candidate> TrivialCandidates(const LevelLayout& layout) {
    std::vector<Candidate> out;
    const size_t cars = layout.cars.size();
    // -1: no car is sent through a star; otherwise car i takes star s.
    std::vector<std::pair<int, int>> assignments{{-1, -1}};
    for (size_t c = 0; c < cars; ++c)
        for (size_t s = 0; s < layout.stars.size(); ++s)
            assignments.push_back({static_cast<int>(c), static_cast<int>(s)});
    for (long long first : {5LL, 80LL}) {
        for (auto [starCar, star] : assignments) {
            Candidate candidate;
            candidate.firstFrame = first;
            for (size_t c = 0; c < cars; ++c) {
                const CarLayout& car = layout.cars[c];
                std::vector<Point> via;
                if (car.pickup) via.push_back(*car.pickup);
                // The star comes after the pickup. With the -1 assignment no car index matches, so
                // the star index is never used.
                if (static_cast<int>(c) == starCar) via.push_back(layout.stars[static_cast<size_t>(star)]);
                candidate.paths.push_back(Straight(car.start, via, car.target));
            }
            out.push_back(std::move(candidate));
        }
    }
    return out;
}

LevelReport SolveLevel(int level, const SearchOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    LevelReport report;
    report.level = level;
    std::string error;
    std::optional<LevelLayout> layout = ReadLayout(level, options.workDir + "/layout", error);
    if (!layout) {
        report.error = error;
        return report;
    }
    report.file = layout->file;
    report.title = layout->title;
    const auto variants = PlanVariants(*layout, options.seed);
    // A candidate needs a path for each car, so one car without any route settles the level before
    // a worker is started.
    for (size_t c = 0; c < variants.size(); ++c)
        if (variants[c].empty()) {
            report.error = fmt::format("car {} has no way to its destination", layout->cars[c].name);
            return report;
        }
    const std::vector<Candidate> trivial = TrivialCandidates(*layout);
    // Counted from the start of the call, so reading the layout and planning routes use up part of
    // the time.
    const auto deadline = started + std::chrono::milliseconds(static_cast<long long>(options.seconds * 1000));
    const int jobs = std::max(1, options.jobs);
    // Integer division: 1000 candidates over 3 jobs give 333 each. The floor of 1 covers a limit
    // smaller than the job count.
    const long long perWorker = std::max<long long>(1, options.maxCandidates / jobs);

    // Workers are forked only now, while this process runs no thread of its own.
    std::vector<std::pair<pid_t, FILE*>> workers;
    for (int w = 0; w < jobs; ++w) {
        int fds[2];
        if (pipe(fds) != 0) break;
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            FILE* out = fdopen(fds[1], "w");
            SearchOptions mine = options;
            // Passes on the count raised to at least 1, since the worker strides by it and a
            // stride of 0 would never end.
            mine.jobs = jobs;
            Worker worker(level, mine, *layout, variants, w, out);
            worker.Run(trivial, perWorker, deadline);
            std::fclose(out);
            // Leaves without the exit handlers and without flushing stdio buffers copied from the
            // parent, whose contents would otherwise be printed twice.
            _exit(0);
        }
        // The parent must drop its write end, or reading would never reach end of file and the
        // loop below would not finish. Doing it before the next fork also keeps later workers from
        // inheriting it.
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            break;
        }
        workers.push_back({pid, fdopen(fds[0], "r")});
    }

    std::map<std::string, Found> solutions;
    auto consider = [&](const Judged& j) {
        ++report.candidatesJudged;
        report.framesSimulated += j.frames;
        if (j.trivial) {
            ++report.trivialTried;
            report.trivialWins += j.win;
        }
        if (!j.win) return;
        Found f;
        f.key = j.key;
        f.length = j.length;
        f.verdict.outcome = Verdict::Outcome::Win;
        f.verdict.stars = j.stars;
        f.verdict.coins = j.coins;
        f.verdict.frame = j.verdictFrame;
        if (j.trivial && !j.picks.empty() && static_cast<size_t>(j.picks[0]) < trivial.size())
            f.candidate = trivial[static_cast<size_t>(j.picks[0])];
        else
            f.candidate = FromPicks(variants, j.picks, j.firstFrame);
        // Does not overwrite: when two workers report the same key, the first win stays.
        solutions.emplace(f.key, std::move(f));
    };
    // Read every worker's lines as they come; with stopAtFirstWin the first win ends the search.
    struct Stream {
        pid_t pid;
        // Set to -1 once the stream has ended; the descriptor itself is closed later through its
        // FILE.
        int fd;
        std::string pending;
    };
    std::vector<Stream> streams;
    for (auto& [pid, in] : workers) streams.push_back({pid, in ? fileno(in) : -1, {}});
    bool stopped = false;
    while (true) {
        // Rebuilt on each pass so that ended streams drop out; the loop is over when none is left.
        std::vector<pollfd> fds;
        for (const Stream& st : streams)
            if (st.fd >= 0) fds.push_back({st.fd, POLLIN, 0});
        if (fds.empty()) break;
        // After an interrupted call the revents fields are still the zeros set above, so the pass
        // below does nothing and polling resumes.
        if (poll(fds.data(), fds.size(), 1000) < 0 && errno != EINTR) break;
        for (const pollfd& p : fds) {
            if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Stream* st = nullptr;
            for (Stream& s2 : streams)
                if (s2.fd == p.fd) st = &s2;
            char buffer[8192];
            ssize_t got = read(p.fd, buffer, sizeof buffer);
            if (got <= 0) {
                st->fd = -1;
                continue;
            }
            st->pending.append(buffer, static_cast<size_t>(got));
            size_t nl;
            while ((nl = st->pending.find('\n')) != std::string::npos) {
                if (std::optional<Judged> j = Decode(st->pending.substr(0, nl))) consider(*j);
                // What remains is the start of a line whose rest has yet to arrive; a read may cut
                // a record anywhere.
                st->pending.erase(0, nl + 1);
            }
        }
        // Signals the workers once, but reading goes on to end of file, so wins already written
        // still count and the report can hold more than one solution.
        if (options.stopAtFirstWin && !solutions.empty() && !stopped) {
            for (const Stream& st : streams) kill(st.pid, SIGTERM);
            stopped = true;
        }
    }
    for (auto& [pid, in] : workers) {
        if (in) std::fclose(in);
        int status = 0;
        // Reaps each worker, including those stopped by the signal, so that none stays behind as a
        // zombie.
        waitpid(pid, &status, 0);
    }

    // Includes trivial wins, although the loop below passes over them.
    report.distinctSolutions = static_cast<int>(solutions.size());
    report.solvable = !solutions.empty();
    for (auto& [key, f] : solutions) {
        if (key.rfind("trivial", 0) == 0) continue;  // trivial wins are counted, not offered as answers
        if (!report.shortest || f.length < report.shortest->length) report.shortest = f;
        // Pairs compare stars first and coins second, so 2 stars with 0 coins beats 1 star with 9.
        // Equal scores fall back to the shorter total length.
        auto score = [](const Found& x) { return std::make_pair(x.verdict.stars, x.verdict.coins); };
        if (!report.best || score(f) > score(*report.best) ||
            (score(f) == score(*report.best) && f.length < report.best->length))
            report.best = f;
    }
    // Reached without a best only when all wins were trivial, or there were none. Then the
    // shortest trivial win fills both fields, so a solvable level still comes with an answer.
    if (!report.best)
        for (auto& [key, f] : solutions)
            if (!report.best || f.length < report.best->length) report.best = report.shortest = f;
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return report;
}

}  // namespace solve
