/*
 * Reads a play script from JSON and replays it as finger input, frame by frame. ParseStrokeScript
 * streams the file through ScriptReader, which checks each entry and fills a PlayScript, and then
 * sorts the strokes by frame. AddStrokeInput gives a stroke list to a ScriptInput that the input
 * module owns. Feed starts the strokes due at a frame, and on later frames moves and ends them,
 * turning points into screen pixels only at that moment. Parse errors come back as text, empty on
 * success; the outcome of a button press is recorded in presses_.
 */
#include "content/play_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "level/map_manager.h"
#include "platform/core/engine.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/render_module.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_query.h"

namespace content {

namespace {

using nlohmann::json;

// Reads a script as a stream of JSON events. The top-level fields are kept as small values; each entry of
// "strokes" and "presses" is checked and turned into a stroke as soon as it closes, and the points of a
// stroke go straight into its list, so no document of the whole file is ever built.
class ScriptReader : public nlohmann::json_sax<json> {
  public:
    // Both arguments are kept as references and must outlive the reader. Entries reach out as they
    // close, so a read that fails midway leaves it partly filled.
    explicit ScriptReader(const std::string& path, PlayScript& out) : path_(path), out_(out) {}

    std::string error;
    bool sawStrokes = false;

    bool null() override { return Value(nullptr); }
    bool boolean(bool v) override { return Value(v); }
    // Each number travels twice: as a double for a coordinate, and as a json value that keeps its
    // integer or unsigned type for the checks in Frame and FinishRoot.
    bool number_integer(number_integer_t v) override { return Number(static_cast<double>(v), json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Number(static_cast<double>(v), json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Number(v, json(v)); }
    bool string(string_t& v) override { return Value(json(v)); }
    bool binary(binary_t&) override { return Fail("the script is not valid JSON"); }

    bool start_object(std::size_t) override {
        // depth_ counts every open container, also skipped ones, while stack_ holds only those
        // being built. Inside an entry of "strokes" depth_ is 3 (root, list, entry) but stack_ has
        // 2, because the list is not pushed.
        if (++depth_ > engine::kMaxJsonDepth) return TooDeep();
        if (notObject_) return true;
        if (InPoints()) return BadPoint();
        if (stack_.empty()) {
            root_ = json::object();
            stack_.push_back(&root_);
            return true;
        }
        if (Depth() == 1 && inSection_) {
            // Everything kept per entry is reset here, so no field or flag of the entry before
            // carries over.
            entry_ = json::object();
            stroke_ = ScriptStroke{};
            pointsSeen_ = pointsBad_ = pointsInfinite_ = false;
            stack_.push_back(&entry_);
            return true;
        }
        return Push(json::object());
    }
    bool key(string_t& k) override {
        if (notObject_) return true;
        key_ = k;
        if (Depth() == 1) {
            section_ = k == "strokes" ? Section::Strokes : k == "presses" ? Section::Presses : Section::Other;
            if (section_ != Section::Other) {
                if (section_ == Section::Strokes) sawStrokes = true;
                // A repeated "strokes" or "presses" key may open a list again: its entries join
                // those already read, and their numbering restarts at 0.
                sectionOpened_ = false;
            }
        }
        return true;
    }
    bool end_object() override {
        --depth_;
        if (notObject_) return true;
        if (InPoints()) return BadPoint();
        json* closed = stack_.back();
        stack_.pop_back();
        // The pop comes first, so Depth() is 1 here for an entry directly under the root.
        if (closed == &entry_ && Depth() == 1) return FinishEntry();
        if (stack_.empty()) return FinishRoot();
        return true;
    }
    bool start_array(std::size_t) override {
        if (++depth_ > engine::kMaxJsonDepth) return TooDeep();
        if (stack_.empty() || notObject_) {
            notObject_ = true;  // read on, so that a worse fault further in is the one reported
            return true;
        }
        if (InPoints()) {
            // An array directly inside "points" opens a point. Deeper arrays make the entry bad,
            // but they are still counted so that the closing brackets match up in end_array.
            if (pointDepth_ == 1) {
                ++pointDepth_;
                coords_ = 0;
                return true;
            }
            ++pointDepth_;
            pointsBad_ = true;
            return true;
        }
        if (Depth() == 1 && inSection_)
            return Fail(fmt::format("{} {}: not an object", EntryWord(), entryIndex_));
        // The list itself is not pushed onto stack_: its entries arrive at Depth() 1 with
        // inSection_ set, which tells them from the root's other values.
        if (Depth() == 1 && (section_ == Section::Strokes || section_ == Section::Presses) &&
            !sectionOpened_) {
            sectionOpened_ = true;
            inSection_ = true;
            entryIndex_ = 0;
            return true;
        }
        // Only a stroke's points take this path. Under "presses" a "points" array is stored like
        // any other value and is not looked at.
        if (Depth() == 2 && stack_.back() == &entry_ && key_ == "points" && section_ == Section::Strokes) {
            pointsSeen_ = true;
            pointDepth_ = 1;
            return true;
        }
        return Push(json::array());
    }
    bool end_array() override {
        --depth_;
        // Fails only when the outermost array closes, so a syntax error or too deep nesting inside
        // it is reported first.
        if (notObject_) return depth_ > 0 || Fail("the script must be a JSON object with a \"strokes\" list");
        if (InPoints()) {
            // Going from 2 to 1 closes a point, which must have exactly two numbers. In [[1, 2],
            // [3]] the first point is stored and the second marks the entry bad. Going from 1 to 0
            // closes the list itself.
            --pointDepth_;
            if (pointDepth_ == 1 && (coords_ != 2)) pointsBad_ = true;
            if (pointDepth_ == 1 && coords_ == 2) stroke_.points.push_back(point_);
            return true;
        }
        if (Depth() == 1 && inSection_) {
            inSection_ = false;
            return true;
        }
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& e) override {
        return Fail(fmt::format("the script is not valid JSON (at byte {}: {})", position, Reason(e.what())));
    }

  private:
    enum class Section { Other, Strokes, Presses };

    // nlohmann's texts start "[json.exception.parse_error.101] parse error at line 1, column 2: why" or
    // "[json.exception.out_of_range.406] why"; the byte offset is given already.
    static std::string Reason(const std::string& what) {
        std::string why = what;
        if (why.rfind("[json.exception.", 0) == 0)
            if (size_t close = why.find("] "); close != std::string::npos) why = why.substr(close + 2);
        if (why.rfind("parse error", 0) == 0)
            if (size_t colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
        return why;
    }
    size_t Depth() const { return stack_.size(); }
    bool InPoints() const { return pointDepth_ > 0; }
    // Returning false from an event stops the parser. Only the first message is kept, so a later
    // failure cannot hide the cause.
    bool Fail(std::string why) {
        if (error.empty()) error = fmt::format("{}: {}", path_, why);
        return false;
    }
    bool TooDeep() {
        return Fail(fmt::format("the script is nested deeper than {} levels", engine::kMaxJsonDepth));
    }
    bool BadPoint() {
        pointsBad_ = true;
        return true;  // the object inside the points list is skipped by its events; the entry fails at its
                      // end
    }
    bool Number(double v, json value) {
        if (InPoints()) {
            // Refuses a number directly in the list, one nested too deep, and a third coordinate.
            if (pointDepth_ != 2 || coords_ >= 2) {
                pointsBad_ = true;
                return true;
            }
            // The test comes after narrowing because a value such as 1e300 is finite as a double
            // but not as a float. The coordinate is still counted, so the entry fails for being
            // infinite and not for its length.
            const float f = static_cast<float>(v);
            if (!std::isfinite(f)) pointsInfinite_ = true;
            (coords_ == 0 ? point_.x : point_.y) = f;
            ++coords_;
            return true;
        }
        return Value(std::move(value));
    }
    bool Value(json v) {
        if (notObject_) return true;
        if (InPoints()) {
            pointsBad_ = true;
            return true;
        }
        if (stack_.empty()) {
            // The whole document is one bare value; FinishRoot turns it down with the message for
            // a root that is not an object.
            root_ = std::move(v);
            return FinishRoot();
        }
        if (Depth() == 1 && inSection_) {
            // A bare value where an entry belongs.
            return Fail(fmt::format("{} {}: not an object", EntryWord(), entryIndex_));
        }
        // In an object a repeated key overwrites, so its last value counts. key_ is up to date
        // here because the parser reports a key before each member's value.
        json& top = *stack_.back();
        if (top.is_object())
            top[key_] = std::move(v);
        else
            top.push_back(std::move(v));
        return true;
    }
    // The pointer into the parent stays valid while the child is open, since the parent gets no
    // further element until the child has closed and been popped.
    bool Push(json container) {
        json& top = *stack_.back();
        json* child = nullptr;
        if (top.is_object()) {
            top[key_] = std::move(container);
            child = &top[key_];
        } else {
            top.push_back(std::move(container));
            child = &top.back();
        }
        stack_.push_back(child);
        return true;
    }
    const char* EntryWord() const { return section_ == Section::Presses ? "press" : "stroke"; }

    std::string EntryError(const char* why) const {
        return fmt::format("{} {}: {}", EntryWord(), entryIndex_, why);
    }

    // Accepts whole numbers only: 5.0 is read as a float and refused. Unsigned values are compared
    // before the conversion to long long, which cannot hold the upper half of their range.
    bool Frame(const json& e, long long& out) {
        auto it = e.find("frame");
        if (it == e.end() || !it->is_number_integer() ||
            (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(kMaxScriptFrame)) ||
            it->get<long long>() < 1 || it->get<long long>() > kMaxScriptFrame)
            return Fail(EntryError("\"frame\" must be a whole frame number from 1 to 2147483647"));
        out = it->get<long long>();
        return true;
    }

    bool FinishEntry() {
        const json& e = entry_;
        ScriptStroke& s = stroke_;
        if (section_ == Section::Presses) {
            if (!Frame(e, s.frame)) return false;
            auto b = e.find("button");
            if (b == e.end() || !b->is_string() || (*b != "load" && *b != "boost"))
                return Fail(EntryError("\"button\" must be \"load\" or \"boost\""));
            // The finger goes down the frame before, so that the button clicks at the frame named.
            s.press = *b == "load" ? "Result/LoadButton" : "Result/ButtonADS";
            // Feed lifts a press one frame after it goes down, so a press named for frame 10 goes
            // down at 9 and lifts at 10. Frame 1 has no frame before it: it goes down at 1 and
            // lifts at 2.
            if (s.frame > 1) --s.frame;
            s.space = ScriptStroke::Space::Screen;
            out_.strokes.push_back(std::move(s));
            ++entryIndex_;
            return true;
        }
        if (!Frame(e, s.frame)) return false;
        if (auto f = e.find("finger"); f != e.end()) {
            if (!f->is_number_integer() || f->get<long long>() < 0 || f->get<long long>() > kMaxScriptFinger)
                return Fail(EntryError("\"finger\" must be a whole number from 0 to 31"));
            s.finger = f->get<int>();
        }
        // Here "frame" is the frame the finger goes down, unlike in "presses". The branch returns
        // before "cancel" and "space" are read, so these are ignored for a press.
        if (auto p = e.find("press"); p != e.end()) {
            if (!p->is_string() || p->get<std::string>().empty())
                return Fail(EntryError("\"press\" must be the name or path of a button"));
            if (pointsSeen_) return Fail(EntryError("a press has no \"points\""));
            s.press = p->get<std::string>();
            s.space = ScriptStroke::Space::Screen;
            out_.strokes.push_back(std::move(s));
            ++entryIndex_;
            return true;
        }
        if (auto c = e.find("cancel"); c != e.end()) {
            if (!c->is_boolean()) return Fail(EntryError("\"cancel\" must be true or false"));
            s.cancel = c->get<bool>();
        }
        if (auto sp = e.find("space"); sp != e.end()) {
            if (*sp == "world")
                s.space = ScriptStroke::Space::World;
            else if (*sp == "map")
                s.space = ScriptStroke::Space::Map;
            else if (*sp == "screen")
                s.space = ScriptStroke::Space::Screen;
            else if (*sp == "normalized")
                s.space = ScriptStroke::Space::Normalized;
            else
                return Fail(EntryError("\"space\" must be \"world\", \"map\", \"screen\" or \"normalized\""));
        }
        // A missing or empty list is told apart from a faulty one: [] fails here, while [[1]] has
        // set pointsBad_ and gets the next message.
        if (!pointsSeen_ || (!pointsBad_ && s.points.empty()))
            return Fail(EntryError("\"points\" must be a non-empty list of [x, y]"));
        if (pointsBad_) return Fail(EntryError("every point must be [x, y] with two numbers"));
        if (pointsInfinite_) return Fail(EntryError("every point must be finite (no NaN or infinity)"));
        s.points.shrink_to_fit();
        out_.strokes.push_back(std::move(s));
        ++entryIndex_;
        return true;
    }

    bool FinishRoot() {
        if (!root_.is_object()) return Fail("the script must be a JSON object with a \"strokes\" list");
        const json& r = root_;
        // A proper list is consumed by the events and not stored in root_, so either key found
        // here held something other than an array.
        for (const char* list : {"strokes", "presses"})
            if (auto it = r.find(list); it != r.end())
                return Fail(fmt::format("\"{}\" must be a list", list));
        if (auto v = r.find("version"); v != r.end()) {
            if (!v->is_string()) return Fail("\"version\" must be a text");
            out_.version = v->get<std::string>();
        }
        if (auto l = r.find("level"); l != r.end()) {
            if (!l->is_number_integer() || l->get<long long>() < 0 ||
                l->get<long long>() > std::numeric_limits<int>::max())
                return Fail("\"level\" must be a level index from 0");
            out_.level = l->get<int>();
        }
        if (auto l = r.find("levelFile"); l != r.end()) {
            if (!l->is_string()) return Fail("\"levelFile\" must be a file name");
            out_.levelFile = l->get<std::string>();
        }
        if (auto s = r.find("seed"); s != r.end()) {
            // The parser marks integers without a minus sign as unsigned, so this one test refuses
            // negatives and fractions and lets the full 64-bit range through.
            if (!s->is_number_unsigned()) return Fail("\"seed\" must be a whole number from 0");
            out_.seed = s->get<uint64_t>();
        }
        if (auto w = r.find("window"); w != r.end()) {
            if (!w->is_array() || w->size() != 2 || !(*w)[0].is_number_integer() ||
                !(*w)[1].is_number_integer() || (*w)[0].get<long long>() < 64 ||
                (*w)[1].get<long long>() < 64 || (*w)[0].get<long long>() > 16384 ||
                (*w)[1].get<long long>() > 16384)
                return Fail("\"window\" must be [width, height] in pixels from 64 to 16384");
            out_.window = std::make_pair((*w)[0].get<int>(), (*w)[1].get<int>());
        }
        return true;
    }

    const std::string& path_;
    PlayScript& out_;
    json root_;
    json entry_;
    // The open containers being built, outermost first: &root_ at the bottom, then &entry_ while
    // an entry is read.
    std::vector<json*> stack_;
    std::string key_;
    Section section_ = Section::Other;
    bool sectionOpened_ = false;
    bool inSection_ = false;
    size_t entryIndex_ = 0;
    ScriptStroke stroke_;
    // These three flags are set as the events pass and judged in FinishEntry, where the entry's
    // index is at hand for the message.
    bool pointsSeen_ = false;
    bool pointsBad_ = false;
    bool pointsInfinite_ = false;
    size_t depth_ = 0;
    bool notObject_ = false;  // the top level is an array: only its depth is followed
    int pointDepth_ = 0;      // 1 inside "points", 2 inside one point
    int coords_ = 0;
    engine::Vec2 point_;
};

}  // namespace

std::string ParseStrokeScript(const std::string& path, PlayScript& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fmt::format("{}: cannot read the script file", path);
    // Read into a local script, so the caller's is replaced only on success.
    PlayScript script;
    ScriptReader reader(path, script);
    const bool ok = json::sax_parse(in, &reader);
    if (!reader.error.empty()) return reader.error;
    if (!ok) return fmt::format("{}: the script is not valid JSON", path);
    // An empty "strokes" list is accepted, and so is a script with only "presses", provided it has
    // at least one.
    if (!reader.sawStrokes && script.strokes.empty())
        return fmt::format("{}: the script needs a \"strokes\" list", path);
    // Feed walks the list once from the front and needs rising frames. The stable sort keeps
    // strokes of the same frame in file order, with presses already moved to the frame they go
    // down.
    std::stable_sort(script.strokes.begin(), script.strokes.end(),
                     [](const ScriptStroke& a, const ScriptStroke& b) { return a.frame < b.frame; });
    out = std::move(script);
    return "";
}

// Adds the strokes to whatever out already holds and drops the script's other settings, such as
// level and seed. On an error out is unchanged.
std::string ParseStrokeScript(const std::string& path, std::vector<ScriptStroke>& out) {
    PlayScript script;
    std::string error = ParseStrokeScript(path, script);
    if (error.empty())
        for (ScriptStroke& s : script.strokes) out.push_back(std::move(s));
    return error;
}

ScriptInput::ScriptInput(engine::Engine& engine, std::vector<ScriptStroke> strokes, std::string scriptName)
    : engine_(engine), scriptName_(std::move(scriptName)), strokes_(std::move(strokes)) {
    // Sorted here too, because the list may come from a caller and not from the parser.
    std::stable_sort(strokes_.begin(), strokes_.end(),
                     [](const ScriptStroke& a, const ScriptStroke& b) { return a.frame < b.frame; });
}

void ScriptInput::Feed(engine::Input& input, long long frame) {
    // Strokes whose frame has come go down; those whose frame passed before this source was fed are dropped.
    while (next_ < strokes_.size() && strokes_[next_].frame <= frame) {
        const size_t i = next_++;
        const ScriptStroke& s = strokes_[i];
        if (s.frame < frame) continue;
        if (!s.press.empty()) {
            engine::Vec2 at;
            // A press that finds no button is dropped here, so no finger goes down and none has to
            // be lifted later.
            if (!ResolvePress(s, frame, at)) continue;
            input.FeedDown(s.finger, at);
            active_.push_back({i, at, false});
        } else if (!s.points.empty()) {
            input.FeedDown(s.finger, ToScreen(s, 0));
            active_.push_back({i, {}, false});
        }
    }
    for (Active& a : active_) {
        ScriptStroke& s = strokes_[a.stroke];
        // A stroke of three points at frame 10 goes down at the first, moves at 11 and 12, and
        // lifts at 13 where it stopped. The step comes from the frame number, so points of frames
        // that were not fed are passed over.
        const long long step = frame - s.frame;
        if (step == 0) continue;
        if (!s.press.empty()) {
            // Lifts where the finger went down, even if the button has moved since.
            input.FeedUp(s.finger, a.tap);
            a.done = true;
            continue;
        }
        const long long count = static_cast<long long>(s.points.size());
        if (step < count) {
            input.FeedMove(s.finger, ToScreen(s, step));
        } else {
            if (s.cancel)
                input.FeedCancel(s.finger);
            else
                input.FeedUp(s.finger, ToScreen(s, count - 1));
            s.points = {};  // its memory goes with it
            a.done = true;
        }
    }
    // Finished strokes are removed after the loop, so the loop never runs over a changing list.
    active_.erase(std::remove_if(active_.begin(), active_.end(), [](const Active& a) { return a.done; }),
                  active_.end());
}

// Called at the moment of feeding, so world and map points follow the camera and the map as they
// are at that frame. Normalized points scale with the screen: (0.5, 0.5) on 1080 x 1920 gives
// (540, 960).
engine::Vec2 ScriptInput::ToScreen(const ScriptStroke& s, long long i) const {
    engine::Vec2 p = s.points[static_cast<size_t>(i)];
    if (s.space == ScriptStroke::Space::Screen) return p;
    if (s.space == ScriptStroke::Space::Normalized) {
        const engine::ScreenInfo& screen = engine_.screen();
        return {p.x * static_cast<float>(screen.width), p.y * static_cast<float>(screen.height)};
    }
    engine::Vec3 world{p.x, p.y, 0};
    if (s.space == ScriptStroke::Space::Map) {
        MapManager* manager = engine_.FindObjectOfType<MapManager>();
        engine::SceneObject* root = manager ? manager->CurrentMapInstance() : nullptr;
        // With no map instance the point is taken as a world point.
        if (root) world = root->transform().TransformPoint(world);
    }
    engine::Camera* camera = engine::Camera::main(engine_);
    // Without a main camera the script's numbers are passed on unconverted.
    if (!camera) return p;
    engine::Vec3 screen = camera->WorldToScreenPoint({world.x, world.y, 0});
    return {screen.x, screen.y};
}

// Finds the shown button and writes the tap point to at. It returns false only when no button is
// found; a covered or disabled one is noted and tapped all the same. Each call adds one outcome to
// presses_.
bool ScriptInput::ResolvePress(const ScriptStroke& s, long long frame, engine::Vec2& at) {
    PressOutcome outcome;
    outcome.frame = frame;
    outcome.press = s.press;
    auto* render = engine_.module<engine::RenderModule>();
    std::vector<engine::Button*> found;
    if (render) found = engine::FindShownButtons(render->canvases(), s.press);
    // Also taken when there is no render module, so render is not null further down. If several
    // buttons match, the first is used.
    if (found.empty()) {
        outcome.result = "no shown button";
        engine::Debug::LogWarning(fmt::format("{}: press \"{}\" at frame {}: no shown button has that name",
                                              scriptName_, s.press, frame));
        presses_.push_back(std::move(outcome));
        return false;
    }
    engine::Button* button = found.front();
    at = engine::ScreenCentre(*button);
    outcome.at = at;
    outcome.detail = engine::ObjectPath(button->gameObject());
    // What a finger meets there: the tap goes down all the same, as a finger's would.
    engine::UiBehaviour* hit = engine::RaycastUi(render->canvases(), at);
    // The hit may be a caption or icon inside the button, so the comparison is with the nearest
    // button at or above it. A hit outside any button gives null and counts as covered.
    engine::Button* reached = hit ? hit->gameObject().GetComponentInParent<engine::Button>() : nullptr;
    if (reached != button) {
        outcome.result = "covered";
        outcome.detail = hit ? engine::ObjectPath(hit->gameObject()) : "";
        engine::Debug::LogWarning(
            fmt::format("{}: press \"{}\" at frame {}: the button is covered by {}", scriptName_, s.press,
                        frame, hit ? outcome.detail : std::string("nothing that takes touches")));
    } else if (!button->interactable()) {
        outcome.result = "not interactable";
        engine::Debug::LogWarning(fmt::format("{}: press \"{}\" at frame {}: the button is not interactable",
                                              scriptName_, s.press, frame));
    } else {
        outcome.result = "tapped";
    }
    presses_.push_back(std::move(outcome));
    return true;
}

ScriptInput* AddStrokeInput(engine::Engine& engine, std::vector<ScriptStroke> strokes,
                            std::string scriptName) {
    auto* input = engine.module<engine::Input>();
    if (!input) {
        engine::Debug::LogError("Scripted strokes need the input module; none will be fed");
        return nullptr;
    }
    auto source = std::make_unique<ScriptInput>(engine, std::move(strokes), std::move(scriptName));
    // The pointer is taken before ownership moves to the input module. It is for looking at the
    // source, not for deleting it, and is valid only while the module keeps the source.
    ScriptInput* raw = source.get();
    input->AddSource(std::move(source));
    return raw;
}

}  // namespace content
