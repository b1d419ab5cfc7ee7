// Value descriptions, file reading and the first-error-wins reader shared by the clip and recipe loaders.
#include "engine/data/JsonReader.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <type_traits>
#include <vector>

namespace engine::data {

using Json = nlohmann::json;

// Turns JSON text into a document or into one located problem, and supplies the wording for values
// that are refused. parse_json drives QuietDomParser, which builds the document while following
// the path being read, and shortens the library's message with bare; line_column turns the byte
// offset into a place a person can find. JsonReader sits on top: its checks report through fail,
// which keeps the first problem and returns false, so a loader can stop at once and ask error()
// afterwards.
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
    // Binary mode leaves \r\n as it is, so byte offsets in the text are those in the file. A file
    // with nothing in it still returns true, with `out` empty.
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

namespace {

// The DOM builder, keeping where the text went wrong instead of throwing: a number too large for a double
// is reported here too, where a plain parse would throw an exception of another kind than a syntax error.
// It follows the JSON path of the value being read, so such a number is named where it stands.
class QuietDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;

  public:
    // `false` turns off the base's exceptions. The methods below hide the base's rather than
    // override them; sax_parse is a template on the handler's type, so it calls these.
    explicit QuietDomParser(Json& out) : Base(out, false) {}

    bool null() { return value_done(Base::null()); }
    bool boolean(bool v) { return value_done(Base::boolean(v)); }
    bool number_integer(Json::number_integer_t v) { return value_done(Base::number_integer(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return value_done(Base::number_unsigned(v)); }
    bool number_float(Json::number_float_t v, const std::string& s) {
        return value_done(Base::number_float(v, s));
    }
    bool string(std::string& v) { return value_done(Base::string(v)); }
    bool binary(Json::binary_t& v) { return value_done(Base::binary(v)); }
    bool start_object(size_t n) {
        frames_.push_back({false, 0, {}});
        return Base::start_object(n);
    }
    bool key(std::string& k) {
        // Noted before the value is read, so a number refused there is named by this key.
        frames_.back().key = k;
        return Base::key(k);
    }
    bool end_object() {
        // The frame goes first, so that value_done counts the finished object in the array around
        // it.
        frames_.pop_back();
        return value_done(Base::end_object());
    }
    bool start_array(size_t n) {
        frames_.push_back({true, 0, {}});
        return Base::start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return value_done(Base::end_array());
    }

    template <class Exception>
    bool parse_error(size_t position, const std::string& token, const Exception& e) {
        // A number too large is read whole before it is refused: point at its start, and name its path.
        const bool overflow = std::is_same_v<Exception, Json::out_of_range>;
        // `position` counts the bytes read, so it is the 1-based place of the last one. In `[1,
        // 1e999]` the number ends at 9 and is 5 long: 9 - 5 + 1 = 5, its first character.
        at = overflow && token.size() < position ? position - token.size() + 1 : position;
        what = e.what();
        if (overflow) path = current_path();
        return false;
    }

    size_t at = 0;
    std::string what;
    std::string path;  // set for a number too large

  private:
    struct Frame {
        bool array;
        size_t index;     // arrays: the element being read
        std::string key;  // objects: the member being read
    };

    // In `[7, {"a": 1e999}]` the 7 moves the index to 1; the object then adds its own frame with
    // key a, and the refused number's path reads [1].a.
    bool value_done(bool ok) {
        if (!frames_.empty() && frames_.back().array) ++frames_.back().index;
        return ok;
    }
    std::string current_path() const {
        std::string p;
        for (const Frame& f : frames_)
            p += f.array ? "[" + std::to_string(f.index) + "]" : (p.empty() ? "" : ".") + f.key;
        return p;
    }

    std::vector<Frame> frames_;
};

// The exception's text without its "[json.exception.NAME.ID] " tag and "parse error at line L, column C: "
// lead: the callers say where in their own words.
std::string bare(std::string what) {
    if (what.rfind("[json.exception.", 0) == 0)
        if (const size_t close = what.find("] "); close != std::string::npos) what.erase(0, close + 2);
    if (what.rfind("parse error", 0) == 0)
        if (const size_t colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
    // A 400-digit number is quoted whole; its start is enough to find it.
    if (what.size() > 120) what = what.substr(0, 117) + "...";
    return what;
}

}  // namespace

bool parse_json(std::string_view text, Json& out, JsonProblem& problem) {
    // Built aside, so `out` keeps its value when the text is refused halfway.
    Json parsed;
    QuietDomParser sax(parsed);
    if (!Json::sax_parse(text, &sax) || !sax.what.empty()) {
        // From a 1-based place to an offset. Text that ends too early is reported just past its
        // last byte, and the min keeps the offset from going further.
        problem.at = sax.at == 0 ? 0 : std::min(sax.at - 1, text.size());
        problem.what = sax.what.empty() ? "malformed" : bare(sax.what);
        problem.path = sax.path;
        return false;
    }
    out = std::move(parsed);
    return true;
}

std::string line_column(std::string_view text, size_t at) {
    size_t line = 1, column = 1;
    // Stops at the end of the text, so an offset past it gives the place after the last character.
    // Columns count bytes: a character of two UTF-8 bytes moves on by two.
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

bool fits_float(const Json& j) {
    if (!j.is_number()) return false;
    return std::fabs(j.get<double>()) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool JsonReader::fail(const std::string& path, const std::string& what) {
    if (error_.empty()) error_ = std::string(source_) + ": " + (path.empty() ? "" : path + ": ") + what;
    return false;
}

bool JsonReader::parse(std::string_view text, Json& out) {
    JsonProblem problem;
    if (parse_json(text, out, problem)) return true;
    const std::string where = line_column(text, problem.at);
    const size_t colon = where.find(':');
    const std::string line = where.substr(0, colon), column = where.substr(colon + 1);
    if (!problem.path.empty())
        return fail(problem.path, problem.what + " (line " + line + ", column " + column + ")");
    return fail("", "not valid JSON at line " + line + ", column " + column + ": " + problem.what);
}

// `j` must be an object: the iterator's key() works only for those.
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
    if (!fits_float(j))
        return fail(path, "expected a number a float holds (within 3.4e38), got " + describe_json(j));
    out = j.get<float>();
    return true;
}

bool JsonReader::number_in(const Json& j, const std::string& path, float min, float max, float& out) {
    if (!j.is_number()) return fail(path, "expected a number, got " + describe_json(j));
    // Kept as a double for the comparison, since narrowing first could round a value just above
    // max onto it.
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
    // Read into a local array, so a bad third number leaves `out` whole.
    float v[3];
    for (size_t i = 0; i < 3; ++i)
        if (!number(j[i], path + "[" + std::to_string(i) + "]", v[i])) return false;
    out = {v[0], v[1], v[2]};
    return true;
}

}  // namespace engine::data
