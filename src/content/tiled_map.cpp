/*
 * Turns the JSON text of a Tiled map into a level description, with lists of errors and warnings.
 * A parser object serves one run: it reads the header, the tilesets, the map's own properties and
 * the layers with their objects, and checks references between objects last. The order matters,
 * since coordinates and cell counts need the header, tile numbers need the tilesets, and a
 * reference may point at an object read later. Problems are gathered along the way, and one error
 * is enough to withhold the level, while warnings are not. Tilesets in files of their own and
 * tilesets embedded in a map share one reader.
 */
#include "content/tiled_map.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "level/level_data.h"
#include "level/level_object.h"
#include "platform/assets/asset_paths.h"
#include "platform/core/json_text.h"

namespace content {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Guards against files that would make the game allocate or compute absurd amounts.
constexpr int32_t kMaxMapTiles = 256;
// Applies to the numbers NumberMember reads, such as pixel positions, and to float properties.
// Larger values are refused, not clamped.
constexpr double kMaxCoordinate = 1e6;
// Holds for polylines as well as polygons.
constexpr size_t kMaxPolygonPoints = 4096;
constexpr double kMinPolygonArea = 0.01;  // world units squared: below it a collider is degenerate

// Builds the list of allowed names for error texts: three names give "a, b or c", two give "a or
// b", one stands alone and an empty list gives an empty string.
std::string JoinNames(const std::vector<std::string_view>& names) {
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i) out += i + 1 == names.size() ? " or " : ", ";
        out += names[i];
    }
    return out;
}

// A member of a JSON object as a whole number in [lo, hi], or nullopt.
std::optional<int64_t> IntMember(const json& object, const char* key, int64_t lo, int64_t hi) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return std::nullopt;
    // JSON may write a whole number as 64.0, which is accepted as 64, while 64.5 is refused. The
    // range is tested before the cast because casting a double that does not fit the integer type
    // is undefined.
    if (it->is_number_float()) {
        double v = it->get<double>();
        if (!std::isfinite(v) || v != std::floor(v) || v < static_cast<double>(lo) ||
            v > static_cast<double>(hi))
            return std::nullopt;
        return static_cast<int64_t>(v);
    }
    if (it->is_number_unsigned()) {
        uint64_t v = it->get<uint64_t>();
        if (v > static_cast<uint64_t>(hi)) return std::nullopt;
        return static_cast<int64_t>(v);
    }
    int64_t v = it->get<int64_t>();
    if (v < lo || v > hi) return std::nullopt;
    return v;
}

// A finite number no larger than the coordinate guard; `fallback` when absent.
std::optional<double> NumberMember(const json& object, const char* key, double fallback) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    // A member that is present but unusable gives nullopt and not the fallback, so callers can
    // report it while treating an absent one as the default.
    if (!it->is_number()) return std::nullopt;
    double v = it->get<double>();
    if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return std::nullopt;
    return v;
}

// An absent member and one of another type both give an empty string, so callers use empty() to
// mean "not given".
std::string StringMember(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Absent or not a boolean counts as false. Where absent should mean true, as with a layer's
// "visible", the caller has to test for the member first.
bool BoolMember(const json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A path as the game's asset loader names sprites: relative to assets/sprites when it lies there.
std::string SpritePath(const fs::path& resolved, const std::string& assetsRoot) {
    // Works on the path text alone and does not look at the disk. With the root "assets",
    // "assets/levels/../sprites/Map/a.png" becomes "Map/a.png". A relative path that is empty or
    // starts with ".." lies outside the sprites folder, and the normalised full path is returned
    // instead.
    fs::path normal = resolved.lexically_normal();
    fs::path sprites = (fs::path(assetsRoot) / "sprites").lexically_normal();
    fs::path relative = normal.lexically_relative(sprites);
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return normal.generic_string();
}

// Collects 6 bits per character and emits a byte as soon as 8 are there. "TWFu" starts with 19 and
// 22: 12 bits, of which the upper 8 give 0x4D ('M') and 4 wait for the next character. Padding and
// line breaks are skipped and leftover bits at the end are dropped. Any other foreign character
// sets `ok` to false and empties the result.
std::vector<uint8_t> DecodeBase64(std::string_view text, bool& ok) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::vector<uint8_t> out;
    uint32_t buffer = 0;
    int bits = 0;
    ok = true;
    for (char c : text) {
        if (c == '=' || c == '\n' || c == '\r' || c == ' ') continue;
        int v = value(c);
        if (v < 0) {
            ok = false;
            return {};
        }
        // Older bits run off the top of the 32-bit buffer. Fewer than 8 bits are still waiting
        // after each round, so none that are needed get lost.
        buffer = (buffer << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// Serves both a tileset file and an entry embedded in a map. On failure it returns null with the
// reason in `error`; on success `error` is left as it was. Image paths are taken relative to
// `folder`, which is the tileset file's folder or, for an embedded entry, the map's.
std::unique_ptr<LoadedTileset> ParseTileset(const json& doc, const fs::path& folder,
                                            const std::string& assetsRoot, std::string& error) {
    if (!doc.is_object()) {
        error = "not a Tiled tileset";
        return nullptr;
    }
    // The type is checked only when it is given, so an entry without one passes.
    if (doc.contains("type") && StringMember(doc, "type") != "tileset") {
        error = "not a Tiled tileset (\"type\" is not \"tileset\")";
        return nullptr;
    }
    auto set = std::make_unique<LoadedTileset>();
    TilesetImage& grid = set->grid;
    grid.name = StringMember(doc, "name");
    auto tileWidth = IntMember(doc, "tilewidth", 1, 4096);
    auto tileHeight = IntMember(doc, "tileheight", 1, 4096);
    auto tileCount = IntMember(doc, "tilecount", 0, 1 << 16);
    auto columns = IntMember(doc, "columns", 0, 1 << 16);
    if (!tileWidth || !tileHeight || !tileCount || !columns) {
        error = "tilewidth, tileheight, tilecount and columns must be whole numbers";
        return nullptr;
    }
    grid.tileWidthPx = static_cast<int32_t>(*tileWidth);
    grid.tileHeightPx = static_cast<int32_t>(*tileHeight);
    grid.tileCount = static_cast<int32_t>(*tileCount);
    grid.columns = static_cast<int32_t>(*columns);
    // Margin and spacing are optional: absent or unusable values count as 0 and raise no error.
    grid.marginPx = static_cast<int32_t>(IntMember(doc, "margin", 0, 4096).value_or(0));
    grid.spacingPx = static_cast<int32_t>(IntMember(doc, "spacing", 0, 4096).value_or(0));
    std::string image = StringMember(doc, "image");
    // One shared image makes a grid tileset whose tiles are cut out by column and row, so it needs
    // at least one column. Without it the set is a collection, where tiles name their own images
    // and a column count of 0 is fine.
    if (!image.empty()) {
        grid.image = SpritePath(folder / image, assetsRoot);
        grid.imageWidthPx = static_cast<int32_t>(IntMember(doc, "imagewidth", 0, 1 << 16).value_or(0));
        grid.imageHeightPx = static_cast<int32_t>(IntMember(doc, "imageheight", 0, 1 << 16).value_or(0));
        if (grid.columns <= 0) {
            error = "a tileset image needs \"columns\" above 0";
            return nullptr;
        }
    } else {
        set->collection = true;
    }
    if (auto tiles = doc.find("tiles"); tiles != doc.end() && tiles->is_array()) {
        for (const json& tile : *tiles) {
            auto id = tile.is_object() ? IntMember(tile, "id", 0, 1 << 20) : std::nullopt;
            // Entries without a usable id are passed over without an error. When an id comes
            // twice, both write to the same map entry: the later class replaces the earlier one,
            // and the later image does so if it is given.
            if (!id) continue;
            LoadedTileset::Tile& entry = set->tiles[static_cast<int32_t>(*id)];
            std::string tileImage = StringMember(tile, "image");
            if (!tileImage.empty()) entry.image = SpritePath(folder / tileImage, assetsRoot);
            entry.className = StringMember(tile, "class");
            // Tiled files carry the class under "class" or under "type"; the first wins when it is
            // not empty. Objects are read the same way.
            if (entry.className.empty()) entry.className = StringMember(tile, "type");
        }
    }
    return set;
}

// One parse of one map file. Collects every problem instead of stopping at the first.
class MapParser {
  public:
    MapParser(const std::string& fileName, const fs::path& folder, const TiledParseOptions& options,
              const TilesetSource& loadTileset)
        : folder_(folder), options_(options), loadTileset_(loadTileset) {
        level_.file = fileName;
        // The file name without folders and last extension: "levels/level_3.tmj" gives "level_3".
        level_.name = fs::path(fileName).stem().string();
    }

    ParsedMap Run(std::string_view text);

  private:
    // Ties a tileset to the range of tile numbers it has in this map. The pointer does not own:
    // the tileset belongs to `embedded_` or to whoever answered `loadTileset_`, and must live
    // until Run returns.
    struct TilesetUse {
        int32_t firstGid = 0;
        const LoadedTileset* tileset = nullptr;
    };

    // An id of 0 stands for the map itself, and LevelError::Text prints it so. Recording an error
    // does not stop the parse, but it keeps Run from handing out a level.
    void Error(int id, std::string reason) { result_.errors.push_back({level_.file, id, std::move(reason)}); }
    void Warning(int id, std::string reason) {
        result_.warnings.push_back({level_.file, id, std::move(reason)});
    }

    bool ReadHeader(const json& doc);
    void ReadTilesets(const json& doc);
    void ReadLayers(const json& layers, double offsetX, double offsetY);
    void ReadTileLayer(const json& layer, const std::string& name);
    void ReadObject(const json& object, double offsetX, double offsetY);
    bool ReadShape(const json& object, int id, double offsetX, double offsetY, ObjectShape& shape);
    std::optional<TilePicture> ResolveTile(uint32_t rawGid, std::string* className, int id);
    void ReadProperties(const json& holder, int id, const std::vector<PropertyRule>& rules,
                        const std::string& owner, std::map<std::string, PropertyValue>& out);
    void CheckReferences();
    // Pixels from the map's top-left corner, y down, become tile units from its centre, y up. On a
    // map 10 tiles wide with 64 px tiles, x 0 gives -5 and x 640 gives 5. Needs the sizes from
    // ReadHeader.
    engine::Vec3 ToWorld(double xPx, double yPx) const {
        return {static_cast<float>(xPx / tileWidthPx_ - level_.widthTiles * 0.5),
                static_cast<float>(level_.heightTiles * 0.5 - yPx / tileHeightPx_), 0};
    }

    fs::path folder_;
    // Options and loader are kept by reference, so both must outlive the parser. ParseTiledMap
    // meets this by making and running the parser within one expression.
    const TiledParseOptions& options_;
    const TilesetSource& loadTileset_;
    // Held through pointers so that the tilesets keep their addresses when the vector grows;
    // `tilesets_` refers to them.
    std::vector<std::unique_ptr<LoadedTileset>> embedded_;
    // Sorted by first tile number once ReadTilesets is done, and ResolveTile relies on that order.
    std::vector<TilesetUse> tilesets_;
    LevelDescription level_;
    ParsedMap result_;
    double tileWidthPx_ = 64;
    double tileHeightPx_ = 64;
    // The ids of objects met so far, including those dropped afterwards for an error of their own.
    // This is how CheckReferences tells a dropped object from one that does not exist.
    std::set<int32_t> ids_;
    bool tilesetMissing_ = false;  // already reported: tiles are not checked against the tilesets
};

// Good for one call, since it moves the result and the level out of the parser.
ParsedMap MapParser::Run(std::string_view text) {
    std::string why;
    const json doc = engine::ParseJsonText(text, why);
    if (doc.is_discarded()) {
        Error(0, "not valid JSON (" + why + ")");
        return std::move(result_);
    }
    // A bad header ends the parse: without sizes neither positions nor cell counts can be worked
    // out, and later errors would only repeat the cause.
    if (!ReadHeader(doc)) return std::move(result_);
    ReadTilesets(doc);
    ReadProperties(doc, 0, MapProperties(), "the map", level_.properties);
    if (auto it = doc.find("layers"); it != doc.end() && it->is_array()) {
        ReadLayers(*it, 0, 0);
    } else {
        Error(0, "the map has no \"layers\" list");
    }
    CheckReferences();
    // The level pointer stays null when there is any error, so callers can tell failure by it.
    // Warnings alone still give a level.
    if (result_.errors.empty()) result_.level = std::make_shared<LevelDescription>(std::move(level_));
    return std::move(result_);
}

// Goes through the remaining header checks after one fails, so that an author sees them together.
// The sizes are stored only if none failed. Something that is not a map at all returns at once.
bool MapParser::ReadHeader(const json& doc) {
    if (!doc.is_object() || StringMember(doc, "type") != "map") {
        Error(0, "not a Tiled map (expected a JSON object with \"type\": \"map\")");
        return false;
    }
    bool ok = true;
    if (StringMember(doc, "orientation") != "orthogonal") {
        Error(0, "orientation must be \"orthogonal\"");
        ok = false;
    }
    if (BoolMember(doc, "infinite")) {
        Error(0, "infinite maps are not supported: give the map a fixed size");
        ok = false;
    }
    auto width = IntMember(doc, "width", 1, kMaxMapTiles);
    auto height = IntMember(doc, "height", 1, kMaxMapTiles);
    if (!width || !height) {
        Error(0, fmt::format("width and height must be whole numbers of tiles from 1 to {}", kMaxMapTiles));
        ok = false;
    }
    auto tileWidth = IntMember(doc, "tilewidth", 1, 4096);
    auto tileHeight = IntMember(doc, "tileheight", 1, 4096);
    if (!tileWidth || !tileHeight) {
        Error(0, "tilewidth and tileheight must be whole numbers of pixels");
        ok = false;
    }
    if (!ok) return false;
    level_.widthTiles = static_cast<int32_t>(*width);
    level_.heightTiles = static_cast<int32_t>(*height);
    tileWidthPx_ = static_cast<double>(*tileWidth);
    tileHeightPx_ = static_cast<double>(*tileHeight);
    return true;
}

// A map without a "tilesets" member is accepted. An entry that cannot be used is reported and left
// out, and reading goes on with the next.
void MapParser::ReadTilesets(const json& doc) {
    auto it = doc.find("tilesets");
    if (it == doc.end()) return;
    if (!it->is_array()) {
        Error(0, "\"tilesets\" must be a list");
        return;
    }
    for (const json& entry : *it) {
        // The upper bound keeps the first number within the bits that remain once the flip flags
        // are masked off.
        auto firstGid =
            entry.is_object() ? IntMember(entry, "firstgid", 1, GroundTiles::kGidMask) : std::nullopt;
        if (!firstGid) {
            Error(0, "a tileset entry has no valid \"firstgid\"");
            continue;
        }
        const LoadedTileset* tileset = nullptr;
        std::string error;
        std::string source = StringMember(entry, "source");
        if (!source.empty()) {
            if (fs::path(source).extension() != ".tsj" && fs::path(source).extension() != ".json") {
                Error(0, fmt::format("tileset '{}': only JSON tilesets (.tsj) can be read; export it as JSON",
                                     source));
                continue;
            }
            // The source is relative to the map's folder. Normalising the path gives a tileset the
            // same spelling for maps that reach it by different "..", which helps a loader that
            // keeps tilesets by path.
            tileset = loadTileset_((folder_ / source).lexically_normal().string(), error);
        } else {
            // A failed parse stores a null pointer here, and the check below then reports it.
            // Without a source to quote, messages use the tileset's name.
            embedded_.push_back(ParseTileset(entry, folder_, options_.assetsRoot, error));
            tileset = embedded_.back().get();
            source = StringMember(entry, "name");
        }
        if (!tileset) {
            Error(0, fmt::format("tileset '{}': {}", source, error));
            // From here on, tile numbers that match no tileset may belong to the one that failed,
            // so the checks that would report them hold back.
            tilesetMissing_ = true;
            continue;
        }
        tilesets_.push_back({static_cast<int32_t>(*firstGid), tileset});
        if (!tileset->collection) {
            // Copied because the first tile number belongs to this map, while the loaded tileset
            // may serve several. Collections are not added to the level's list, so a tile layer
            // that uses one of their tiles is reported; their images are for tile objects.
            TilesetImage grid = tileset->grid;
            grid.firstGid = static_cast<int32_t>(*firstGid);
            level_.tilesets.push_back(grid);
        }
    }
    // ResolveTile takes the last tileset that starts at or below a number, which works only in
    // ascending order. The file's own order is not relied on.
    std::sort(tilesets_.begin(), tilesets_.end(), [](auto& a, auto& b) { return a.firstGid < b.firstGid; });
}

// Calls itself for groups and adds up the pixel offsets on the way: a group at 64 holding an
// object layer at 32 shifts its objects by 96. Layers are visited in file order, which is also
// their order in the level.
void MapParser::ReadLayers(const json& layers, double offsetX, double offsetY) {
    for (const json& layer : layers) {
        if (!layer.is_object()) {
            Error(0, "a layer is not a JSON object");
            continue;
        }
        std::string type = StringMember(layer, "type");
        std::string name = StringMember(layer, "name");
        auto dx = NumberMember(layer, "offsetx", 0);
        auto dy = NumberMember(layer, "offsety", 0);
        if (!dx || !dy) {
            Error(0, fmt::format("layer '{}': offsetx and offsety must be numbers", name));
            continue;
        }
        if (type == "tilelayer") {
            // Offsets inherited from enclosing groups count here too. The layer is still read, as
            // if it had none.
            if (*dx != 0 || *dy != 0 || offsetX != 0 || offsetY != 0)
                Warning(0, fmt::format("layer '{}': tile layer offsets are ignored", name));
            // A layer without "visible" is shown. A hidden tile layer is neither read nor checked,
            // whereas object layers are read whether shown or not.
            if (!layer.contains("visible") || BoolMember(layer, "visible")) ReadTileLayer(layer, name);
        } else if (type == "objectgroup") {
            // Must come before the objects are read, because ReadObject takes the last entry of
            // this list as the object's layer.
            level_.objectLayers.push_back(name);
            auto objects = layer.find("objects");
            if (objects == layer.end() || !objects->is_array()) {
                Error(0, fmt::format("layer '{}': an object layer needs an \"objects\" list", name));
                continue;
            }
            for (const json& object : *objects) ReadObject(object, offsetX + *dx, offsetY + *dy);
        } else if (type == "group") {
            auto children = layer.find("layers");
            if (children != layer.end() && children->is_array())
                ReadLayers(*children, offsetX + *dx, offsetY + *dy);
        } else if (type == "imagelayer") {
            Warning(0, fmt::format("layer '{}': image layers are not drawn by the game", name));
        } else {
            Error(0, fmt::format("layer '{}': unknown layer type '{}'", name, type));
        }
    }
}

// Adds the layer to the level only after its size, data and tile numbers have passed; on any
// failure it reports one error and leaves the layer out.
void MapParser::ReadTileLayer(const json& layer, const std::string& name) {
    const size_t cells = static_cast<size_t>(level_.widthTiles) * level_.heightTiles;
    auto width = IntMember(layer, "width", 0, kMaxMapTiles);
    auto height = IntMember(layer, "height", 0, kMaxMapTiles);
    if (!width || !height || *width != level_.widthTiles || *height != level_.heightTiles) {
        Error(0, fmt::format("layer '{}': a tile layer must be as large as the map ({} x {})", name,
                             level_.widthTiles, level_.heightTiles));
        return;
    }
    TileLayerData data;
    data.name = name;
    auto opacity = NumberMember(layer, "opacity", 1);
    // An unusable opacity counts as 1 and others are clamped to 0..1, so opacity never fails a
    // layer.
    data.opacity = opacity ? static_cast<float>(std::clamp(*opacity, 0.0, 1.0)) : 1.0f;
    auto raw = layer.find("data");
    if (raw != layer.end() && raw->is_array()) {
        for (const json& gid : *raw) {
            if (!gid.is_number_unsigned() && !(gid.is_number_integer() && gid.get<int64_t>() >= 0)) {
                Error(0, fmt::format("layer '{}': tile data must be whole numbers", name));
                return;
            }
            // Read as 64 bits first, so that a number too large for 32 is refused and not cut
            // short. The full 32 bits are allowed because the flip flags share the number with the
            // tile.
            uint64_t v = gid.get<uint64_t>();
            if (v > std::numeric_limits<uint32_t>::max()) {
                Error(0, fmt::format("layer '{}': tile data must be whole numbers", name));
                return;
            }
            data.gids.push_back(static_cast<uint32_t>(v));
        }
    } else if (raw != layer.end() && raw->is_string() && StringMember(layer, "encoding") == "base64") {
        if (!StringMember(layer, "compression").empty()) {
            Error(0, fmt::format("layer '{}': compressed tile data is not supported; save the layer as CSV",
                                 name));
            return;
        }
        bool ok = false;
        std::vector<uint8_t> bytes = DecodeBase64(raw->get_ref<const std::string&>(), ok);
        if (!ok || bytes.size() % 4 != 0) {
            Error(0, fmt::format("layer '{}': the base64 tile data is damaged", name));
            return;
        }
        // Four bytes per tile, lowest byte first: 1, 2, 0, 0 gives 1 + 2 * 256 = 513. The top byte
        // is widened before its shift, so that a set high bit does not land in the sign of an int.
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            data.gids.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                                static_cast<uint32_t>(bytes[i + 3]) << 24);
    } else {
        Error(0,
              fmt::format("layer '{}': a tile layer needs its \"data\" (CSV or uncompressed base64)", name));
        return;
    }
    // The data must fill the map exactly; the cell index then gives column and row in the message
    // below.
    if (data.gids.size() != cells) {
        Error(0, fmt::format("layer '{}': {} tiles given, the map has {}", name, data.gids.size(), cells));
        return;
    }
    // Cells run row by row: on a map 10 wide, index 23 is column 3, row 2. Only the masked number
    // is checked; the stored one keeps its flip flags. The first unknown tile ends the check, so a
    // wrong tileset does not fill the log with one error per cell.
    for (size_t i = 0; i < data.gids.size() && !tilesetMissing_; ++i) {
        uint32_t gid = data.gids[i] & GroundTiles::kGidMask;
        // Number 0 is an empty cell.
        if (gid == 0) continue;
        bool found = false;
        // The range excludes its end: a first number of 1 with 16 tiles covers 1 to 16.
        for (const TilesetImage& set : level_.tilesets)
            found |= gid >= static_cast<uint32_t>(set.firstGid) &&
                     gid < static_cast<uint32_t>(set.firstGid) + static_cast<uint32_t>(set.tileCount);
        if (!found) {
            Error(0, fmt::format("layer '{}': tile {} at column {}, row {} is in no grid tileset", name, gid,
                                 i % level_.widthTiles, i / level_.widthTiles));
            return;
        }
    }
    level_.tileLayers.push_back(std::move(data));
}

// Finds the picture for a tile object's number and, if asked, the class set on that tile. When it
// returns nullopt the error has been recorded already, or was held back because a tileset failed
// to load.
std::optional<TilePicture> MapParser::ResolveTile(uint32_t rawGid, std::string* className, int id) {
    uint32_t gid = rawGid & GroundTiles::kGidMask;
    const TilesetUse* use = nullptr;
    // The last match wins. With tilesets starting at 1 and 101, number 150 passes both tests and
    // ends in the second, as local tile 49.
    for (const TilesetUse& candidate : tilesets_)
        if (static_cast<uint32_t>(candidate.firstGid) <= gid) use = &candidate;
    if (!use || gid == 0) {
        if (!tilesetMissing_) Error(id, fmt::format("tile {} is in no tileset of the map", gid));
        return std::nullopt;
    }
    int32_t local = static_cast<int32_t>(gid - static_cast<uint32_t>(use->firstGid));
    const LoadedTileset& set = *use->tileset;
    TilePicture picture;
    // The flags are read from the raw number, since `gid` has had them masked off.
    picture.flipX = rawGid & GroundTiles::kFlipHorizontal;
    picture.flipY = rawGid & GroundTiles::kFlipVertical;
    auto tile = set.tiles.find(local);
    if (set.collection) {
        // Ids in a collection may have gaps, so the tile is looked up by id and must have brought
        // its own image.
        if (tile == set.tiles.end() || tile->second.image.empty()) {
            Error(id, fmt::format("tile {} is not an image of tileset '{}'", gid, set.grid.name));
            return std::nullopt;
        }
        picture.image = tile->second.image;
    } else {
        // The search above compares first numbers only, so a number past the end of a tileset
        // still arrives here and has to be checked against its count.
        if (local >= set.grid.tileCount) {
            Error(id, fmt::format("tile {} is in no tileset of the map", gid));
            return std::nullopt;
        }
        picture.image = set.grid.image;
        picture.hasSourceRect = true;
        picture.source = set.grid.SourceRect(local);
    }
    // Left untouched when the tileset says nothing about this tile.
    if (className && tile != set.tiles.end()) *className = tile->second.className;
    return picture;
}

// Fills position, size, rotation and outline in tile units and picks the kind from the members
// present, tested in the order below. On failure it reports the error and returns false, with
// `shape` possibly half filled.
bool MapParser::ReadShape(const json& object, int id, double offsetX, double offsetY, ObjectShape& shape) {
    auto x = NumberMember(object, "x", 0);
    auto y = NumberMember(object, "y", 0);
    auto w = NumberMember(object, "width", 0);
    auto h = NumberMember(object, "height", 0);
    auto rotation = NumberMember(object, "rotation", 0);
    if (!x || !y || !w || !h || !rotation) {
        Error(id, "x, y, width, height and rotation must be numbers");
        return false;
    }
    double px = *x + offsetX, py = *y + offsetY;
    double radians = *rotation * engine::kDeg2Rad, c = std::cos(radians), s = std::sin(radians);
    // Tiled rotates clockwise on screen (y down) about the object's anchor; the game's angles are
    // counter-clockwise with y up.
    shape.rotationDegrees = static_cast<float>(-*rotation);
    shape.size = {static_cast<float>(*w / tileWidthPx_), static_cast<float>(*h / tileHeightPx_)};
    // Turns the offset from anchor to centre along with the object, still in pixels. A 64 x 32
    // rectangle at (100, 100) turned by 90 degrees has the offset (32, 16), which becomes (-16,
    // 32), so its centre is at (84, 132).
    auto centreFrom = [&](double ax, double ay) {  // anchor-relative centre, unrotated, y down
        return ToWorld(px + c * ax - s * ay, py + s * ax + c * ay);
    };
    if (object.contains("gid")) {
        shape.kind = ShapeKind::Tile;
        shape.position = centreFrom(*w / 2, -*h / 2);  // a tile object's anchor is its bottom-left corner
    } else if (BoolMember(object, "point")) {
        shape.kind = ShapeKind::Point;
        shape.position = ToWorld(px, py);
        shape.size = {};
    } else if (object.contains("polygon") || object.contains("polyline")) {
        bool polygon = object.contains("polygon");
        shape.kind = polygon ? ShapeKind::Polygon : ShapeKind::Polyline;
        shape.position = ToWorld(px, py);
        shape.size = {};
        const json& points = object[polygon ? "polygon" : "polyline"];
        if (!points.is_array() || points.size() < (polygon ? 3u : 2u) || points.size() > kMaxPolygonPoints) {
            Error(id, fmt::format("a {} needs from {} to {} points", polygon ? "polygon" : "polyline",
                                  polygon ? 3 : 2, kMaxPolygonPoints));
            return false;
        }
        for (const json& point : points) {
            // NAN as the fallback marks a missing coordinate. NumberMember refuses a NaN that is
            // present, so the test below catches absence, and a point without x or y is not taken
            // for 0.
            auto pxLocal = point.is_object() ? NumberMember(point, "x", NAN) : std::nullopt;
            auto pyLocal = point.is_object() ? NumberMember(point, "y", NAN) : std::nullopt;
            if (!pxLocal || !pyLocal || std::isnan(*pxLocal) || std::isnan(*pyLocal)) {
                Error(id, "every point needs numeric x and y");
                return false;
            }
            // Points stay relative to the object's position and are not rotated here; the angle is
            // kept in rotationDegrees. Only the unit and the direction of y change.
            shape.points.push_back(
                {static_cast<float>(*pxLocal / tileWidthPx_), static_cast<float>(-*pyLocal / tileHeightPx_)});
        }
    } else if (object.contains("text")) {
        Error(id, "text objects are not supported");
        return false;
    } else {
        shape.kind = BoolMember(object, "ellipse") ? ShapeKind::Ellipse : ShapeKind::Rectangle;
        shape.position = centreFrom(*w / 2, *h / 2);  // a rectangle's anchor is its top-left corner
    }
    // Measured in the file's pixels. Points, polygons and polylines are exempt, as their size was
    // cleared above.
    if ((shape.kind == ShapeKind::Rectangle || shape.kind == ShapeKind::Ellipse ||
         shape.kind == ShapeKind::Tile) &&
        (*w < 1 || *h < 1)) {
        Error(id,
              fmt::format("a {} needs a width and a height of at least 1 pixel", ShapeKindName(shape.kind)));
        return false;
    }
    if (shape.kind == ShapeKind::Polygon) {
        // The shoelace sum gives twice the signed area: the square (0,0), (1,0), (1,1), (0,1) sums
        // to 2, an area of 1. The sign depends on the drawing direction, so the absolute value is
        // compared. A square needs a side of about 0.1 tiles to pass.
        double twiceArea = 0;
        for (size_t i = 0; i < shape.points.size(); ++i) {
            engine::Vec2 a = shape.points[i], b = shape.points[(i + 1) % shape.points.size()];
            twiceArea += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
        }
        if (std::fabs(twiceArea) * 0.5 < kMinPolygonArea) {
            Error(id, "the polygon encloses (almost) no area");
            return false;
        }
    }
    return true;
}

// Reads one object through a chain of checks: id, shape, tile, class, allowed shape, properties.
// Up to the shape check a failure drops the object; later problems are reported but the object
// stays.
void MapParser::ReadObject(const json& object, double offsetX, double offsetY) {
    if (!object.is_object()) {
        Error(0, "an object is not a JSON object");
        return;
    }
    auto id = IntMember(object, "id", 1, std::numeric_limits<int32_t>::max());
    if (!id) {
        Error(0, "an object has no valid id");
        return;
    }
    ObjectDescription out;
    out.id = static_cast<int32_t>(*id);
    // The id is recorded before the other checks, so that references to an object dropped further
    // down are not also reported as pointing nowhere.
    if (!ids_.insert(out.id).second) {
        Error(out.id, "another object has the same id");
        return;
    }
    if (object.contains("template")) {
        Error(out.id, "object templates (.tx) are not supported; detach the object from its template");
        return;
    }
    out.name = StringMember(object, "name");
    out.className = StringMember(object, "class");
    if (out.className.empty()) out.className = StringMember(object, "type");
    out.layer = level_.objectLayers.empty() ? 0 : level_.objectLayers.size() - 1;
    if (!ReadShape(object, out.id, offsetX, offsetY, out.shape)) return;
    if (out.shape.kind == ShapeKind::Tile) {
        // The whole 32-bit range is accepted because flip flags sit in the same number.
        auto gid = IntMember(object, "gid", 0, std::numeric_limits<uint32_t>::max());
        if (!gid) {
            Error(out.id, "the tile object's gid is not a valid tile number");
            return;
        }
        std::string tileClass;
        out.tile = ResolveTile(static_cast<uint32_t>(*gid), &tileClass, out.id);
        if (!out.tile) return;
        // A class set on the object itself takes precedence over the one its tile brings from the
        // tileset.
        if (out.className.empty()) out.className = tileClass;
    }
    if (out.className.empty()) {
        Error(out.id, "the object has no class (set its Class to PlayerPoint, Target, Decor, ...)");
        return;
    }
    out.levelClass = FindLevelClass(out.className);
    if (!out.levelClass) {
        Error(out.id, fmt::format("unknown class '{}'", out.className));
        return;
    }
    // `shapes` holds one bit per shape kind, at the position of the kind's enum value. The loop
    // that lists the allowed names ends at Tile, so a kind added after it would be missing from
    // the message.
    if (!(out.levelClass->shapes & (1u << static_cast<unsigned>(out.shape.kind)))) {
        std::vector<std::string_view> allowed;
        for (unsigned k = 0; k <= static_cast<unsigned>(ShapeKind::Tile); ++k)
            if (out.levelClass->shapes & (1u << k))
                allowed.push_back(ShapeKindName(static_cast<ShapeKind>(k)));
        Error(out.id, fmt::format("a {} must be a {}, not a {}", out.className, JoinNames(allowed),
                                  ShapeKindName(out.shape.kind)));
        return;
    }
    // The class's own validation runs only if this object's properties added no error, so it does
    // not have to cope with values that were refused.
    size_t errorsBefore = result_.errors.size();
    ReadProperties(object, out.id, out.levelClass->properties, out.className, out.properties);
    if (result_.errors.size() == errorsBefore && out.levelClass->validate) {
        std::string reason = out.levelClass->validate(out);
        if (!reason.empty()) Error(out.id, reason);
    }
    // Kept even after a property error, so that CheckReferences can still look at it and at what
    // it refers to. The recorded error already keeps the level from being handed out.
    level_.objects.push_back(std::move(out));
}

// Works in two passes. The first turns the file's list into typed values by name; the second goes
// through the rules, moves what fits into `out` and removes what it has dealt with. Whatever is
// left has no rule and gets a warning. If a name appears twice, the later usable value counts.
void MapParser::ReadProperties(const json& holder, int id, const std::vector<PropertyRule>& rules,
                               const std::string& owner, std::map<std::string, PropertyValue>& out) {
    auto list = holder.find("properties");
    std::map<std::string, std::pair<std::string, PropertyValue>> found;  // name -> (declared type, value)
    if (list != holder.end()) {
        if (!list->is_array()) {
            Error(id, "\"properties\" must be a list");
            return;
        }
        for (const json& p : *list) {
            std::string name = p.is_object() ? StringMember(p, "name") : std::string();
            if (name.empty() || !p.contains("value")) {
                Error(id, "a custom property has no name or no value");
                continue;
            }
            std::string type = StringMember(p, "type");
            // A property without a type is taken as a string.
            if (type.empty()) type = "string";
            const json& value = p["value"];
            std::optional<PropertyValue> parsed;
            if (type == "bool" && value.is_boolean()) {
                parsed = value.get<bool>();
            } else if (type == "int") {
                // Goes through IntMember so that a whole number written as 3.0 is accepted and one
                // outside 32 bits is refused.
                if (auto v = IntMember(p, "value", std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()))
                    parsed = static_cast<int32_t>(*v);
            } else if (type == "float" && value.is_number()) {
                double v = value.get<double>();
                if (std::isfinite(v) && std::fabs(v) <= kMaxCoordinate) parsed = static_cast<float>(v);
            } else if ((type == "string" || type == "color") && value.is_string()) {
                parsed = value.get<std::string>();
            } else if (type == "file" && value.is_string()) {
                // Tiled saves file properties relative to the map file.
                std::string file = value.get<std::string>();
                // An empty file property stays empty; joined to the folder it would turn into the
                // folder's path.
                parsed = file.empty() ? file : SpritePath(folder_ / file, options_.assetsRoot);
            } else if (type == "object") {
                if (auto v = IntMember(p, "value", 0, std::numeric_limits<int32_t>::max()))
                    parsed = ObjectReference{static_cast<int32_t>(*v)};
            } else if (type == "class") {
                parsed = std::string();  // kept only so that a misuse reports the type below
            }
            if (!parsed) {
                Error(id, fmt::format("property '{}': its value does not fit its type {}", name, type));
                continue;
            }
            found[name] = {type, *parsed};
        }
    }
    for (const PropertyRule& rule : rules) {
        auto it = found.find(rule.name);
        std::string expected(PropertyTypeName(rule.type));
        if (!rule.choices.empty()) expected = JoinNames(rule.choices);
        // An object reference of 0 means that no object is chosen, so it is treated like an absent
        // property: an error if required, otherwise nothing. It is erased so that it does not show
        // up as unknown below.
        if (it == found.end() || (rule.type == PropertyType::Object &&
                                  std::holds_alternative<ObjectReference>(it->second.second) &&
                                  std::get<ObjectReference>(it->second.second).id == 0)) {
            if (rule.required)
                Error(id, fmt::format("missing required property '{}' ({})", rule.name, expected));
            if (it != found.end()) found.erase(it);
            continue;
        }
        const std::string& declared = it->second.first;
        PropertyValue& value = it->second.second;
        bool fits = false;
        switch (rule.type) {
            case PropertyType::Bool:
                fits = std::holds_alternative<bool>(value);
                break;
            case PropertyType::Int:
                fits = std::holds_alternative<int32_t>(value);
                break;
            case PropertyType::Float:
                // A whole number declared as int also fits a float rule and is converted, so 3 is
                // stored as 3.0f and readers of the level find a float there.
                fits = std::holds_alternative<float>(value) || std::holds_alternative<int32_t>(value);
                if (auto* i = std::get_if<int32_t>(&value)) value = static_cast<float>(*i);
                break;
            case PropertyType::String:
                // Class and color values are held as strings as well, so the declared type has to
                // tell them apart. A file property passes, as its value is a path.
                fits =
                    std::holds_alternative<std::string>(value) && declared != "class" && declared != "color";
                break;
            case PropertyType::Object:
                fits = std::holds_alternative<ObjectReference>(value);
                break;
        }
        if (!fits) {
            Error(id, fmt::format("property '{}' is {}, expected {}", rule.name, declared,
                                  PropertyTypeName(rule.type)));
            found.erase(it);
            continue;
        }
        if (const auto* text = std::get_if<std::string>(&value)) {
            if (!rule.choices.empty() &&
                std::find(rule.choices.begin(), rule.choices.end(), *text) == rule.choices.end()) {
                Error(id, fmt::format("property '{}' is \"{}\", expected {}", rule.name, *text, expected));
                found.erase(it);
                continue;
            }
            // A missing sprite is only a warning, and an empty assets root turns the check off.
            // The error_code form makes the disk test report trouble as "not found" and not throw.
            if (rule.check == PropertyRule::Check::Sprite && !options_.assetsRoot.empty()) {
                std::error_code ec;
                fs::path file = fs::path(options_.assetsRoot) / "sprites" / *text;
                // The asset loader also finds a sprite without its extension or in another letter case.
                if (!fs::is_regular_file(file, ec) && !engine::ResolveAssetPath(*text, {".svg", ".png"}))
                    Warning(id, fmt::format("property '{}': no sprite file '{}'", rule.name,
                                            file.generic_string()));
            }
            // Unlike a missing sprite, an unknown template name is an error. Without a template
            // list in the options the name is not checked.
            if (rule.check == PropertyRule::Check::Template && options_.templates &&
                !options_.templates->Has(*text))
                Error(id, fmt::format("property '{}': no template named '{}'", rule.name, *text));
        }
        // Copied before the erase, because `value` refers into the entry that is about to go.
        out[rule.name] = value;
        found.erase(it);
    }
    for (auto& [name, typed] : found)
        Warning(id, fmt::format("{} has no property '{}'; it is ignored", owner, name));
}

// Runs after the layers because an object may refer to one that comes later in the file. The map
// points into the level's object list, which must not change while it is in use.
void MapParser::CheckReferences() {
    std::map<int32_t, const ObjectDescription*> byId;
    for (const ObjectDescription& o : level_.objects) byId[o.id] = &o;
    for (const ObjectDescription& o : level_.objects) {
        for (const PropertyRule& rule : o.levelClass->properties) {
            if (rule.type != PropertyType::Object) continue;
            auto it = o.properties.find(rule.name);
            // An absent reference was either optional or has been reported by ReadProperties.
            if (it == o.properties.end()) continue;
            // ReadProperties stores nothing but an ObjectReference under an Object rule, so this
            // std::get finds the type it asks for.
            int32_t target = std::get<ObjectReference>(it->second).id;
            auto t = byId.find(target);
            if (t == byId.end()) {
                // An object dropped for its own error is reported there; name it here only when it is gone.
                if (!ids_.count(target))
                    Error(o.id, fmt::format("property '{}' refers to object {}, which does not exist",
                                            rule.name, target));
            } else if (!rule.targetClass.empty() && t->second->className != rule.targetClass) {
                Error(o.id, fmt::format("property '{}' refers to object {}, a {}; expected a {}", rule.name,
                                        target, t->second->className, rule.targetClass));
            }
        }
    }
}

}  // namespace

// An object id of 0 marks a problem of the map as a whole: "a.tmj: map: reason", against "a.tmj:
// object 7: reason" for an object.
std::string LevelError::Text() const {
    return objectId ? fmt::format("{}: object {}: {}", file, objectId, reason)
                    : fmt::format("{}: map: {}", file, reason);
}

// `folder` is where the map's relative paths start, and `tilesets` is asked for each tileset kept
// in a file of its own. Embedded tilesets end with the parser when this returns, so the level must
// not point into them.
ParsedMap ParseTiledMap(std::string_view text, const std::string& fileName, const fs::path& folder,
                        const TiledParseOptions& options, const TilesetSource& tilesets) {
    return MapParser(fileName, folder, options, tilesets).Run(text);
}

// Reads a tileset file's text; `folder` is the folder of the tileset itself, since its images are
// found relative to it. Returns null with the reason in `error` when the text is not JSON or not a
// usable tileset.
std::unique_ptr<LoadedTileset> ParseTiledTileset(std::string_view text, const fs::path& folder,
                                                 const std::string& assetsRoot, std::string& error) {
    std::string why;
    const json doc = engine::ParseJsonText(text, why);
    if (doc.is_discarded()) {
        error = "not valid JSON (" + why + ")";
        return nullptr;
    }
    return ParseTileset(doc, folder, assetsRoot, error);
}

}  // namespace content
