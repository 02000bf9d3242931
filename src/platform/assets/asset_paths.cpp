/*
 * Turns an asset path into an existing file by splitting it into segments and matching them one
 * folder at a time, exact name first and then ignoring case. The root folder is found on first use
 * under a mutex and stays cached until it is reset. ResolveAssetPath picks the starting folder and
 * Walk descends from it, trying the extensions on the last segment. A miss comes back as nullopt,
 * with the attempted candidates gathered in a string for the caller's message.
 */
#include "platform/assets/asset_paths.h"

#include <SDL_filesystem.h>
#include <SDL_stdinc.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace engine {

namespace fs = std::filesystem;

namespace {

// A function-local static is built on first use, so the root can be asked for even while other
// files' globals are being initialised.
std::mutex& RootMutex() {
    static std::mutex m;
    return m;
}
std::string& CachedRoot() {
    static std::string root;
    return root;
}

bool IsDir(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

std::string FindRoot() {
    if (const char* env = std::getenv("STREETSCRIBE_ASSETS"); env && *env)
        return fs::path(env).lexically_normal().string();
    if (char* base = SDL_GetBasePath()) {
        fs::path exeDir(base);
        SDL_free(base);
        // SDL's base path ends in a separator, so the first parent_path only strips it and the
        // second climbs a folder: build/bin/ gives build/bin/assets, then build/assets. A
        // candidate counts only if it holds sprites or fonts.
        for (fs::path p : {exeDir / "assets", exeDir.parent_path().parent_path() / "assets"})
            if (IsDir(p / "sprites") || IsDir(p / "fonts")) return p.lexically_normal().string();
    }
#ifdef STREETSCRIBE_SOURCE_ASSETS
    return STREETSCRIBE_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts to unsigned char are needed because tolower is undefined for negative values,
    // which non-ASCII bytes have where char is signed.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The entry of `dir` named `name`, exactly or ignoring case; empty when there is none.
fs::path MatchEntry(const fs::path& dir, std::string_view name) {
    fs::path exact = dir / std::string(name);
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    // The error_code forms keep a missing or unreadable folder from throwing; the loop ends and
    // the result is empty. If several entries differ only in case, directory order decides which
    // one is returned.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (EqualsIgnoreCase(it->path().filename().string(), name)) return it->path();
    return {};
}

std::vector<std::string_view> SplitSegments(std::string_view path) {
    std::vector<std::string_view> out;
    size_t start = 0;
    // Empty segments are dropped, so "Map//house_1/" gives "Map" and "house_1". The views point
    // into the caller's path, which must outlive them.
    while (start <= path.size()) {
        size_t slash = path.find_first_of("/\\", start);
        if (slash == std::string_view::npos) slash = path.size();
        if (slash > start) out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

bool HasExtension(std::string_view name, const std::vector<std::string>& extensions) {
    for (const std::string& ext : extensions)
        if (name.size() > ext.size() && EqualsIgnoreCase(name.substr(name.size() - ext.size()), ext))
            return true;
    return false;
}

// Walks the folders of `segments` below `base`; the last segment is a file name tried with each extension.
std::optional<std::string> Walk(const fs::path& base, const std::vector<std::string_view>& segments,
                                const std::vector<std::string>& extensions, std::string* tried) {
    fs::path dir = base;
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
        fs::path next = MatchEntry(dir, segments[i]);
        if (next.empty() || !IsDir(next)) {
            if (tried)
                *tried += (tried->empty() ? "" : ", ") + (dir / std::string(segments[i])).string() + "/";
            return std::nullopt;
        }
        dir = next;
    }
    // Needs at least one segment; ResolveAssetPath returns early on an empty list before it gets
    // here.
    std::string_view leaf = segments.back();
    std::vector<std::string> names;
    // The bare name is a candidate only if it has a listed extension or no list was given. With
    // .svg and .png, "a" tries a.svg then a.png, while "a.png" tries itself first and then
    // a.png.svg and a.png.png.
    if (extensions.empty() || HasExtension(leaf, extensions)) names.emplace_back(leaf);
    for (const std::string& ext : extensions) names.push_back(std::string(leaf) + ext);
    for (const std::string& name : names) {
        fs::path f = MatchEntry(dir, name);
        std::error_code ec;
        if (!f.empty() && fs::is_regular_file(f, ec)) return f.string();
        if (tried) *tried += (tried->empty() ? "" : ", ") + (dir / name).string();
    }
    return std::nullopt;
}

}  // namespace

std::string AssetsRoot() {
    std::lock_guard<std::mutex> lock(RootMutex());
    if (CachedRoot().empty()) CachedRoot() = FindRoot();
    return CachedRoot();
}

void ResetAssetsRoot() {
    std::lock_guard<std::mutex> lock(RootMutex());
    CachedRoot().clear();
}

std::optional<std::string> ResolveAssetPath(std::string_view assetPath,
                                            const std::vector<std::string>& extensions, std::string* tried) {
    if (tried) tried->clear();
    std::vector<std::string_view> segments = SplitSegments(assetPath);
    if (segments.empty()) return std::nullopt;
    if (fs::path(std::string(assetPath)).is_absolute()) {
        std::error_code ec;
        if (fs::is_regular_file(std::string(assetPath), ec)) return std::string(assetPath);
        if (tried) *tried = std::string(assetPath);
        return std::nullopt;
    }
    fs::path root(AssetsRoot());
    fs::path first = segments.size() > 1 ? MatchEntry(root, segments.front()) : fs::path();
    // Once the first segment names a root folder the search stays inside it: a miss there does not
    // fall back to the sprites folder. A lone segment skips this branch.
    if (!first.empty() && IsDir(first)) {
        std::vector<std::string_view> rest(segments.begin() + 1, segments.end());
        return Walk(first, rest, extensions, tried);
    }
    // Not a root folder: a path relative to the sprites folder.
    fs::path sprites = MatchEntry(root, "sprites");
    if (!sprites.empty()) {
        if (auto found = Walk(sprites, segments, extensions, tried)) return found;
    }
    return Walk(root, segments, extensions, tried);
}

std::optional<std::string> ReadWholeFile(const std::string& file) {
    // Read in as few calls as the file's size allows: a stream copied through a string stream goes a few
    // bytes at a time, which is slow where each read crosses into the host (the web build's file system).
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string bytes;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        // The size is only a hint for the reservation; the read loop below decides how many bytes
        // the result has.
        if (size > 0) bytes.reserve(static_cast<size_t>(size));
        std::rewind(f);
    }
    char chunk[1 << 16];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, got);
    // fread returns 0 both at the end and on an error, so this check keeps a partly read file from
    // being returned as whole.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

}  // namespace engine
