/*
 * Reads a level out of a running headless engine, plans strokes through it, and plays strokes to
 * see how the level ends. ReadLayout measures cars, destinations and pickups in the map's own
 * coordinates and has BuildGrid sample hazards and road into a grid. PlanPath works on that layout
 * alone: GridPath finds cells, PullTight straightens them and Resample spaces the points.
 * CandidateStrokes gives the paths their frames, and JudgeStrokes plays them in a fresh
 * LevelSession until the first result. A session wipes its data folder, so sessions running at the
 * same time need separate ones.
 */
#include "solver/solver.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <queue>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "content/level_scene.h"
#include "driving/follow_path.h"
#include "level/level_data.h"
#include "level/level_enums.h"
#include "level/level_markers.h"
#include "level/map_manager.h"
#include "outcome/player_info.h"
#include "platform/app/app.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/collider2d.h"
#include "ui/screen_manager.h"

namespace solve {

namespace {

constexpr float kCarClearance = 0.45f;  // half a car and a little room, kept from water and obstacles
constexpr float kRimMargin = 0.3f;      // strokes stay this far inside the map's edge
constexpr float kOffRoadCost = 2.5f;    // a cell off the road costs this many road cells
constexpr float kDrawSpacing = 0.3f;    // distance between drawn points, as a quick finger leaves them
// Frames left between the last point of one stroke and the first of the next; see
// CandidateStrokes.
constexpr long long kStrokeGapFrames = 2;

// A headless engine with the level scene of one catalogue level, set up as the runner sets it up.
class LevelSession {
  public:
    // The data folder is emptied first, so that nothing saved by an earlier run can affect this
    // one; do not pass a folder whose contents matter. The level number is not checked here. A
    // caller compares it with levelCount() before Start(), as ReadLayout does.
    LevelSession(int level, const std::string& dataDir, std::vector<content::ScriptStroke> strokes = {}) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        std::filesystem::create_directories(dataDir, ec);
        engine::AppOptions options;
        options.headless = true;
        options.dataDir = dataDir;
        app_ = std::make_unique<engine::App>(options);
        content::HeadlessOptions run;
        run.level = level;
        const content::HeadlessRun prepared =
            content::PrepareHeadlessRun(app_->engine(), run, std::move(strokes));
        journal_ = prepared.results;
        levelCount_ = prepared.levelCount;
    }

    engine::Engine& engine() { return app_->engine(); }
    ResultJournal& journal() { return *journal_; }
    int levelCount() const { return levelCount_; }

    void Start() { engine().LoadSceneNow(MapManager::kLevelScene); }

    // Looked up afresh on each call instead of being cached, and its callers allow for null.
    MapManager* Manager() { return engine().FindObjectOfType<MapManager>(); }

    // The vehicle objects of the cars, in spawn order.
    std::vector<engine::SceneObject*> Vehicles() {
        std::vector<engine::SceneObject*> out;
        MapManager* manager = Manager();
        engine::SceneObject* group = manager ? manager->PlayerCarGroup() : nullptr;
        if (!group) return out;
        // Children without a container or without a vehicle are skipped, so an index counts the
        // vehicles found and not the children. ReadLayout and JudgeStrokes both go through this
        // list, which is what lets a culprit index stand for a car of the layout.
        for (auto& car : group->children())
            if (auto* container = car->GetComponent<PlayerContainer>())
                if (engine::SceneObject* v = container->Player()) out.push_back(v);
        return out;
    }

  private:
    std::unique_ptr<engine::App> app_;
    ResultJournal* journal_ = nullptr;
    int levelCount_ = 0;
};

// Undoes the level root's position, rotation and scale and drops z. Layout points, planned paths
// and the strokes marked as map space share these coordinates.
Point ToMap(engine::SceneObject& root, engine::Vec3 world) {
    engine::Vec3 p = root.transform().InverseTransformPoint(world);
    return {p.x, p.y};
}

float Distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

bool IsRoadTile(int32_t tile) {
    // Asphalt, road pieces, the junction, both crossings and parking in the ground tileset.
    return (tile >= 3 && tile <= 20) || tile == 28;
}

// Fills two row-by-row maps of equal size, blocked and road. A cell is judged by its centre alone,
// so anything smaller than a cell can fall between the samples.
void BuildGrid(LevelLayout& layout, engine::SceneObject& root, const GroundTiles* ground,
               const std::vector<engine::Collider2D*>& hazards) {
    layout.columns = static_cast<int>(std::ceil(2 * layout.halfWidth / layout.cellSize));
    layout.rows = static_cast<int>(std::ceil(2 * layout.halfHeight / layout.cellSize));
    const size_t n = static_cast<size_t>(layout.columns) * static_cast<size_t>(layout.rows);
    layout.blocked.assign(n, 0);
    layout.road.assign(n, 0);
    // Collider distances come out in world units while the clearance is in map units, so they are
    // divided by the root's scale. With a scale of 2, a hazard 0.8 away in the world is 0.4 away
    // on the map and blocks the cell. Only the x scale is read, so the root is taken to be scaled
    // evenly.
    const float scale = root.transform().lossyScale().x > 0 ? root.transform().lossyScale().x : 1;
    for (int r = 0; r < layout.rows; ++r)
        for (int c = 0; c < layout.columns; ++c) {
            const size_t i = static_cast<size_t>(r) * layout.columns + c;
            Point p{-layout.halfWidth + (c + 0.5f) * layout.cellSize,
                    -layout.halfHeight + (r + 0.5f) * layout.cellSize};
            // With a half width of 5, centres beyond 4.7 on either side are blocked.
            if (std::fabs(p.x) > layout.halfWidth - kRimMargin ||
                std::fabs(p.y) > layout.halfHeight - kRimMargin)
                layout.blocked[i] = 1;
            engine::Vec3 world = root.transform().TransformPoint({p.x, p.y, 0});
            for (engine::Collider2D* hazard : hazards) {
                engine::Vec2 q = hazard->ClosestPoint({world.x, world.y});
                float d = std::hypot(q.x - world.x, q.y - world.y) / scale;
                if (d < kCarClearance) layout.blocked[i] = 1;
            }
            if (ground && ground->widthTiles > 0) {
                // Tiles are one map unit wide and their rows count down from the top, while grid
                // rows count up from the bottom. On a map 17 tiles high, y = 8.2 gives floor(8.5 -
                // 8.2) = row 0 and y = -8.2 gives row 16.
                int col = static_cast<int>(std::floor(p.x + ground->widthTiles * 0.5f));
                int row = static_cast<int>(std::floor(ground->heightTiles * 0.5f - p.y));
                if (col >= 0 && row >= 0 && col < ground->widthTiles && row < ground->heightTiles)
                    for (size_t layer = 0; layer < ground->layers.size(); ++layer) {
                        TileCell cell = ground->Cell(layer, col, row);
                        // A road tile in any layer is enough. Tile numbers are compared only for
                        // tileset 0, because the same number in another tileset is a different
                        // picture.
                        if (cell.tileset == 0 && IsRoadTile(cell.tile)) layout.road[i] = 1;
                    }
            }
        }
}

struct Cell {
    int c = 0, r = 0;
};

// Points outside the map are clamped to the nearest edge cell, so the result can be used with
// IndexOf unchecked. The grid must have at least one row and one column.
Cell CellOf(const LevelLayout& l, Point p) {
    int c = static_cast<int>(std::floor((p.x + l.halfWidth) / l.cellSize));
    int r = static_cast<int>(std::floor((p.y + l.halfHeight) / l.cellSize));
    return {std::clamp(c, 0, l.columns - 1), std::clamp(r, 0, l.rows - 1)};
}

Point CentreOf(const LevelLayout& l, Cell cell) {
    return {-l.halfWidth + (cell.c + 0.5f) * l.cellSize, -l.halfHeight + (cell.r + 0.5f) * l.cellSize};
}

// Uses the same row-by-row order as BuildGrid and checks no range; a cell outside the grid would
// give a wrong index.
size_t IndexOf(const LevelLayout& l, Cell cell) {
    return static_cast<size_t>(cell.r) * l.columns + cell.c;
}

// Cells outside the grid count as not free, so callers may ask about neighbours without checking
// the edges first.
bool Free(const LevelLayout& l, Cell cell) {
    return cell.c >= 0 && cell.r >= 0 && cell.c < l.columns && cell.r < l.rows &&
           !l.blocked[IndexOf(l, cell)];
}

// A* over the 8-connected grid; the start and goal cells may lie in blocked cells (a car parked by a
// pond, a target at the rim), every other cell must be free.
std::vector<Cell> GridPath(const LevelLayout& l, Cell from, Cell to) {
    // The result runs from start to goal with both included. It is empty when there is no way
    // through, and a single cell when both ends share one.
    const size_t n = l.blocked.size();
    std::vector<float> cost(n, std::numeric_limits<float>::infinity());
    std::vector<int> parent(n, -1);
    using Item = std::pair<float, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    // Straight-line distance in cells. The cheapest step, on road, costs its own length, so beyond
    // rounding the estimate does not exceed the true cost, and the first time the goal is taken
    // from the queue its path is the cheapest.
    auto heuristic = [&](Cell c) { return std::hypot(float(c.c - to.c), float(c.r - to.r)); };
    const int start = static_cast<int>(IndexOf(l, from));
    const int goal = static_cast<int>(IndexOf(l, to));
    cost[start] = 0;
    open.push({heuristic(from), start});
    while (!open.empty()) {
        auto [f, i] = open.top();
        open.pop();
        if (i == goal) break;
        Cell cur{i % l.columns, i / l.columns};
        // The queue cannot lower the cost of an entry, so a cell reached more cheaply is pushed
        // again and the old entry stays behind. Taking the estimate off f gives the cost at the
        // time of pushing; if that is above the current cost the entry is stale. The small
        // tolerance absorbs float rounding.
        if (f - heuristic(cur) > cost[i] + 1e-4f) continue;
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if (!dc && !dr) continue;
                Cell next{cur.c + dc, cur.r + dr};
                if (next.c < 0 || next.r < 0 || next.c >= l.columns || next.r >= l.rows) continue;
                const int j = static_cast<int>(IndexOf(l, next));
                if (l.blocked[j] && j != goal) continue;
                // A diagonal step needs both cells beside it to be free, otherwise the route would
                // cut across the corner of a hazard.
                if (dc && dr && (!Free(l, {cur.c + dc, cur.r}) || !Free(l, {cur.c, cur.r + dr}))) continue;
                // The cell being entered sets the price: a straight road step costs 1, a diagonal
                // step onto grass about 3.54. Crossing three grass cells costs 7.5, so a way round
                // of seven straight road steps is preferred.
                float step = (dc && dr ? 1.41421f : 1.0f) * (l.road[j] ? 1.0f : kOffRoadCost);
                if (cost[i] + step < cost[j]) {
                    cost[j] = cost[i] + step;
                    parent[j] = i;
                    open.push({cost[j] + heuristic(next), j});
                }
            }
    }
    // A goal without a parent was not reached, except when it is also the start, which has none.
    // The start's cost of 0 cannot be improved, so its parent stays -1 and ends the walk back
    // below.
    if (parent[goal] == -1 && goal != start) return {};
    std::vector<Cell> path;
    for (int i = goal; i != -1; i = parent[i]) path.push_back({i % l.columns, i / l.columns});
    std::reverse(path.begin(), path.end());
    return path;
}

// True when the straight segment crosses only free cells (sampled at a quarter cell).
bool Clear(const LevelLayout& l, Point a, Point b) {
    const float length = Distance(a, b);
    // The end points themselves are not sampled, and a segment under half a cell long has no
    // samples and counts as clear. A longer segment out of a blocked cell usually fails on its
    // first samples, so PullTight then keeps the single grid step there.
    const int steps = std::max(1, static_cast<int>(length / (l.cellSize * 0.25f)));
    for (int s = 1; s < steps; ++s) {
        float t = static_cast<float>(s) / steps;
        if (!Free(l, CellOf(l, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}))) return false;
    }
    return true;
}

// Drops grid corners that a straight stroke can skip, as long as it does not leave the road for grass.
std::vector<Point> PullTight(const LevelLayout& l, const std::vector<Point>& points) {
    if (points.size() < 3) return points;
    std::vector<Point> out{points.front()};
    size_t anchor = 0;
    while (anchor + 1 < points.size()) {
        // Tries the farthest point first and works back. If no shortcut holds, the next grid point
        // is taken untested, because GridPath has already allowed that step; this also guarantees
        // progress and that the last point is kept.
        size_t next = anchor + 1;
        for (size_t j = points.size() - 1; j > anchor + 1; --j) {
            if (!Clear(l, points[anchor], points[j])) continue;
            // Keep the road: a shortcut may not cross more off-road cells than the grid path did.
            int offRoad = 0, gridOffRoad = 0;
            for (size_t k = anchor; k <= j; ++k) gridOffRoad += !l.road[IndexOf(l, CellOf(l, points[k]))];
            const float length = Distance(points[anchor], points[j]);
            const int steps = std::max(1, static_cast<int>(length / l.cellSize));
            for (int s = 0; s <= steps; ++s) {
                float t = static_cast<float>(s) / steps;
                Point q{points[anchor].x + (points[j].x - points[anchor].x) * t,
                        points[anchor].y + (points[j].y - points[anchor].y) * t};
                offRoad += !l.road[IndexOf(l, CellOf(l, q))];
            }
            // The extra 1 allows for the straight line being sampled at other places than the grid
            // points. If the grid path had 2 points off the road, a shortcut with 3 passes and one
            // with 4 is refused, and a nearer point is tried.
            if (offRoad > gridOffRoad + 1) continue;
            next = j;
            break;
        }
        out.push_back(points[next]);
        anchor = next;
    }
    return out;
}

// Spacing is measured along the whole line and carried round corners, so corners are not kept as
// points. With spacing 0.3 and two segments of 0.5, the first gives a point at 0.3 and carries
// 0.2, so the next point lies 0.1 into the second. A segment of zero length adds nothing, since at
// is then above 0 and the division is not reached.
std::vector<Point> Resample(const std::vector<Point>& points, float spacing) {
    std::vector<Point> out;
    if (points.empty()) return out;
    out.push_back(points.front());
    float carried = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        Point a = points[i - 1], b = points[i];
        float length = Distance(a, b);
        float at = spacing - carried;
        while (at <= length) {
            float t = at / length;
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
            at += spacing;
        }
        carried = length - (at - spacing);
    }
    // The end is added unless the last spaced point already lies within 0.05 of it, which avoids
    // two points almost on top of each other.
    if (Distance(out.back(), points.back()) > 0.05f) out.push_back(points.back());
    return out;
}

}  // namespace

// On failure the result is empty and error says why; on success error is left alone.
std::optional<LevelLayout> ReadLayout(int level, const std::string& dataDir, std::string& error) {
    LevelSession session(level, dataDir);
    // This check has to come before Start(), but after the session is built, since the session
    // supplies the level count. The --all loop in solve_main.cpp looks for part of this message.
    if (level < 0 || level >= session.levelCount()) {
        error = fmt::format("level {} is not in the catalogue ({} levels)", level, session.levelCount());
        return std::nullopt;
    }
    session.Start();
    for (int i = 0; i < 3; ++i) session.engine().Tick();
    MapManager* manager = session.Manager();
    engine::SceneObject* root = manager ? manager->CurrentMapInstance() : nullptr;
    if (!root || session.Vehicles().empty()) {
        error = fmt::format("level {} did not load (no level root or no cars)", level);
        return std::nullopt;
    }
    LevelLayout layout;
    layout.level = level;
    if (auto* info = root->GetComponent<LevelInfo>()) {
        layout.file = info->file;
        layout.title = info->title;
    }
    const GroundTiles* ground = root->GetComponentInChildren<GroundTiles>();
    // Without ground tiles the map is taken to be 10 by 17 units.
    layout.halfWidth = ground ? ground->widthTiles * 0.5f : 5;
    layout.halfHeight = ground ? ground->heightTiles * 0.5f : 8.5f;

    engine::Scene& scene = session.engine().activeScene();
    struct Place {
        Point at;
        std::string category;
        bool used = false;
    };
    std::vector<Place> targets, pickups;
    for (engine::SceneObject* o : scene.FindGameObjectsWithTag("Target"))
        if (auto* shop = o->GetComponent<Shop>())
            targets.push_back({ToMap(*root, o->transform().position()),
                               std::string(PointCategoryName(shop->GetPointCategoryShop()))});
    for (engine::SceneObject* o : scene.FindGameObjectsWithTag("Shop"))
        if (auto* shop = o->GetComponent<Shop>())
            pickups.push_back({ToMap(*root, o->transform().position()),
                               std::string(PointCategoryName(shop->GetPointCategoryShop()))});
    // Picks the closest place of the category, the earlier one on a tie. Claiming marks the place
    // as used, so two cars of one category get different destinations; pickups are not claimed and
    // may be shared.
    auto nearest = [](std::vector<Place>& places, Point from, const std::string& category,
                      bool claim) -> std::optional<Point> {
        Place* best = nullptr;
        for (Place& p : places)
            if (p.category == category && !(claim && p.used) &&
                (!best || Distance(p.at, from) < Distance(best->at, from)))
                best = &p;
        if (!best) return std::nullopt;
        if (claim) best->used = true;
        return best->at;
    };
    for (engine::SceneObject* vehicle : session.Vehicles()) {
        auto* delivery = vehicle->GetComponent<Delivery>();
        CarLayout car;
        car.name = vehicle->parent() ? vehicle->parent()->name() : vehicle->name();
        car.category = delivery ? std::string(PointCategoryName(delivery->PointCategory())) : "ShopA";
        car.start = ToMap(*root, vehicle->transform().position());
        // Cars choose in spawn order, so an earlier car can take a destination that lies closer to
        // a later one.
        std::optional<Point> target = nearest(targets, car.start, car.category, true);
        if (!target) {
            error = fmt::format("level {}: car {} has no destination of its category {}", level, car.name,
                                car.category);
            return std::nullopt;
        }
        car.target = *target;
        // A car that already has its package needs no pickup. If none of its category is found,
        // pickup stays empty and the level is still read.
        if (delivery && !delivery->IsReceisve())
            car.pickup = nearest(pickups, car.start, car.category, false);
        layout.cars.push_back(std::move(car));
    }
    for (auto& star : manager->stars)
        if (engine::SceneObject* s = star.get())
            layout.stars.push_back(ToMap(*root, s->transform().position()));
    for (engine::SceneObject* o : scene.FindGameObjectsWithTag("Coin"))
        layout.coins.push_back(ToMap(*root, o->transform().position()));
    for (engine::SceneObject* o : scene.FindGameObjectsWithTag("Key"))
        layout.keys.push_back(ToMap(*root, o->transform().position()));

    std::vector<engine::Collider2D*> hazards;
    for (const char* tag : {"Obstace_Pool", "Obstacle_B"})
        for (engine::SceneObject* o : scene.FindGameObjectsWithTag(tag))
            for (engine::Collider2D* c : o->GetComponents<engine::Collider2D>()) hazards.push_back(c);
    BuildGrid(layout, *root, ground, hazards);
    return layout;
}

// Plans one leg per pair of neighbouring stops and joins them. A single leg without a way through
// makes the whole result empty, so callers must test for that.
std::vector<Point> PlanPath(const LevelLayout& layout, Point from, const std::vector<Point>& via, Point to) {
    std::vector<Point> stops{from};
    stops.insert(stops.end(), via.begin(), via.end());
    stops.push_back(to);
    std::vector<Point> route{from};
    for (size_t i = 0; i + 1 < stops.size(); ++i) {
        std::vector<Cell> cells = GridPath(layout, CellOf(layout, stops[i]), CellOf(layout, stops[i + 1]));
        if (cells.empty()) return {};
        std::vector<Point> leg{stops[i]};
        // The first and last cells are left out because the exact stops take the place of their
        // centres. When both stops share a cell, the leg is simply the two stops.
        for (size_t k = 1; k + 1 < cells.size(); ++k) leg.push_back(CentreOf(layout, cells[k]));
        leg.push_back(stops[i + 1]);
        // Each leg is resampled on its own, so that its ends (pickup point, star) stay exact.
        leg = Resample(PullTight(layout, leg), kDrawSpacing);
        // A leg starts at the point where the route already ends, so its first point is skipped to
        // avoid a duplicate.
        route.insert(route.end(), leg.begin() + 1, leg.end());
    }
    return route;
}

// Strokes are drawn one after another, counting one frame per point. With a first frame of 10 and
// a path of 20 points, the next stroke starts at 10 + 20 + 2 = 32.
std::vector<content::ScriptStroke> CandidateStrokes(const Candidate& candidate) {
    std::vector<content::ScriptStroke> strokes;
    long long frame = candidate.firstFrame;
    for (const auto& path : candidate.paths) {
        content::ScriptStroke s;
        s.frame = frame;
        s.space = content::ScriptStroke::Space::Map;
        for (Point p : path) s.points.push_back({p.x, p.y});
        strokes.push_back(std::move(s));
        frame += static_cast<long long>(path.size()) + kStrokeGapFrames;
    }
    return strokes;
}

// Frames come from CandidateStrokes, so the script has the same timing as the judged run.
// Coordinates are rounded to three decimals, 1.23456 becoming 1.235.
std::string CandidateScript(const Candidate& candidate) {
    nlohmann::ordered_json strokes = nlohmann::ordered_json::array();
    for (const content::ScriptStroke& s : CandidateStrokes(candidate)) {
        nlohmann::ordered_json points = nlohmann::ordered_json::array();
        for (engine::Vec2 p : s.points)
            points.push_back({std::round(p.x * 1000) / 1000, std::round(p.y * 1000) / 1000});
        strokes.push_back(
            {{"frame", s.frame}, {"finger", 0}, {"space", "map"}, {"points", std::move(points)}});
    }
    nlohmann::ordered_json script;
    script["strokes"] = std::move(strokes);
    return script.dump(1) + "\n";
}

Verdict Judge(int level, const Candidate& candidate, const std::string& dataDir, int frameBudget) {
    return JudgeStrokes(level, CandidateStrokes(candidate), dataDir, frameBudget);
}

Verdict JudgeStrokes(int level, std::vector<content::ScriptStroke> strokes, const std::string& dataDir,
                     int frameBudget) {
    LevelSession session(level, dataDir, std::move(strokes));
    session.Start();
    Verdict verdict;
    ResultJournal& journal = session.journal();
    engine::Engine& e = session.engine();
    // Hit points as the cars stand before they drive: a car that lost any took part in the loss.
    std::vector<int32_t> startHitPoints;
    // Stops at the first result, at a quit request or when the budget runs out. Without a result,
    // the verdict goes back with just framesRun filled in.
    for (int i = 0; i < frameBudget && journal.entries.empty() && !e.quitRequested(); ++i) {
        e.Tick();
        // Repeats until some hit points have been read, then keeps those as the baseline, since
        // the cars may not exist in the earliest frames.
        if (startHitPoints.empty())
            for (engine::SceneObject* v : session.Vehicles())
                if (auto* info = v->GetComponent<PlayerInfo>()) startHitPoints.push_back(info->Player_HP());
    }
    verdict.framesRun = e.clock().frameCount();
    if (journal.entries.empty()) return verdict;
    const ResultJournal::Entry& first = journal.entries.front();
    verdict.frame = first.frame;
    verdict.outcome = first.isWin ? Verdict::Outcome::Win : Verdict::Outcome::Loss;
    verdict.stars = first.stars;
    verdict.coins = first.coins;
    if (first.isWin) return verdict;

    // What follows applies to losses only: it compares how the cars stand now with the baseline to
    // find which of them took part.
    std::vector<engine::SceneObject*> vehicles = session.Vehicles();
    bool allFinished = !vehicles.empty();
    for (size_t i = 0; i < vehicles.size(); ++i) {
        engine::SceneObject* v = vehicles[i];
        auto* info = v->GetComponent<PlayerInfo>();
        auto* follow = v->GetComponent<FollowPath>();
        auto* delivery = v->GetComponent<Delivery>();
        const bool finished = info && info->IsFinish();
        allFinished = allFinished && finished;
        const bool hurt = info && i < startHitPoints.size() && info->Player_HP() < startHitPoints[i];
        const bool gone = !v->activeInHierarchy();
        // An empty path with a target index above 0 is read as a stroke used up before the
        // destination was reached.
        const bool outOfRoad = follow && follow->Path().empty() && follow->TargetIndex() > 0 && !finished;
        // The car arrived, but without having collected its package.
        const bool noPackage = finished && delivery && !delivery->IsReceisve();
        if (hurt || gone || outOfRoad || noPackage) verdict.culprits.push_back(static_cast<int>(i));
    }
    // With no car to blame and all of them at their destinations, the loss is put down to a
    // missing star.
    if (verdict.culprits.empty() && allFinished) verdict.noStar = true;
    return verdict;
}

}  // namespace solve
