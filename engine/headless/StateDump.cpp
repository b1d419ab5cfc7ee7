// Field values and engine state to JSON for `dump`. Key order is fixed (insertion order, class-wide fields
// sorted) and every float goes through dump_number(), so two runs that agree print identical text.
#include "engine/headless/StateDump.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/store/ProgressStore.h"

namespace engine::headless {

using Json = nlohmann::ordered_json;

// Turns field values and engine state into JSON. state_json builds a whole dump: it sends each
// registered value through field_json, whose visitor picks the JSON form by the type the value
// holds, and object_json does the same for the components of one object. Floating-point values
// pass through dump_number on the way, while integers, bools and strings go out as they are.
// format_number starts from the same rounding, so a number quoted in a message agrees with the
// dump.
double dump_number(double v) {
    if (!std::isfinite(v)) return v;  // printed as null by the JSON writer
    char text[32];
    // Printing and re-reading is the simplest exact way to round to significant digits.
    auto [end, ec] = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::general, 6);
    // Six digits in general form need at most 13 characters ("-1.23457e-308"), so this is a
    // fallback that hands the value back unrounded.
    if (ec != std::errc()) return v;
    *end = '\0';
    // 1234567 is printed as "1.23457e+06" and read back as 1234570.
    double rounded = 0;
    std::from_chars(text, end, rounded);
    // Negative zero compares equal to 0, so it takes the first branch and loses its sign.
    return rounded == 0 ? 0.0 : rounded;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double. A
// float 0.1 widens to 0.10000000149, is rounded to 0.1 and prints as "0.1".
std::string format_number(double v) {
    const double r = dump_number(v);
    if (!std::isfinite(r)) return std::isnan(r) ? "nan" : (r > 0 ? "inf" : "-inf");
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, r);
    return ec == std::errc() ? std::string(text, end) : std::string("?");
}

namespace {

Json number(double v) {
    return Json(dump_number(v));
}
Json vec(Vec2 v) {
    return Json::array({number(v.x), number(v.y)});
}
Json vec(Vec3 v) {
    return Json::array({number(v.x), number(v.y), number(v.z)});
}

Json object_name(const SceneObject* o) {
    return o ? Json(o->name()) : Json(nullptr);
}

struct ToJson {
    Json operator()(bool v) const { return v; }
    Json operator()(int v) const { return v; }
    Json operator()(float v) const { return number(v); }
    Json operator()(const std::string& v) const { return v; }
    Json operator()(Vec2 v) const { return vec(v); }
    Json operator()(Vec3 v) const { return vec(v); }
    Json operator()(Color c) const {
        return Json::array({number(c.r), number(c.g), number(c.b), number(c.a)});
    }
    Json operator()(Quat q) const { return vec(q.euler_angles()); }
    Json operator()(const ObjectRef& r) const { return object_name(r.get()); }
    // A component goes by its owner's name, so references to two components of one object look the
    // same.
    Json operator()(const ComponentRef& r) const {
        const Component* c = r.get();
        return object_name(c ? &c->object() : nullptr);
    }
    Json operator()(const TemplateRef& t) const { return t.name.empty() ? Json(nullptr) : Json(t.name); }
    template <class E>
    Json operator()(const std::vector<E>& list) const {
        // Starting from an explicit array keeps an empty list as [] instead of null.
        Json out = Json::array();
        for (const E& e : list)
            out.push_back((*this)(e));
        return out;
    }
};

Json object_json(const SceneObject& o) {
    Json j;
    j["name"] = o.name();
    j["active"] = o.active_in_hierarchy();
    j["position"] = vec(o.transform().position());
    j["rotation"] = vec(o.transform().euler_angles());
    Json components = Json::object();
    std::map<std::string, int> seen;
    for (const auto& c : o.components()) {
        const TypeInfo& type = c->type();
        // The count runs per type name within this object: the first "Door" keeps its name, the
        // next becomes "Door#2".
        const int n = ++seen[type.name];
        Json fields = Json::object();
        for (const FieldInfo& f : type.fields)
            fields[f.name] = field_json(f.get(*c));
        components[n == 1 ? type.name : type.name + "#" + std::to_string(n)] = std::move(fields);
    }
    j["components"] = std::move(components);
    return j;
}

}  // namespace

Json field_json(const FieldValue& value) {
    return std::visit(ToJson{}, value);
}

Json state_json(Engine& engine, const TypeRegistry& types, const SceneObject* object) {
    Json j;
    j["scene"] = {{"name", engine.scenes().active_name()}, {"index", engine.scenes().active_build_index()}};
    j["time"] = number(engine.time().time());
    j["frame"] = engine.time().frame_count();

    std::vector<const StaticFieldInfo*> statics;
    for (const StaticFieldInfo& s : types.statics())
        statics.push_back(&s);
    // A stable sort keeps equal names in registration order, so if a name repeats, the last one
    // registered always supplies the value.
    std::stable_sort(statics.begin(), statics.end(), [](const StaticFieldInfo* a, const StaticFieldInfo* b) {
        return a->qualified_name < b->qualified_name;
    });
    Json fields = Json::object();
    for (const StaticFieldInfo* s : statics)
        fields[s->qualified_name] = field_json(s->get());
    j["fields"] = std::move(fields);

    // No store gives null, an empty store gives {}, so the two can be told apart.
    if (ProgressStore* store = engine.store()) {
        Json values = Json::object();
        for (const auto& [key, value] : store->all())
            values[key] = value;
        j["store"] = std::move(values);
    } else {
        j["store"] = nullptr;
    }
    if (object) j["object"] = object_json(*object);
    return j;
}

}  // namespace engine::headless
