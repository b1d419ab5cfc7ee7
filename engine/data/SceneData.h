// Scene and template files -> scene objects. Every file is validated whole before anything is built, and
// every error names the file, the JSON path and what was expected.
//
// A scene file:
//   {"objects": [
//      {"id": "hud", "name": "Play Screen", "tag": "Untagged", "layer": 5, "active": false,
//       "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//       "components": [{"type": "Image", "enabled": false, "color": [0, 0, 0, 1], "fill_amount": 0.5}],
//       "children": [ ... ]},
//      {"template": "Zombie", "id": "z1", "position": [4, 0, 9],
//       "components": [{"type": "AnimalsTurn", "hits": 3}]}     <- overrides the root's fields
//   ]}
// References: "#id" names an object, "#id:Type" a component on it (a component field may leave the type
// out: the object's first component of the field's type is taken), null leaves a reference empty. Inside a
// template use, the template's own objects are "#use-id/inner-id". Template fields name a template.
// A use may change objects inside it too, by their ids in the template:
//      {"template": "Kit", "id": "kit", "overrides": {"desc1": {"active": true,
//       "components": [{"type": "Text", "text": "Find the keys"}]}, "hud/fire": {"position": [0, 1, 0]}}}
// takes the same keys as the use itself (not id or template); its references are the using file's.
// Lists of bound calls (registered with TypeBuilder::calls) are read as the controls will read them: each
// call must name a registered type and bindable method with a fitting argument, and its target (or, when
// that is null, the component's own object) must hold a component of that type.
// A template file (scenes/templates/NAME.json) holds one object, the root of the template; its references
// stay inside it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::data {

struct ObjectSpec;
struct ComponentSpec;

// One object of a validated file, with template uses expanded, as checks added from above see it.
class ObjectView {
  public:
    explicit ObjectView(const ObjectSpec* parsed = nullptr) : parsed_(parsed) {}
    explicit operator bool() const { return parsed_ != nullptr; }
    const std::string& name() const;
    // The object reached by child names, as a Transform finds it: "" is this one, "Arm/Hand" a grandchild;
    // empty when there is none.
    ObjectView find(std::string_view path) const;
    // Holds a component of the registered type `type_name` (or of a type derived from it).
    bool holds(std::string_view type_name) const;

  private:
    const ObjectSpec* parsed_;
};

// One component of a validated file and the object it sits on.
class ComponentView {
  public:
    ComponentView(const ObjectSpec& object, const ComponentSpec& component)
        : object_(&object), component_(component) {}
    ObjectView object() const { return object_; }
    // The value the file gives the plain (not reference or template) field `name`; null when the file
    // leaves it at the type's default.
    const FieldValue* field(std::string_view name) const;

  private:
    ObjectView object_;
    const ComponentSpec& component_;
};

// A check that a module above this one adds for every component of one type (it knows what the
// component's data means where this module does not). It appends one message per fault; the checker puts
// the file and the component's JSON path in front of each.
struct ComponentCheck {
    std::type_index type = typeid(void);
    std::function<void(const ComponentView&, std::vector<std::string>& faults)> run;
};

// The scene builder the engine calls: loads templates from a folder and scenes from files.
class SceneLibrary final : public SceneBuilder {
  public:
    SceneLibrary();
    ~SceneLibrary() override;
    SceneLibrary(const SceneLibrary&) = delete;
    SceneLibrary& operator=(const SceneLibrary&) = delete;

    // File names in messages are shown relative to this folder when they lie inside it.
    void set_display_root(const std::string& folder);
    // Further checks for templates loaded and scenes checked from now on (scenes built are not held to
    // them: they are for the scene checker).
    void add_check(ComponentCheck check);

    // Loads every "*.json" in `folder` as a template named after the file (without ".json").
    // Returns the errors found (empty when all are valid); valid templates are kept even if others fail.
    std::vector<std::string> load_templates(const std::string& folder);
    // Validates a scene file against the registry and the loaded templates; empty when valid.
    std::vector<std::string> check_scene(const std::string& path) const;

    bool build_scene(Engine& engine, const SceneEntry& entry) override;
    SceneObject* instantiate(Engine& engine, const TemplateRef& tmpl, Vec3 position, Quat rotation) override;
    TemplateRef find_template(std::string_view name) const override;
    std::vector<std::string> template_names() const;

    // Errors of the last failed build_scene(), for callers that show them.
    const std::vector<std::string>& last_errors() const { return last_errors_; }

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> last_errors_;
};

// Checks the build list at `build_list_path`, every scene it names and every template in
// `templates_folder`, also by the `extra` checks. Returns every error found; empty when all is valid. Names
// are shown relative to `display_root` when given.
std::vector<std::string> check_all(const std::string& build_list_path, const std::string& templates_folder,
                                   const std::string& display_root = {},
                                   const std::vector<ComponentCheck>& extra = {});

}  // namespace engine::data
