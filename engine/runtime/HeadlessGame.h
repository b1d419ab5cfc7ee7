// A whole headless run as the executable makes it: data folder, progress store, scene library, first scene,
// then a scenario or a fixed stretch of play followed by a state dump. Also the scene check.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/SceneManager.h"
#include "engine/runtime/CommandLine.h"

namespace engine {
class Engine;
class ServiceSet;
namespace data {
class SceneLibrary;
}
}  // namespace engine

namespace engine::runtime {

// Sets the run's simulated ad networks from --ads-file, then every --ads, and the platform's internet
// reachability with their `online`. False, with the reason written to `err`, when the file cannot be read
// or holds a bad line (then nothing of it applies).
bool configure_ads(const Options& options, ServiceSet& services, std::ostream& err);

// The scene a run starts in, windowed or headless: --scene-file, else --scene NAME|INDEX, else the first of
// the build list (the menu). False, with the reason written to `err`, when there is none.
bool first_scene(const Options& options, const SceneManager& scenes, SceneEntry& out, std::ostream& err);

// Where what the game can rebuild is kept between runs: `part` ("nav" for baked navigation meshes, "font"
// for the font atlas) in the user's cache folder; empty when there is none (every run then bakes its own).
std::string cache_folder(std::string_view part);
std::string nav_cache_folder();

// The folder holding scenes/ for these options (--data, else the source tree the game was built from).
std::string data_folder(const Options& options);

// Reads the templates and the build list of that folder into `library` and `engine` (which then builds
// its scenes with the library). False, with every error and a last line naming the folder written to
// `err`, when any is bad.
bool load_scene_data(const Options& options, Engine& engine, data::SceneLibrary& library, std::ostream& err);

// A headless game made as run_headless makes it: the progress store (--store, else in memory), the seeded
// random generator, the scene library and build list of the data folder, the engine services, and the
// first scene loaded. Tools that drive the game themselves (the monkey) start from one.
class HeadlessSession {
  public:
    // Null, with the reason written to `err`, when the store, the data or the first scene is refused.
    static std::unique_ptr<HeadlessSession> open(const Options& options, std::ostream& err);
    ~HeadlessSession();
    HeadlessSession(const HeadlessSession&) = delete;
    HeadlessSession& operator=(const HeadlessSession&) = delete;

    Engine& engine();
    ServiceSet& services();

  private:
    HeadlessSession();
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Plays headless; the process exit code (0 passed, 1 bad input, a refused store or a failed scenario).
// The game's component types must be registered before.
int run_headless(const Options& options, std::ostream& out, std::ostream& err);

// Validates the build list, every scene it names and every template, the clips of every animation player
// in them against the objects their tracks animate, and every clip and sound recipe file; prints each error.
// 0 when all valid.
int check_scenes(const Options& options, std::ostream& out, std::ostream& err);

}  // namespace engine::runtime
