#pragma once
// Templates: named factories that build a fresh scene-object tree each time they are spawned.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/math.h"

namespace engine {

class SceneObject;
class Engine;

struct Template {
    std::string name;
    // Fills in the spawned root (its name is already the template's name): components, children, the
    // stored pose (root transform) and tag. Hooks run only after the whole tree is built and placed.
    std::function<void(SceneObject& root)> build;
};
using TemplateRef = std::shared_ptr<const Template>;

class TemplateRegistry {
  public:
    TemplateRef Register(std::string name, std::function<void(SceneObject&)> build);
    void Register(TemplateRef t);
    // Null (and one error line naming it) when nothing is registered under the name.
    TemplateRef Find(const std::string& name) const;
    bool Has(const std::string& name) const { return templates_.count(name) != 0; }

  private:
    std::map<std::string, TemplateRef> templates_;
};

}  // namespace engine
