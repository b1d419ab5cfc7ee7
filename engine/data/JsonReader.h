// Shared pieces of the small JSON file readers (animation clips, sound recipes): how a value is named in an
// error, and a reader base that keeps the first problem as "SOURCE: PATH: what".
#pragma once

#include <initializer_list>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine::data {

// A value as an error quotes it: null, true, "text", 1.5, an array of 3, an object.
std::string describe_json(const nlohmann::json& j);

// A number as an error quotes it (printf's %g: 2, 0.25, 1e+06).
std::string number_text(float v);

// Reads a whole file into `out`; false when it cannot be opened (the caller words the error).
bool read_text_file(const std::string& file, std::string& out);

// Where and why JSON text could not be read.
struct JsonProblem {
    size_t at = 0;     // byte offset
    std::string what;  // what is wrong there
    std::string path;  // the JSON path of a number no double can hold; empty for a syntax error
};

// Parses JSON text without throwing. False, with the problem, when it is malformed or holds a number no
// double can hold (1e999, a 400-digit integer).
bool parse_json(std::string_view text, nlohmann::json& out, JsonProblem& problem);
// "LINE:COLUMN" (both from 1) of the byte offset `at` in `text`.
std::string line_column(std::string_view text, size_t at);
// A JSON number that a float holds: not 1e300, which would become infinity.
bool fits_float(const nlohmann::json& j);

// Stops at the first problem: these files are small and one clear line is what their author needs.
// Every read returns false after recording its problem, so callers can `return read(...)` up the chain.
class JsonReader {
  public:
    explicit JsonReader(std::string_view source) : source_(source) {}
    const std::string& error() const { return error_; }

    // Records "SOURCE: PATH: what" (or "SOURCE: what" for an empty path) unless a problem is already kept.
    bool fail(const std::string& path, const std::string& what);

    // Parses `text`; malformed text becomes "SOURCE: not valid JSON at line L, column C: ...", and a number
    // no double can hold "SOURCE: PATH: number overflow parsing '1e999' (line L, column C)".
    bool parse(std::string_view text, nlohmann::json& out);

    // Every key of the object `j` is one of `keys`; otherwise names the first stranger and the allowed list.
    bool known_keys(const nlohmann::json& j, const std::string& path,
                    std::initializer_list<const char*> keys);

    // A number a float holds (see fits_float).
    bool number(const nlohmann::json& j, const std::string& path, float& out);
    // A number within [min, max] (compared before narrowing to float).
    bool number_in(const nlohmann::json& j, const std::string& path, float min, float max, float& out);
    bool vec3(const nlohmann::json& j, const std::string& path, Vec3& out);

  private:
    std::string_view source_;
    std::string error_;
};

}  // namespace engine::data
