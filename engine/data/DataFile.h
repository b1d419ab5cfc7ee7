// What every reader of the game's data files (scenes, templates, the build list) shares: how a file is
// named and read as JSON, and how a value is quoted in an error, so all of them word their errors alike.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace engine::data {

// `path` relative to `root` when it lies inside it (and `root` is given), else `path` as it is.
std::string shown_path(const std::string& root, const std::string& path);

// Reads `path` (named `shown` in messages) as JSON. False, with one error added, when the file cannot be
// opened, is empty, or is malformed: "FILE:LINE:COLUMN: malformed JSON: ...", or holds a number no double
// can hold: "FILE:LINE:COLUMN: PATH: number overflow parsing '1e999'".
bool read_json_file(const std::string& path, const std::string& shown, nlohmann::json& out,
                    std::vector<std::string>& errors);

// A value as these errors quote it: null, true, a string ("text"), 1.5, an array of 3, an object.
std::string json_kind(const nlohmann::json& j);

// An integer JSON number within lo..hi (unsigned numbers too, which get<long long>() would wrap).
bool integer_in(const nlohmann::json& j, long long lo, long long hi, int& out);

}  // namespace engine::data
