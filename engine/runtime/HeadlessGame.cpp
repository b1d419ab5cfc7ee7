/*
 * Assembles a game without a window from the command line options and runs it, and holds the setup
 * steps that can also be used apart from such a run. HeadlessSession::open goes through store,
 * random seed, scene data, services, ad settings and first scene in that order, and gives up at
 * the first step that fails. run_headless then hands the session's engine to a scenario runner.
 * check_scenes takes a separate path: it makes no engine, and gathers the faults of the data
 * folder into one list.
 */
#include "engine/runtime/HeadlessGame.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "engine/ads/AdSimulation.h"
#include "engine/anim/AnimationClip.h"
#include "engine/anim/ClipLibrary.h"
#include "engine/audio/SoundSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/data/BuildList.h"
#include "engine/data/SceneData.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/runtime/ClipTrackCheck.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/store/ProgressStore.h"

namespace engine::runtime {

namespace fs = std::filesystem;
using headless::RunnerOptions;
using headless::ScenarioRunner;

// Changes the settings held by the services in place. The file is applied first and the command
// line after it, so an --ads value wins over the same setting in the file.
bool configure_ads(const Options& options, ServiceSet& services, std::ostream& err) {
    ads::AdSettings& settings = services.ads().settings();
    std::string error;
    if (!options.ads_file.empty()) {
        std::ifstream in(options.ads_file, std::ios::binary);
        if (!in) {
            err << "error: " << options.ads_file << ": cannot open the ad settings file\n";
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        if (!ads::parse_ad_settings_text(text.str(), settings, error)) {
            err << "error: " << options.ads_file << ": " << error << "\n";
            return false;
        }
    }
    // Each was checked when the command line was read.
    for (const std::string& setting : options.ads)
        if (!ads::parse_ad_setting(setting, settings, error)) {
            err << "error: --ads \"" << setting << "\": " << error << "\n";
            return false;
        }
    // Has to follow both sources, because either may have changed `online`.
    services.set_online(settings.online);
    return true;
}

// Copies the chosen entry to `out`, so the result does not depend on the build list staying
// unchanged.
bool first_scene(const Options& options, const SceneManager& scenes, SceneEntry& out, std::ostream& err) {
    if (!options.scene_file.empty()) {
        // A scene file stands outside the build list, hence the index -1; its name is the file
        // name without extension, "Test" for "scenes/Test.json". Whether the file exists shows
        // when the scene is loaded.
        out = SceneEntry{-1, fs::path(options.scene_file).stem().string(), options.scene_file};
        return true;
    }
    const std::string& wanted = options.scene;
    const SceneEntry* e = nullptr;
    if (!wanted.empty()) {
        e = scenes.entry(wanted);
        // The name was tried first, so a scene called "3" wins over the scene with index 3. Digits
        // only and fewer than nine of them keep std::stoi from throwing: the largest text that
        // gets through, 99999999, fits in an int.
        if (!e && wanted.find_first_not_of("0123456789") == std::string::npos && wanted.size() < 9)
            e = scenes.entry(std::stoi(wanted));
    }
    if (!e && wanted.empty()) {
        if (scenes.build_list().empty()) {
            err << "error: the build list has no scenes\n";
            return false;
        }
        e = &scenes.build_list().front();
    }
    if (!e) {
        err << "error: no scene \"" << wanted << "\" in the build list";
        const char* between = ", which has: ";
        for (const SceneEntry& listed : scenes.build_list()) {
            err << between << listed.build_index << " \"" << listed.name << "\"";
            between = ", ";
        }
        err << (scenes.build_list().empty() ? ", which is empty\n" : "\n");
        return false;
    }
    out = *e;
    return true;
}

// Only puts the path together and creates nothing. A variable that is set but empty counts as not
// set. With no XDG_CACHE_HOME and HOME as /home/user, the part "nav" gives
// /home/user/.cache/morvane/nav.
std::string cache_folder(std::string_view part) {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return (fs::path(xdg) / "morvane" / part).string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".cache" / "morvane" / part).string();
    return {};
}

std::string nav_cache_folder() {
    return cache_folder("nav");
}

std::string data_folder(const Options& options) {
    return options.data_dir.empty() ? std::string(MORVANE_DATA_DIR) : options.data_dir;
}

bool load_scene_data(const Options& options, Engine& engine, data::SceneLibrary& library, std::ostream& err) {
    const fs::path data = data_folder(options);
    const fs::path scenes_dir = data / "scenes";
    library.set_display_root(data.string());
    // A failure in the templates does not skip the build list, so one run shows the messages of
    // both.
    bool data_ok = true;
    for (const std::string& e : library.load_templates((scenes_dir / "templates").string())) {
        err << e << "\n";
        data_ok = false;
    }
    for (const std::string& e :
         data::load_build_list(engine.scenes(), (scenes_dir / "build.json").string(), data.string())) {
        err << e << "\n";
        data_ok = false;
    }
    if (data_ok) {
        // The engine is given a plain pointer and does not own the library, so the caller must
        // keep the library for as long as the engine builds scenes.
        engine.set_scene_builder(&library);
        return true;
    }
    // The messages name files inside the data folder: say which folder that is when it was chosen.
    if (options.data_dir.empty())
        err << "error: the game's scene data has errors (morvane --check-scenes lists them all)\n";
    else
        err << "error: the scene data in --data \"" << options.data_dir
            << "\" has errors (morvane --check-scenes --data '" << options.data_dir << "' lists them all)\n";
    return false;
}

// Members are destroyed in reverse order, so the order here matters: the services, which are built
// on the engine, go before it, and the store, which the engine is handed as a raw pointer, goes
// last.
struct HeadlessSession::Parts {
    std::unique_ptr<ProgressStore> store;
    Engine engine;
    data::SceneLibrary library;
    std::unique_ptr<ServiceSet> services;
};

HeadlessSession::HeadlessSession() : parts_(std::make_unique<Parts>()) {}
// Defined here because the header only declares Parts, and unique_ptr needs the complete type to
// delete it.
HeadlessSession::~HeadlessSession() = default;

Engine& HeadlessSession::engine() {
    return parts_->engine;
}

ServiceSet& HeadlessSession::services() {
    return *parts_->services;
}

std::unique_ptr<HeadlessSession> HeadlessSession::open(const Options& options, std::ostream& err) {
    // The constructor is private, so make_unique cannot call it. From here on the session owns
    // what has been built, and a return of null frees it.
    std::unique_ptr<HeadlessSession> session(new HeadlessSession);
    Parts& p = *session->parts_;
    // Headless runs keep nothing unless asked to: a store file only with --store.
    if (!options.store_path.empty()) {
        StoreOpenResult opened = open_sqlite_store(options.store_path);
        if (!opened.store) {
            err << "error: " << opened.error << "\n";
            return nullptr;
        }
        p.store = std::move(opened.store);
    } else {
        p.store = std::make_unique<MemoryStore>();
    }

    // Seeded before anything is loaded, so random numbers drawn while the first scene loads
    // already follow --seed.
    random::seed(options.seed);
    if (!load_scene_data(options, p.engine, p.library, err)) return nullptr;
    p.engine.set_store(p.store.get());
    p.services = std::make_unique<ServiceSet>(p.engine, nav_cache_folder(), data_folder(options));
    // Comes before the first scene loads, so its objects start with the chosen ad and network
    // behaviour.
    if (!configure_ads(options, *p.services, err)) return nullptr;

    SceneEntry first;
    if (!first_scene(options, p.engine.scenes(), first, err)) return nullptr;
    if (!p.engine.load_scene_now(first)) {
        for (const std::string& e : p.library.last_errors())
            err << e << "\n";
        err << "error: scene \"" << first.name << "\" did not load\n";
        return nullptr;
    }
    return session;
}

int run_headless(const Options& options, std::ostream& out, std::ostream& err) {
    const std::unique_ptr<HeadlessSession> session = HeadlessSession::open(options, err);
    if (!session) return 1;
    Engine& engine = session->engine();

    // A dump reports what the store holds at that moment; a watcher (the kill test) acts on it before the
    // run ends, so it must leave at once rather than when a pipe's buffer happens to fill.
    out << std::unitbuf;
    RunnerOptions runner_options;
    // The parser keeps fps at 1 or more, so this cannot divide by zero; the default of 60 gives
    // steps of about 0.0167 seconds.
    runner_options.frame_time = 1.0f / static_cast<float>(options.fps);
    runner_options.out = &out;
    runner_options.err = &err;
    runner_options.set_online = [&session](bool online) { session->services().set_online(online); };
    ScenarioRunner runner(engine, runner_options);
    // A scenario decides its own length, so `seconds` and the closing dump below apply only
    // without one.
    if (!options.script.empty()) return headless::exit_code(runner.run_file(options.script));

    if (std::string e = runner.wait(options.seconds); !e.empty()) {
        err << "error: " << e << "\n";
        return 1;
    }
    runner.dump();
    return 0;
}

namespace {

// Every animation clip under assets/anim and every sound recipe under assets/sounds, read as the game
// would read them; one message per bad file.
void check_assets(const fs::path& data, std::vector<std::string>& errors) {
    // The loaders name the file at the start of their message; show it relative to the data folder.
    const auto shown = [&](const fs::path& p, const std::string& error) {
        // For the data folder "/d", the message "/d/assets/anim/a.json: bad" becomes
        // "assets/anim/a.json: bad". A message that does not begin with the full path gets the
        // relative path put in front.
        const std::string full = p.string();
        const std::string rel = fs::relative(p, data).string();
        return error.rfind(full, 0) == 0 ? rel + error.substr(full.size()) : rel + ": " + error;
    };
    std::error_code ec;
    const fs::path anim = data / "assets" / "anim";
    if (fs::is_directory(anim, ec)) {
        std::vector<fs::path> files;
        for (const auto& f : fs::recursive_directory_iterator(anim, ec))
            if (f.is_regular_file() && f.path().extension() == ".json") files.push_back(f.path());
        // Directory iteration has no fixed order; sorting gives the same list of messages on each
        // run.
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            AnimationClip clip;
            std::string error;
            if (!load_animation_clip(f.string(), f.stem().string(), clip, error))
                errors.push_back(shown(f, error));
        }
    }
    const fs::path sounds = data / "assets" / "sounds";
    // A folder that is not there is passed over without an error. Unlike the clips above, recipes
    // are looked for in this folder alone and not in its subfolders.
    if (fs::is_directory(sounds, ec)) {
        std::vector<fs::path> files;
        for (const auto& f : fs::directory_iterator(sounds, ec))
            if (f.is_regular_file() && f.path().extension() == ".json") files.push_back(f.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& f : files) {
            AudioClip clip;
            std::string error;
            if (!synthesise_file(f.string(), f.stem().string(), clip, error))
                errors.push_back(shown(f, error));
        }
    }
}

}  // namespace

int check_scenes(const Options& options, std::ostream& out, std::ostream& err) {
    const fs::path data = data_folder(options);
    const fs::path scenes_dir = data / "scenes";
    // The check made below refers to this library, so it must stay alive until check_all returns.
    ClipLibrary clips((data / "assets" / "anim").string());
    std::vector<std::string> errors =
        data::check_all((scenes_dir / "build.json").string(), (scenes_dir / "templates").string(),
                        data.string(), {clip_track_check(clips, "assets/anim")});
    // Adds to the same list, so faults in scenes and in asset files share one count and one exit
    // code.
    check_assets(data, errors);
    for (const std::string& e : errors)
        err << e << "\n";
    if (!errors.empty()) {
        err << errors.size() << (errors.size() == 1 ? " error" : " errors") << " in the scene data";
        if (!options.data_dir.empty()) err << " of --data \"" << options.data_dir << "\"";
        err << "\n";
        return 1;
    }
    out << "scene data is valid: " << (scenes_dir / "build.json").string()
        << ", its scenes, every template, animation clip and sound recipe\n";
    return 0;
}

}  // namespace engine::runtime
