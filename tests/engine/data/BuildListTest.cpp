// The build list reader against the fixture lists next to this test: every error of the bad lists, and a
// good list read into the scene manager, which a bad one leaves as it was.
#include "engine/data/BuildList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::data {
namespace {

// Both tests build fixture paths from this folder. Passed as the third argument of
// load_build_list, it is also cut from the front of the file names in messages, so expected errors
// start at "build_lists/".
const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/engine/data";

struct BadList {
    const char* file;  // relative to the fixture folder
    // Compared as a whole vector, so the texts, their number and their order must all match.
    std::vector<std::string> errors;
};

TEST(BuildList, BadListsReportEveryErrorWithFileAndPath) {
    // Syntax and number overflow errors carry line and column; the others name the entry. Reading
    // goes on after a faulty entry: in entries.json, scenes[4] gives two errors for one misspelt
    // key (unknown "nmae", missing "name"), and scenes[5] repeats both the index and the name of
    // scenes[0].
    const BadList cases[] = {
        {"build_lists/malformed.json",
         {"build_lists/malformed.json:2:20: malformed JSON: syntax error while parsing object - unexpected "
          "string literal; expected '}'"}},
        {"build_lists/overflow.json",
         {"build_lists/overflow.json:3:13: scenes[1].index: number overflow parsing '1e999'"}},
        {"build_lists/not_object.json",
         {R"(build_lists/not_object.json: expected an object with an array "scenes", got an array of 2)"}},
        {"build_lists/no_scenes.json",
         {R"(build_lists/no_scenes.json: unknown key "scene" (a build list has "scenes"))",
          R"(build_lists/no_scenes.json: missing "scenes" (an array of scene entries))"}},
        {"build_lists/entries.json",
         {R"(build_lists/entries.json: scenes[1]: expected a scene entry {"index", "name", "file"}, got a string ("level.json"))",
          "build_lists/entries.json: scenes[2].index: expected an integer 0 or more, got -1",
          R"(build_lists/entries.json: scenes[3].name: expected a string that is not empty, got a string (""))",
          R"(build_lists/entries.json: scenes[4]: unknown key "nmae" (a scene entry has index, name, file))",
          R"(build_lists/entries.json: scenes[4]: missing "name" (a string))",
          "build_lists/entries.json: scenes[5].index: build index 0 is listed twice (also at scenes[0])",
          R"(build_lists/entries.json: scenes[5].name: scene "Menu" is listed twice (also at scenes[0]))",
          "build_lists/entries.json: scenes[6].index: expected an integer 0 or more, got 4.5",
          "build_lists/entries.json: scenes[6].file: expected a string that is not empty, got 5"}},
        {"build_lists/not_there.json",
         {"build_lists/not_there.json: cannot open the file (it does not exist)"}},
    };
    // One manager serves all the cases, so each bad list is tried against a list already in use.
    SceneManager scenes;
    ASSERT_EQ(load_build_list(scenes, k_dir + "/build.json"), std::vector<std::string>{});
    // A copy, so it keeps the entries as they were before the bad lists are tried.
    const std::vector<SceneEntry> good = scenes.build_list();
    for (const BadList& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(load_build_list(scenes, k_dir + "/" + c.file, k_dir), c.errors);
        // Stops the test on a size mismatch, since the loop below indexes both lists by the same
        // i.
        ASSERT_EQ(scenes.build_list().size(), good.size()) << "a bad list leaves the one in use as it was";
        for (size_t i = 0; i < good.size(); ++i)
            EXPECT_EQ(scenes.build_list()[i].file, good[i].file);
    }
}

TEST(BuildList, EntriesKeepTheirOrderAndFilesResolveBesideTheList) {
    std::vector<SceneEntry> entries;
    ASSERT_EQ(read_build_list(k_dir + "/build.json", entries), std::vector<std::string>{});
    // Must hold before the loop: want has three entries, and an empty result would skip every
    // check.
    ASSERT_EQ(entries.size(), 3u);
    // Reading the list does not open the scene files: gone.json does not exist, yet its entry is
    // read without an error.
    const SceneEntry want[] = {{0, "Good", k_dir + "/good.json"},
                               {1, "Dangling", k_dir + "/bad/dangling.json"},
                               {2, "Gone", k_dir + "/gone.json"}};
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].build_index, want[i].build_index);
        EXPECT_EQ(entries[i].name, want[i].name);
        EXPECT_EQ(entries[i].file, want[i].file);
    }
}

}  // namespace
}  // namespace engine::data
