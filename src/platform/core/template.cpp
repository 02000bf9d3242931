/*
 * Maps names to shared templates; registering a name again replaces the map entry but leaves
 * references held elsewhere valid.
 */
#include "platform/core/template.h"

#include "platform/core/log.h"

namespace engine {

TemplateRef TemplateRegistry::Register(std::string name, std::function<void(SceneObject&)> build) {
    // The template copies the name here because the next line moves it into the key.
    auto t = std::make_shared<Template>(Template{name, std::move(build)});
    templates_[std::move(name)] = t;
    return t;
}

void TemplateRegistry::Register(TemplateRef t) {
    if (t) templates_[t->name] = std::move(t);
}

TemplateRef TemplateRegistry::Find(const std::string& name) const {
    auto it = templates_.find(name);
    if (it != templates_.end()) return it->second;
    Debug::LogError("Template not found: " + name);
    return nullptr;
}

}  // namespace engine
