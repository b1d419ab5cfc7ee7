// The fuzz targets: scene files, template files, the build list, scenarios, animation clips, sound recipes
// and store files, each read as the game reads it, with the promises each reader makes checked afterwards.
#include "fuzz/FuzzTargets.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/audio/SoundSynth.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/data/BuildList.h"
#include "engine/data/SceneData.h"
#include "engine/headless/ScenarioRunner.h"
#include "engine/store/ProgressStore.h"
#include "game/GameTypes.h"

namespace fuzz {

namespace {

namespace fs = std::filesystem;
using engine::Engine;
using engine::FieldKind;
using engine::FieldValue;
using engine::SceneEntry;
using engine::SceneObject;

// Runs one input through one of seven readers and turns the first broken promise it finds into a
// sentence; an empty string means every check held. The targets that need a file write the input
// into one scratch folder under a fixed name, so each input overwrites the last and two targets
// must not run at once in one process. Scene and template inputs meet in build_after_baseline,
// which compares the scene check, the build and the engine's state. The shipped templates are
// loaded once and shared, while engines and stores are made anew for each input.
const fs::path k_data = MORVANE_DATA_DIR;

// A folder of this process's own for the files the readers open, removed when the process ends normally
// (a crash leaves it, with the input that caused it).
class Scratch {
  public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "morvane-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's own writable
        // buffer, and pattern holds the real folder name afterwards. No target that opens a file
        // can work without the folder, hence the abort.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
    }
    ~Scratch() {
        // The error_code overload keeps remove_all from reporting a failed removal by an
        // exception, which would end the process if it left a destructor.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

  private:
    fs::path dir_;
};

const fs::path& scratch() {
    // Made on first use and destroyed at normal exit; every caller in the process gets the same
    // folder.
    static Scratch s;
    return s.dir();
}

bool write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open puts the stream in a failed state that write does not clear, so this one test
    // covers both steps.
    return static_cast<bool>(out);
}

std::optional<std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    // The empty braces are the end-of-stream iterator, so the whole file is copied, zero bytes
    // included. A file that cannot be opened gives nullopt instead, which equals no string, so
    // store_target counts a vanished file as a changed one.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every error of a reader names the file it is about at its start.
std::string unnamed_error(const std::vector<std::string>& errors, const std::string& file) {
    // rfind with position 0 can match only at the start, which makes it a prefix test:
    // "fuzzed.json: bad" passes and "in fuzzed.json: bad" is reported. An empty error list passes.
    for (const std::string& e : errors)
        if (e.rfind(file + ":", 0) != 0) return "an error does not start with the file's name: " + e;
    return {};
}

bool finite(float v) {
    return std::isfinite(v);
}
bool finite(engine::Vec2 v) {
    return finite(v.x) && finite(v.y);
}
bool finite(engine::Vec3 v) {
    return finite(v.x) && finite(v.y) && finite(v.z);
}
bool finite(engine::Quat q) {
    return finite(q.x) && finite(q.y) && finite(q.z) && finite(q.w);
}
bool finite(engine::Color c) {
    return finite(c.r) && finite(c.g) && finite(c.b) && finite(c.a);
}

// A number read from data that is not finite (1e300 in a float field is infinity).
bool finite_value(const FieldValue& v) {
    // get_if is null unless the variant holds exactly that type, so at most one branch applies. A
    // kind not tested here counts as finite.
    if (auto* f = std::get_if<float>(&v)) return finite(*f);
    if (auto* v2 = std::get_if<engine::Vec2>(&v)) return finite(*v2);
    if (auto* v3 = std::get_if<engine::Vec3>(&v)) return finite(*v3);
    if (auto* q = std::get_if<engine::Quat>(&v)) return finite(*q);
    if (auto* c = std::get_if<engine::Color>(&v)) return finite(*c);
    if (auto* fl = std::get_if<std::vector<float>>(&v)) {
        for (float f : *fl)
            if (!finite(f)) return false;
    }
    if (auto* vl = std::get_if<std::vector<engine::Vec3>>(&v)) {
        for (engine::Vec3 p : *vl)
            if (!finite(p)) return false;
    }
    return true;
}

// What the built objects hold that is not a finite number: their transforms and every registered field.
std::string non_finite(const Engine& engine) {
    for (const SceneObject* o : engine.objects()) {
        const auto& t = o->transform();
        if (!finite(t.local_position()) || !finite(t.local_rotation()) || !finite(t.local_scale()))
            return "object \"" + o->name() + "\" was built with a transform that is not finite";
        // Fields registered without a getter cannot be read and are skipped. The first bad value
        // ends the search, so a report names one field even when several are wrong.
        for (const auto& c : o->components())
            for (const engine::FieldInfo& f : c->type().fields)
                if (f.get && !finite_value(f.get(*c)))
                    return "object \"" + o->name() + "\": " + c->type().name + "." + f.name +
                           " was built with a value that is not finite";
    }
    return {};
}

// The objects a scene holds, by name, in creation order: what a failed load must leave as it found.
std::vector<std::string> object_names(const Engine& engine) {
    std::vector<std::string> names;
    for (const SceneObject* o : engine.objects())
        names.push_back(o->name());
    return names;
}

// The shipped templates, loaded once: scenes use them.
engine::data::SceneLibrary& shipped_library() {
    // Held by pointer and never deleted, so no destructor of the library runs at exit alongside
    // those of other statics.
    static engine::data::SceneLibrary* library = [] {
        auto* lib = new engine::data::SceneLibrary;
        // Errors are expected to start with "fuzzed.json:" and not with a full path, so the
        // display root has to be the folder that file is written to.
        lib->set_display_root(scratch().string());
        lib->load_templates((k_data / "scenes" / "templates").string());
        return lib;
    }();
    return *library;
}

// A scene to stand in the engine before the fuzzed one is built, so a failed build can be seen to leave
// the engine as it was.
bool load_baseline(Engine& engine, engine::data::SceneLibrary& library) {
    // The initialiser of a static runs once, so the baseline file is written for the first input
    // and only read after that.
    static const fs::path file = [] {
        const fs::path f = scratch() / "baseline.json";
        write_file(f, R"({"objects": [{"id": "root", "name": "Baseline", "children": [{"name": "Leaf"}]}]})");
        return f;
    }();
    // build_after_baseline compares the active scene's name with "Baseline", so the name in this
    // entry and the one there must change together.
    return library.build_scene(engine, SceneEntry{90, "Baseline", file.string()});
}

// Builds the file at `file` as a scene after the baseline: success and the scene check agree, a refused
// file leaves the baseline whole, and a built one holds only finite numbers.
std::string build_after_baseline(engine::data::SceneLibrary& library, const fs::path& file,
                                 const std::string& shown) {
    // A new engine and an in-memory store for each call keep one input's objects and progress from
    // reaching the next; only the library is carried over.
    Engine engine;
    engine::MemoryStore store;
    engine.set_store(&store);
    engine.set_scene_builder(&library);
    if (!load_baseline(engine, library)) return "the baseline scene did not load";
    // The names are taken after the baseline is built and before the fuzzed file is touched, so
    // any later difference comes from that file.
    const std::vector<std::string> before = object_names(engine);
    const std::vector<std::string> errors = library.check_scene(file.string());
    if (std::string e = unnamed_error(errors, shown); !e.empty()) return e;
    const bool built = library.build_scene(engine, SceneEntry{91, "Fuzzed", file.string()});
    // The two verdicts must match: no errors and no build is "refused a checked scene", while
    // errors and a build is "built a scene the check refused".
    if (built != errors.empty()) return built ? "built a scene the check refused" : "refused a checked scene";
    if (!built) {
        if (engine.scenes().active_name() != "Baseline") return "a refused scene replaced the active one";
        // Comparing the vectors catches an added, a missing and a reordered object alike.
        if (object_names(engine) != before) return "a refused scene left objects behind or took some away";
        return {};
    }
    return non_finite(engine);
}

std::string scene_target(std::string_view input) {
    const fs::path file = scratch() / "fuzzed.json";
    if (!write_file(file, input)) return "cannot write the scratch file";
    return build_after_baseline(shipped_library(), file, "fuzzed.json");
}

// A template file among the shipped ones: loaded with them, instantiated when valid, and used by a scene.
std::string template_target(std::string_view input) {
    static const fs::path folder = [] {
        // Links to the shipped templates are made once, and only Fuzzed.json beside them is
        // rewritten for each input. create_symlink throws when the name exists, so this must not
        // run twice on the same folder.
        const fs::path f = scratch() / "templates";
        fs::create_directories(f);
        for (const auto& entry : fs::directory_iterator(k_data / "scenes" / "templates"))
            if (entry.path().extension() == ".json")
                fs::create_symlink(entry.path(), f / entry.path().filename());
        return f;
    }();
    const fs::path file = folder / "Fuzzed.json";
    if (!write_file(file, input)) return "cannot write the scratch file";
    // Unlike the scene target this needs a new library each time, because the content of the
    // Fuzzed template changes with the input.
    engine::data::SceneLibrary library;
    library.set_display_root(scratch().string());
    const std::vector<std::string> errors = library.load_templates(folder.string());
    for (const std::string& e : errors)
        if (e.rfind("templates/", 0) != 0) return "an error does not start with the template's file: " + e;
    const engine::TemplateRef tmpl = library.find_template("Fuzzed");
    // An input that gives no template ends here, after the names in its errors were checked.
    if (!tmpl.data) return {};
    {
        // The scope ends this engine before build_after_baseline makes its own.
        Engine engine;
        engine::MemoryStore store;
        engine.set_store(&store);
        engine.set_scene_builder(&library);
        if (!engine.instantiate(tmpl, {1, 0, 2})) return "a valid template made nothing";
        if (std::string e = non_finite(engine); !e.empty()) return e;
    }
    const fs::path scene = scratch() / "uses_fuzzed.json";
    write_file(scene, R"({"objects": [{"template": "Fuzzed", "id": "use"}]})");
    return build_after_baseline(library, scene, "uses_fuzzed.json");
}

std::string build_list_target(std::string_view input) {
    const fs::path file = scratch() / "build.json";
    if (!write_file(file, input)) return "cannot write the scratch file";
    // The list goes in with one known entry, so a refused file that cleared, replaced or extended
    // it can be noticed.
    const std::vector<SceneEntry> sentinel = {{7, "Sentinel", "sentinel.json"}};
    std::vector<SceneEntry> entries = sentinel;
    const std::vector<std::string> errors =
        engine::data::read_build_list(file.string(), entries, scratch().string());
    if (std::string e = unnamed_error(errors, "build.json"); !e.empty()) return e;
    if (!errors.empty()) {
        if (entries.size() != 1 || entries[0].name != "Sentinel")
            return "a refused build list changed the list";
        return {};
    }
    // Each entry is compared with those before it, so three entries take three comparisons: 1 with
    // 0, 2 with 0 and 2 with 1. An accepted empty list passes.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name.empty() || entries[i].build_index < 0) return "an entry without a name or index";
        for (size_t k = 0; k < i; ++k)
            if (entries[k].name == entries[i].name || entries[k].build_index == entries[i].build_index)
                return "two entries share a name or build index";
    }
    return {};
}

std::string scenario_target(std::string_view input) {
    const engine::headless::ParseResult parsed = engine::headless::parse_scenario(input, "fuzzed.scn");
    for (const std::string& e : parsed.errors)
        if (e.rfind("fuzzed.scn:", 0) != 0) return "an error does not name the file and line: " + e;
    if (!parsed.ok()) return {};
    int previous = 0;
    for (const engine::headless::Command& c : parsed.scenario.commands) {
        if (c.line <= previous) return "commands are not in line order";
        previous = c.line;
        for (const engine::headless::Arg& a : c.args)
            if (a.is_number() && !std::isfinite(a.number)) return "a number argument that is not finite";
    }
    return {};
}

std::string clip_target(std::string_view input) {
    engine::AnimationClip clip;
    std::string error;
    if (!engine::parse_animation_clip(input, "fuzzed.json", "Fuzzed", clip, error)) {
        if (error.rfind("fuzzed.json:", 0) != 0) return "an error does not name the file: " + error;
        return {};
    }
    if (!finite(clip.length) || clip.length < 0) return "a clip length that is not a finite time";
    for (const engine::AnimationTrack& t : clip.tracks) {
        // Generic because the three key lists hold different value types; finite picks its
        // overload by the value. Starting previous at 0 rejects negative times, and equal times
        // are allowed: 0, 0.5, 0.5 passes and 0.5, 0.4 does not.
        const auto times_ok = [&](const auto& keys) {
            float previous = 0;
            for (const auto& k : keys) {
                if (!finite(k.time) || k.time < previous || k.time > clip.length || !finite(k.value))
                    return false;
                previous = k.time;
            }
            return true;
        };
        if (!times_ok(t.vec3_keys) || !times_ok(t.rotation_keys) || !times_ok(t.float_keys))
            return "a key out of order, outside the clip, or not finite";
        // All three samplers are called whichever keys the track has, so sampling an empty key
        // list has to give a finite value too.
        for (float at : {0.0f, clip.length * 0.5f, clip.length})
            if (!finite(t.sample_vec3(at)) || !finite(t.sample_rotation(at)) || !finite(t.sample_float(at)))
                return "a track samples to a value that is not finite";
    }
    return {};
}

std::string sound_target(std::string_view input) {
    engine::SoundRecipe recipe;
    std::string error;
    if (!engine::parse_sound_recipe(input, "fuzzed.json", recipe, error)) {
        if (error.rfind("fuzzed.json:", 0) != 0) return "an error does not name the file: " + error;
        return {};
    }
    const engine::AudioClip clip = engine::synthesise(recipe, "Fuzzed");
    // Written as a negated range test because both comparisons are false for a NaN, which x < -1
    // || x > 1 would let through.
    for (float s : clip.samples)
        if (!(s >= -1.0f && s <= 1.0f)) return "a sample outside -1..1 or not a number";
    return {};
}

// A store file of any bytes: refused and left as it was, or opened, written and read back, and opened
// again with what was written.
std::string store_target(std::string_view input) {
    const fs::path file = scratch() / "progress.db";
    std::error_code ec;
    // SQLite keeps these side files next to the database. Any left from the previous input would
    // be read together with the new bytes, so they go along with the file itself; missing ones
    // only set ec.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        fs::remove(file.string() + suffix, ec);
    if (!write_file(file, input)) return "cannot write the scratch file";
    {
        // The scope closes the store before the second open below, which therefore has to find the
        // values in the file and not in this object.
        engine::StoreOpenResult opened = engine::open_sqlite_store(file.string());
        if (!opened.store) {
            if (opened.error.empty()) return "a refusal without a reason";
            if (read_file(file) != std::string(input)) return "a refused store file was changed";
            return {};
        }
        engine::ProgressStore& store = *opened.store;
        store.all();
        // Written as 41 first so that the batch below has to replace an existing value as well as
        // add a new one.
        store.write("FuzzCoins", 41);
        const engine::StoreEntry both[] = {{"FuzzCoins", 42}, {"FuzzItem", 3}};
        if (!store.write_all(both)) return "a write to an opened store failed";
        if (store.read("FuzzCoins") != 42 || store.read("FuzzItem") != 3) return "a write did not read back";
    }
    engine::StoreOpenResult again = engine::open_sqlite_store(file.string());
    if (!again.store) return "a store written to is refused when opened again: " + again.error;
    if (again.store->read("FuzzCoins") != 42 || again.store->read("FuzzItem") != 3)
        return "what was written is gone when the store is opened again";
    return {};
}

constexpr Target k_targets[] = {
    {"scene", scene_target},       {"template", template_target}, {"build_list", build_list_target},
    {"scenario", scenario_target}, {"clip", clip_target},         {"sound", sound_target},
    {"store", store_target},
};

}  // namespace

std::span<const Target> targets() {
    // The span refers to a constant array with static storage, so it stays valid for the whole
    // process.
    return k_targets;
}

const Target* find_target(std::string_view name) {
    // Names must match exactly; an unknown one gives null, which the caller has to test.
    for (const Target& t : k_targets)
        if (t.name == name) return &t;
    return nullptr;
}

void initialise() {
    // Scene and template inputs name components by type, so the types must be registered before
    // the first of them is built. Calling this again does not add the game's types twice.
    register_game_types();
    engine::log::set_quiet(true);
}

}  // namespace fuzz
