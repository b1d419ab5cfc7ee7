// Value descriptions, file reading and the first-error-wins reader shared by the clip and recipe loaders.
#include "engine/data/JsonReader.h"

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine::data {

using Json = nlohmann::json;

std::string describe_json(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case Json::value_t::string:
            return "\"" + j.get<std::string>() + "\"";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return j.dump();
        case Json::value_t::array:
            return "an array of " + std::to_string(j.size());
        case Json::value_t::object:
            return "an object";
        default:
            return "an unsupported value";
    }
}

std::string number_text(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

bool read_text_file(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

bool JsonReader::fail(const std::string& path, const std::string& what) {
    if (error_.empty()) error_ = std::string(source_) + ": " + (path.empty() ? "" : path + ": ") + what;
    return false;
}

bool JsonReader::parse(std::string_view text, Json& out) {
    try {
        out = Json::parse(text);
    } catch (const Json::parse_error& e) {
        return fail("", std::string("not valid JSON: ") + e.what());
    }
    return true;
}

bool JsonReader::known_keys(const Json& j, const std::string& path, std::initializer_list<const char*> keys) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (const char* k : keys)
            ok = ok || it.key() == k;
        if (!ok) {
            std::string list;
            for (const char* k : keys)
                list += (list.empty() ? "" : ", ") + std::string(k);
            return fail(path, "unknown key \"" + it.key() + "\" (expected " + list + ")");
        }
    }
    return true;
}

bool JsonReader::number(const Json& j, const std::string& path, float& out) {
    if (!j.is_number()) return fail(path, "expected a number, got " + describe_json(j));
    out = j.get<float>();
    return true;
}

bool JsonReader::number_in(const Json& j, const std::string& path, float min, float max, float& out) {
    if (!j.is_number()) return fail(path, "expected a number, got " + describe_json(j));
    const double v = j.get<double>();
    if (!(v >= min && v <= max))
        return fail(path,
                    "expected " + number_text(min) + " to " + number_text(max) + ", got " + describe_json(j));
    out = static_cast<float>(v);
    return true;
}

bool JsonReader::vec3(const Json& j, const std::string& path, Vec3& out) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        return fail(path, "expected an array of 3 numbers, got " + describe_json(j));
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

}  // namespace engine::data
