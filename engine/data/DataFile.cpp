// Naming, reading and quoting for the game's data files.
#include "engine/data/DataFile.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/data/JsonReader.h"

namespace engine::data {

using Json = nlohmann::json;

// Finds the name a data file goes by in messages, reads it into JSON and supplies the value checks
// and wording its readers share. read_json_file takes the name made here as `shown`, so its
// messages start like the reader's own. A path outside the root would come out as "../x.json", and
// is given back as it was written instead.
std::string shown_path(const std::string& root, const std::string& path) {
    if (root.empty()) return path;
    std::error_code ec;
    const auto rel = std::filesystem::relative(path, root, ec);
    if (ec || rel.empty() || rel == ".." || rel.native().rfind("../", 0) == 0) return path;
    return rel.string();
}

bool read_json_file(const std::string& path, const std::string& shown, Json& out,
                    std::vector<std::string>& errors) {
    std::string text;
    if (!read_text_file(path, text)) {
        std::error_code ec;
        errors.push_back(shown + ": cannot open the file" +
                         (std::filesystem::exists(path, ec) ? "" : " (it does not exist)"));
        return false;
    }
    // Caught before parsing, so a file of blanks gets a plainer message than a syntax error at its
    // end.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        errors.push_back(shown + ": the file is empty (expected a JSON object)");
        return false;
    }
    JsonProblem problem;
    if (!parse_json(text, out, problem)) {
        const std::string where = shown + ":" + line_column(text, problem.at) + ": ";
        errors.push_back(problem.path.empty() ? where + "malformed JSON: " + problem.what
                                              : where + problem.path + ": " + problem.what);
        return false;
    }
    return true;
}

std::string json_kind(const Json& j) {
    if (!j.is_string()) return describe_json(j);
    std::string s = j.get<std::string>();
    // 37 bytes and three dots make 40, the longest text quoted.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return "a string (\"" + s + "\")";
}

bool integer_in(const Json& j, long long lo, long long hi, int& out) {
    if (!j.is_number_integer()) return false;
    long long v;
    if (j.is_number_unsigned()) {
        const auto u = j.get<unsigned long long>();
        // Compared as unsigned before the cast: 18446744073709551615 would turn into -1 and pass a
        // range that includes it. `hi` must be 0 or more for this.
        if (u > static_cast<unsigned long long>(hi)) return false;
        v = static_cast<long long>(u);
    } else {
        v = j.get<long long>();
    }
    if (v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace engine::data
