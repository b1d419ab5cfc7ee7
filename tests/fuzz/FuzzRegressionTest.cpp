// Replays through the fuzz targets every input a fuzzer once crashed on (fuzz/regressions/TARGET/), and the
// shipped files each target starts from, which must all pass its checks too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "fuzz/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;
// A build-time define; the paths below hang from it, so the tests do not depend on the working
// directory.
const fs::path k_root = MORVANE_DATA_DIR;

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sorted, because directory iteration has no fixed order. An empty `extension` takes all regular
// files; otherwise it must include the dot. A missing folder gives an empty list, so a target
// without kept crashes is no error.
std::vector<fs::path> files_in(const fs::path& folder, bool recursive, const std::string& extension) {
    std::vector<fs::path> found;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return found;
    const auto take = [&](const fs::directory_entry& e) {
        if (e.is_regular_file() && (extension.empty() || e.path().extension() == extension))
            found.push_back(e.path());
    };
    if (recursive)
        for (const auto& e : fs::recursive_directory_iterator(folder))
            take(e);
    else
        for (const auto& e : fs::directory_iterator(folder))
            take(e);
    std::sort(found.begin(), found.end());
    return found;
}

class FuzzInputs : public ::testing::Test {
  protected:
    void SetUp() override { fuzz::initialise(); }
    void TearDown() override {
        engine::log::set_quiet(was_quiet_);
        engine::log::clear_history();
    }

    // A target's run returns an empty string when its checks pass, and otherwise text that the
    // failure prints. The ASSERT leaves just this function, so a caller goes on to its next
    // target.
    static void expect_sound(const std::string& target, const std::vector<fs::path>& files) {
        const fuzz::Target* t = fuzz::find_target(target);
        ASSERT_NE(t, nullptr) << target;
        for (const fs::path& f : files)
            EXPECT_EQ(t->run(contents(f)), "") << target << " on " << f.string();
    }

    // Runs as the fixture is constructed, before SetUp, so `initialise` is quiet too; TearDown
    // puts the old setting back.
    bool was_quiet_ = engine::log::set_quiet(true);
};

TEST_F(FuzzInputs, EveryKeptCrashIsHandledSoundly) {
    // Counts files across targets, since a wrong root would give empty lists and let the loop pass
    // without testing anything.
    size_t replayed = 0;
    for (const fuzz::Target& t : fuzz::targets()) {
        const std::vector<fs::path> kept =
            files_in(k_root / "fuzz" / "regressions" / std::string(t.name), false, "");
        expect_sound(std::string(t.name), kept);
        replayed += kept.size();
    }
    EXPECT_GT(replayed, 0u) << "no regression inputs found under fuzz/regressions";
}

TEST_F(FuzzInputs, TheShippedFilesPassEveryCheck) {
    std::vector<fs::path> scenes = files_in(k_root / "scenes", false, ".json");
    // build.json lies among the scenes but is a build list, checked below by its own target.
    std::erase_if(scenes, [](const fs::path& p) { return p.filename() == "build.json"; });
    expect_sound("scene", scenes);
    expect_sound("template", files_in(k_root / "scenes" / "templates", false, ".json"));
    expect_sound("build_list", {k_root / "scenes" / "build.json"});
    expect_sound("scenario", files_in(k_root / "tests" / "scenarios", false, ".scn"));
    expect_sound("clip", files_in(k_root / "assets" / "anim", true, ".json"));
    expect_sound("sound", files_in(k_root / "assets" / "sounds", false, ".json"));
    // An empty file opens as an empty store.
    EXPECT_EQ(fuzz::find_target("store")->run(""), "");
}

}  // namespace
