#pragma once
// Parsing JSON from outside the game (level files, catalogues, scripts, saved records) without relying on
// exceptions: a malformed file, a number out of double range or absurd nesting gives a discarded value and a
// one-line reason, never a throw (the web build may compile exceptions out, where a throw is an abort).
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {

// Deeper nesting than any file of ours uses; it bounds the recursion of code that walks or copies a tree.
constexpr std::size_t kMaxJsonDepth = 256;

namespace json_detail {

template <class Json>
class GuardedDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

  public:
    GuardedDomParser(Json& root, std::string& error)
        : Base(root, /*allow_exceptions=*/false), error_(error) {}

    bool start_object(std::size_t len) { return Enter() && Base::start_object(len); }
    bool start_array(std::size_t len) { return Enter() && Base::start_array(len); }
    bool end_object() {
        --depth_;
        return Base::end_object();
    }
    bool end_array() {
        --depth_;
        return Base::end_array();
    }

    template <class Exception>
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Exception& ex) {
        // The library's text starts with its own tag ("[json.exception.parse_error.101] "); keep the rest.
        std::string what = ex.what();
        if (!what.empty() && what.front() == '[') {
            if (auto close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
        }
        error_ = what;
        return false;
    }

  private:
    bool Enter() {
        if (++depth_ <= kMaxJsonDepth) return true;
        error_ = "nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    }

    std::string& error_;
    std::size_t depth_ = 0;
};

}  // namespace json_detail

// Parses text as one JSON value. On failure returns a discarded value (is_discarded()) and sets error to why,
// with the position where the library reports one; error is left empty on success.
template <class Json = nlohmann::json>
Json ParseJsonText(std::string_view text, std::string& error) {
    error.clear();
    Json root;
    json_detail::GuardedDomParser<Json> handler(root, error);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &handler);
    if (!ok || !error.empty()) {
        if (error.empty()) error = "not valid JSON";
        return Json(nlohmann::detail::value_t::discarded);
    }
    return root;
}

}  // namespace engine
