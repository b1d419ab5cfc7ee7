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
}

namespace engine::runtime {

// The scene a run starts in: --scene-file, else --scene NAME|INDEX, else the scene named `fallback`, else
// the first of the build list. False, with the reason written to `err`, when there is none.
bool first_scene(const Options& options, const SceneManager& scenes, std::string_view fallback,
                 SceneEntry& out, std::ostream& err);

// Where baked navigation meshes are kept between runs: the user's cache folder; empty when there is none
// (every run then bakes its own).
std::string nav_cache_folder();

// The folder holding scenes/ for these options (--data, else the source tree the game was built from).
std::string data_folder(const Options& options);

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
