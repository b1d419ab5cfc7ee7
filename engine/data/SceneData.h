// Scene and template files -> scene objects. Every file is validated whole before anything is built, and
// every error names the file, the JSON path and what was expected.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"

namespace engine::data {

struct ObjectSpec;

// The scene builder the engine calls: loads templates from a folder and scenes from files.
class SceneLibrary final : public SceneBuilder {
public:
    SceneLibrary();
    ~SceneLibrary() override;

    // Loads every "*.json" in `folder` as a template named after the file (without ".json").
    // Returns the errors found (empty when all are valid); valid templates are kept even if others fail.
    std::vector<std::string> load_templates(const std::string& folder);
    // Validates a scene file against the registry and the loaded templates; empty when valid.
    std::vector<std::string> check_scene(const std::string& path) const;

    bool build_scene(Engine& engine, const SceneEntry& entry) override;
    SceneObject* instantiate(Engine& engine, const TemplateRef& tmpl, Vec3 position, Quat rotation) override;
    TemplateRef find_template(std::string_view name) const override;

    // Errors of the last failed build_scene(), for callers that show them.
    const std::vector<std::string>& last_errors() const { return last_errors_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<std::string> last_errors_;
};

// Checks the build list at `build_list_path`, every scene it names and every template in
// `templates_folder`. Returns every error found; empty when all is valid.
std::vector<std::string> check_all(const std::string& build_list_path, const std::string& templates_folder);

}  // namespace engine::data
