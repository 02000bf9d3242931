/*
 * Gives each renderer its place in the draw order and keeps it registered with the render module
 * while enabled. Layer names live in one table behind a mutex, while a renderer stores just the
 * number; a change to its sorting marks the module's list to be sorted again.
 */
#include "platform/render/renderer.h"

#include <atomic>
#include <map>
#include <mutex>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/render_module.h"

namespace engine {

namespace {
std::mutex& LayerMutex() {
    static std::mutex m;
    return m;
}
std::map<std::string, int, std::less<>>& Layers() {
    static std::map<std::string, int, std::less<>> layers{
        {"Background", -100}, {"Default", 0}, {"Foreground", 100}, {"Effects", 200}};
    return layers;
}
std::atomic<uint64_t> nextCreationIndex{1};
}  // namespace

void RegisterSortingLayer(std::string name, int value) {
    std::lock_guard<std::mutex> lock(LayerMutex());
    // A known name takes the new value, but renderers set by that name earlier keep the old
    // number.
    Layers()[std::move(name)] = value;
}

bool FindSortingLayer(std::string_view name, int& value) {
    std::lock_guard<std::mutex> lock(LayerMutex());
    auto it = Layers().find(name);
    value = it == Layers().end() ? 0 : it->second;
    return it != Layers().end();
}

std::string SortingLayerName(int value) {
    std::lock_guard<std::mutex> lock(LayerMutex());
    // When several names share the value, the first in the map's alphabetical order is returned.
    for (auto& [name, v] : Layers())
        if (v == value) return name;
    return std::to_string(value);
}

Renderer::Renderer() : creationIndex_(nextCreationIndex++) {}

void Renderer::SetSortingLayer(int value) {
    if (value == sortingLayer_) return;
    sortingLayer_ = value;
    // Without a module there is nothing to mark, as AddRenderer does it on enabling.
    if (module_) module_->MarkSortDirty();
}

bool Renderer::SetSortingLayerName(std::string_view name) {
    int value = 0;
    if (!FindSortingLayer(name, value)) {
        // SortingLayerName locks the same non-recursive mutex, which FindSortingLayer has released
        // by now.
        Debug::LogWarning("Unknown sorting layer \"" + std::string(name) + "\"; the renderer keeps layer " +
                          SortingLayerName(sortingLayer_));
        return false;
    }
    SetSortingLayer(value);
    return true;
}

void Renderer::SetSortingOrder(int order) {
    if (order == sortingOrder_) return;
    sortingOrder_ = order;
    if (module_) module_->MarkSortDirty();
}

void Renderer::OnEnable() {
    module_ = engine().module<RenderModule>();
    if (module_) module_->AddRenderer(*this);
    OnRendererEnable();
}

void Renderer::OnDisable() {
    // The hook runs while the renderer is still registered, mirroring the order in OnEnable.
    OnRendererDisable();
    if (module_) module_->RemoveRenderer(*this);
    module_ = nullptr;
}

}  // namespace engine
