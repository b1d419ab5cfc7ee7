// The build list (scenes/build.json): the scenes the game can load, by build index and by name.
//   {"scenes": [{"index": 0, "name": "Menu", "file": "menu.json"}, ...]}
// Files are relative to the build list's folder. Errors read like the scene files': the file, the JSON path
// and what was expected, or the line and column where the JSON is malformed.
#pragma once

#include <string>
#include <vector>

#include "engine/core/SceneManager.h"

namespace engine::data {

// Reads the build list at `path` into `out`. Returns every error found, empty when it is valid; `out` is
// left as it was unless it is. The file is named relative to `display_root` when it lies inside it.
std::vector<std::string> read_build_list(const std::string& path, std::vector<SceneEntry>& out,
                                         const std::string& display_root = {});

// read_build_list into the scene manager's list (left as it was when the file has errors).
std::vector<std::string> load_build_list(SceneManager& scenes, const std::string& path,
                                         const std::string& display_root = {});

}  // namespace engine::data
