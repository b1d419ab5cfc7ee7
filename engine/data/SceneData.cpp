// Reading scene and template files into validated object specs, and building scene objects from them.
// Parsing and validation never touch the engine; building starts only once a whole file is known good.
#include "engine/data/SceneData.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/MethodCall.h"
#include "engine/data/BuildList.h"
#include "engine/data/DataFile.h"
#include "engine/data/JsonReader.h"

namespace engine {
namespace data {

using Json = nlohmann::json;

// A JSON path as messages show it, made a step at a time. A step keeps the path it extends, shared, so a
// child's path costs its own step and not a copy of its parent's: paths stay linear in the size of a file
// however deep it nests. The text is made only for a message.
class SpecPath {
  public:
    SpecPath() = default;  // a template file's root: ""
    // This path and `text` as written after it ("objects[0]" at the root, " (Image)" after a component).
    SpecPath then(std::string text) const {
        // The new step points at this path's last step and shares it. Steps are const, so many
        // children can hang from one parent, and a path copied into a spec stays valid after the
        // parser's own paths are gone.
        return SpecPath(std::make_shared<const Step>(Step{step_, std::move(text), {}}));
    }
    // "PATH.key", or just "key" at the root.
    SpecPath member(const std::string& key) const { return then(step_ ? "." + key : key); }
    SpecPath index(size_t i) const { return then("[" + std::to_string(i) + "]"); }
    // This path inside a template, as seen from the file using it: "USE-PATH (template NAME THIS)".
    SpecPath inside(const SpecPath& use, const std::string& name) const {
        // The step hangs from the use's path and keeps this whole path as `inner`. With the use at
        // objects[2], the template crate and this path children[0], str() gives "objects[2]
        // (template crate children[0])"; for the template's root, whose path is empty, it gives
        // "objects[2] (template crate)".
        return SpecPath(std::make_shared<const Step>(Step{use.step_, name, step_, true}));
    }
    bool empty() const { return !step_; }
    std::string str() const {
        std::string out;
        append(step_.get(), out);
        return out;
    }

  private:
    struct Step {
        std::shared_ptr<const Step> parent;  // inside a template: the use's path
        std::string text;                    // inside a template: the template's name
        std::shared_ptr<const Step> inner;   // inside a template: the path within it
        bool template_use = false;
    };
    explicit SpecPath(std::shared_ptr<const Step> step) : step_(std::move(step)) {}
    // Recurses to the root first, so the text comes out in reading order. A template step is
    // followed in two directions: its parent gives the path of the use, its inner steps the path
    // in the template, which may hold template steps of their own when templates nest.
    static void append(const Step* s, std::string& out) {
        if (!s) return;
        append(s->parent.get(), out);
        if (!s->template_use) {
            out += s->text;
            return;
        }
        out += " (template " + s->text;
        if (s->inner) {
            out += ' ';
            append(s->inner.get(), out);
        }
        out += ')';
    }
    std::shared_ptr<const Step> step_;
};

struct RefSpec {
    std::string id;                  // empty: a null reference
    const TypeInfo* type = nullptr;  // the ":Type" part, when given
    SpecPath path;                   // where it was written, for messages
};

// One field as the file wrote it; info->kind decides which member holds its value. parse_value
// fills that member and Builder::value_of reads the same one, so a kind stored in a new way must
// be added to both. References and template names stay text until the objects exist.
struct FieldSpec {
    const FieldInfo* info = nullptr;
    FieldValue value;                    // plain values
    std::vector<RefSpec> refs;           // object and component references (one for single fields)
    std::vector<std::string> templates;  // template names (one for single fields; empty string: none)
    std::vector<SpecPath> item_paths;    // each entry's path, for lists of bound calls
    SpecPath path;
};

struct ComponentSpec {
    const TypeInfo* type = nullptr;
    std::optional<bool> enabled;  // "enabled": false starts the component switched off
    std::vector<FieldSpec> fields;
    SpecPath path;
    bool inherited = false;  // came from a template unchanged: the template's own check covered it
};

// An object with its whole subtree held by value: copying a template's root, as a template use
// does, gives a separate tree that can be renamed and overridden without changing the template.
// The defaults are what an object gets for keys its file leaves out.
struct ObjectSpec {
    std::string id;
    // resolve_template compares with this text to tell whether a template's root was named, so the
    // two must change together.
    std::string name = "Object";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vec3 position;
    Quat rotation;
    Vec3 scale = Vec3::one();
    std::vector<ComponentSpec> components;
    std::vector<ObjectSpec> children;
    SpecPath path;
};

}  // namespace data

// A template: a validated object tree whose ids and references are local to it.
struct TemplateData {
    std::string name;
    data::ObjectSpec root;
};

namespace data {
namespace {

// An id names an object inside one file; '/' joins a template use's id to the ids inside the template.
bool valid_id(const std::string& id) {
    if (id.empty()) return false;
    // The four characters have jobs elsewhere: '/' joins ids, '#' starts a reference, ':' splits
    // off its component type and '~' starts the made-up ids of uses without one. Keeping them out
    // of written ids means none of those can be mistaken for one.
    return id.find_first_of("/:#~") == std::string::npos;
}

// "a Text", "an Image".
std::string with_article(const std::string& noun) {
    const bool vowel = !noun.empty() && std::string_view("AEIOUaeiou").find(noun.front()) != noun.npos;
    return (vowel ? "an " : "a ") + noun;
}

// How deep objects may sit inside each other (the root objects are at 1), template uses included. Every
// step over the tree recurses, and a file nesting thousands of children would overflow the stack.
constexpr int k_max_depth = 64;

// The levels of `o`'s tree: 1 for an object without children.
int height(const ObjectSpec& o) {
    int below = 0;
    for (const ObjectSpec& c : o.children)
        below = std::max(below, height(c));
    return below + 1;
}

const std::set<std::string>& object_keys() {
    static const std::set<std::string> keys = {"id",       "name",     "tag",   "layer",      "active",
                                               "position", "rotation", "scale", "components", "children"};
    return keys;
}

}  // namespace

struct TemplateSlot {
    enum class State { unloaded, loading, ok, failed };
    std::string path;
    // Goes from unloaded to loading to ok or failed in resolve_template; check_template_fields may
    // still turn ok into failed. `data` is filled in only with ok, and dropped again when the slot
    // fails later.
    State state = State::unloaded;
    std::unique_ptr<TemplateData> data;
};

}  // namespace data

struct data::SceneLibrary::Impl {
    std::string display_root;
    // Keyed by file name without its extension. resolve_template keeps a reference to one slot
    // while others are loaded, which holds because map nodes do not move. std::less<> lets a
    // string_view be looked up without making a string.
    std::map<std::string, TemplateSlot, std::less<>> templates;
    // Counts the template uses without an id, to give each a prefix of its own such as "~1".
    // parse_scene starts it again from 0, so a scene's made-up ids do not depend on what was read
    // before.
    int synthetic_ids = 0;
    std::vector<ComponentCheck> checks;  // added from above, for the scene checker
    // What those checks found in templates: reported with the templates' errors, but a template with
    // only these is still usable.
    std::vector<std::string> check_faults;

    std::string shown(const std::string& path) const { return shown_path(display_root, path); }

    // Loads template `name` (and the templates it uses); `chain` holds the templates being loaded.
    void resolve_template(const std::string& name, std::vector<std::string>& chain,
                          std::vector<std::string>& errors);
    // Once every template is loaded: a template whose template fields name a template with errors has
    // errors itself (and so, in turn, may others).
    void check_template_fields(std::vector<std::string>& errors);
};

namespace data {
namespace {

// Parses one file's objects, collecting every error instead of stopping at the first.
class Parser {
  public:
    Parser(SceneLibrary::Impl& lib, std::string file, std::vector<std::string>& errors,
           std::vector<std::string>* chain)
        : lib_(lib), file_(std::move(file)), errors_(errors), chain_(chain) {}

    void error(const SpecPath& path, const std::string& message) {
        errors_.push_back(file_ + ": " + (path.empty() ? "" : path.str() + ": ") + message);
    }

    // `depth`: the level `j` sits at, 1 for a root object.
    void parse_object(const Json& j, const SpecPath& path, ObjectSpec& out, int depth = 1) {
        out.path = path;
        if (!j.is_object()) {
            error(path, "expected an object, got " + json_kind(j));
            return;
        }
        // Tested before anything below recurses. A root sits at 1, so 64 levels are read and an
        // object at 65 is refused with all it holds. The error makes the whole file invalid, so
        // the cut tree is not built.
        if (depth > k_max_depth) {
            error(path, "objects nest more than " + std::to_string(k_max_depth) +
                            " deep here (children inside children); the rest of this branch is not read");
            return;
        }
        // This key alone decides which kind of entry this is. It is looked for before the key
        // check, because "template" and "overrides" are not among a plain object's keys.
        if (auto t = j.find("template"); t != j.end()) {
            parse_template_use(j, *t, path, out, depth);
            return;
        }
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!object_keys().count(it.key()))
                error(path, "unknown key \"" + it.key() +
                                "\" (an object has id, name, tag, layer, active, position, rotation, scale, "
                                "components, children, or is a template use)");
        parse_id(j, path, out);
        // The id serves as the name unless parse_properties, which runs next, finds a "name": an
        // object with id lid is called lid, one with neither is called Object.
        if (!out.id.empty()) out.name = out.id;
        parse_properties(j, path, out);
        if (auto c = j.find("components"); c != j.end()) {
            if (!c->is_array()) {
                error(path.member("components"), "expected an array, got " + json_kind(*c));
            } else {
                for (size_t i = 0; i < c->size(); ++i) {
                    ComponentSpec parsed;
                    if (parse_component((*c)[i], path.member("components[" + std::to_string(i) + "]"),
                                        parsed))
                        out.components.push_back(std::move(parsed));
                }
            }
        }
        parse_children(j, path, out, depth);
    }

    // Also called for template uses and overrides, where `out` may already have the template's
    // children: new ones go after them. A child with errors is added too, but its error keeps the
    // tree from being checked or built.
    void parse_children(const Json& j, const SpecPath& path, ObjectSpec& out, int depth) {
        auto ch = j.find("children");
        if (ch == j.end()) return;
        if (!ch->is_array()) {
            error(path.member("children"), "expected an array, got " + json_kind(*ch));
            return;
        }
        for (size_t i = 0; i < ch->size(); ++i) {
            ObjectSpec child;
            parse_object((*ch)[i], path.member("children[" + std::to_string(i) + "]"), child, depth + 1);
            out.children.push_back(std::move(child));
        }
    }

  private:
    void parse_id(const Json& j, const SpecPath& path, ObjectSpec& out) {
        auto id = j.find("id");
        if (id == j.end()) return;
        if (!id->is_string()) {
            error(path.member("id"), "expected a string, got " + json_kind(*id));
        } else if (!valid_id(id->get<std::string>())) {
            error(path.member("id"),
                  "\"" + id->get<std::string>() + "\" is not a valid id (not empty, no / : # ~)");
        } else {
            out.id = id->get<std::string>();
        }
    }

    // Each key is read only when present and stored only when valid. That lets template uses and
    // overrides call this on an object already filled in: what they leave out keeps the template's
    // value.
    void parse_properties(const Json& j, const SpecPath& path, ObjectSpec& out) {
        if (auto v = j.find("name"); v != j.end()) {
            if (v->is_string())
                out.name = v->get<std::string>();
            else
                error(path.member("name"), "expected a string, got " + json_kind(*v));
        }
        if (auto v = j.find("tag"); v != j.end()) {
            if (v->is_string())
                out.tag = v->get<std::string>();
            else
                error(path.member("tag"), "expected a string, got " + json_kind(*v));
        }
        if (auto v = j.find("layer"); v != j.end()) {
            if (!integer_in(*v, 0, 31, out.layer))
                error(path.member("layer"), "expected an integer 0..31, got " + json_kind(*v));
        }
        if (auto v = j.find("active"); v != j.end()) {
            if (v->is_boolean())
                out.active = v->get<bool>();
            else
                error(path.member("active"), "expected a boolean, got " + json_kind(*v));
        }
        if (auto v = j.find("position"); v != j.end()) read_vec3(*v, path.member("position"), out.position);
        if (auto v = j.find("rotation"); v != j.end()) {
            Vec3 euler;
            if (read_vec3(*v, path.member("rotation"), euler)) out.rotation = Quat::euler(euler);
        }
        if (auto v = j.find("scale"); v != j.end()) read_vec3(*v, path.member("scale"), out.scale);
    }

    // `out` must have room for max_n floats. Places past the numbers given are left alone, so a
    // default survives: a color written [1, 0, 0] fills three and keeps the fourth as the caller
    // set it. On a bad entry the earlier ones are already written.
    bool read_numbers(const Json& j, const SpecPath& path, size_t min_n, size_t max_n, float* out,
                      const char* expected) {
        if (!j.is_array() || j.size() < min_n || j.size() > max_n) {
            error(path, std::string("expected ") + expected + ", got " + json_kind(j));
            return false;
        }
        for (size_t i = 0; i < j.size(); ++i) {
            if (!fits_float(j[i])) {
                error(path.index(i), float_expected(j[i]));
                return false;
            }
            out[i] = j[i].get<float>();
        }
        return true;
    }
    bool read_vec3(const Json& j, const SpecPath& path, Vec3& out) {
        float v[3];
        if (!read_numbers(j, path, 3, 3, v, "an array of 3 numbers")) return false;
        out = {v[0], v[1], v[2]};
        return true;
    }

    // The order matters: the template's tree is copied, its ids and paths are renamed, and only
    // then are this use's own keys applied to the copy. Were anything the use writes added before
    // the renaming, the using file's ids and references would be renamed as if they were the
    // template's.
    void parse_template_use(const Json& j, const Json& name_json, const SpecPath& path, ObjectSpec& out,
                            int depth) {
        static const std::set<std::string> use_keys = {"template", "id",         "name",     "tag",
                                                       "layer",    "active",     "position", "rotation",
                                                       "scale",    "components", "children", "overrides"};
        for (auto it = j.begin(); it != j.end(); ++it)
            if (!use_keys.count(it.key())) error(path, "unknown key \"" + it.key() + "\" in a template use");
        if (!name_json.is_string()) {
            error(path.member("template"), "expected a template name, got " + json_kind(name_json));
            return;
        }
        const std::string name = name_json.get<std::string>();
        const TemplateData* tmpl = use_template(name, path.member("template"));
        if (!tmpl) return;
        // The template's root takes the use's own level, hence the - 1: a use at level 60 has room
        // for 5 levels (59 + 5 = 64), not for 6.
        if (const int levels = height(tmpl->root); depth - 1 + levels > k_max_depth) {
            error(path.member("template"), "template \"" + name + "\" (" + std::to_string(levels) +
                                               " levels) would nest objects more than " +
                                               std::to_string(k_max_depth) + " deep here");
            return;
        }

        ObjectSpec use_id_holder;
        parse_id(j, path, use_id_holder);
        // No written id can hold '~', so a made-up prefix cannot meet a written one. Even a use
        // that nothing refers to needs a prefix, or two uses of one template would end up with
        // equal inner ids.
        const std::string prefix =
            use_id_holder.id.empty() ? "~" + std::to_string(++lib_.synthetic_ids) : use_id_holder.id;
        out = tmpl->root;
        std::unordered_map<std::string, std::string> renamed;
        // Two passes: a reference may point at an object further on in the tree, so the table of
        // new ids has to be complete before the first one is replaced.
        collect_renames(out, tmpl->root.id, prefix, renamed);
        apply_renames(out, renamed, path, name);
        out.id = prefix;  // the root answers to the use's id whatever it was called inside the template
        // Back to the use's own path, which the copy replaced, so that a duplicate id is reported
        // where the use is written.
        out.path = path;

        // Unlike a plain object, a use does not take its id as its name: with id box1 and no
        // "name" it keeps the name of the template's root.
        parse_properties(j, path, out);
        if (auto c = j.find("components"); c != j.end())
            override_components(*c, path.member("components"), out);
        parse_children(j, path, out, depth);
        if (auto o = j.find("overrides"); o != j.end())
            parse_overrides(*o, path.member("overrides"), name, out, depth);
    }

    // Component entries override the fields of the object's component of the same type, or add one. An
    // object with two components of that type cannot say which one is meant: that is an error.
    void override_components(const Json& c, const SpecPath& path, ObjectSpec& target) {
        if (!c.is_array()) {
            error(path, "expected an array, got " + json_kind(c));
            return;
        }
        for (size_t i = 0; i < c.size(); ++i) {
            ComponentSpec parsed;
            const SpecPath cpath = path.index(i);
            if (!parse_component(c[i], cpath, parsed)) continue;
            // The exact type, not is_a: an entry for a derived type is added beside a component of
            // its base type instead of overriding it.
            const auto same_type = [&](const ComponentSpec& s) { return s.type == parsed.type; };
            auto existing = std::find_if(target.components.begin(), target.components.end(), same_type);
            if (existing == target.components.end()) {
                // A later entry of the same list finds the component added here. Two entries of a
                // type the object lacks therefore become one component: the first adds it, the
                // second overrides its fields.
                target.components.push_back(std::move(parsed));
                continue;
            }
            if (std::count_if(target.components.begin(), target.components.end(), same_type) > 1) {
                error(parsed.path, "object \"" + target.name + "\" has more than one " + parsed.type->name +
                                       " component; an override cannot tell which one it means");
                continue;
            }
            // From here on the component is partly this file's, so check_added looks at it again
            // and reports in the file with the override. Fields that are not overridden keep their
            // template paths.
            existing->inherited = false;
            // The optional tells "not written" from "written false": only an entry that has
            // "enabled" changes the template's setting.
            if (parsed.enabled) existing->enabled = parsed.enabled;
            for (FieldSpec& f : parsed.fields) {
                // A field is replaced whole: a list in an override does not add to the template's
                // list. Comparing the info pointers is enough, as both come from the field table
                // of the same type.
                auto same = std::find_if(existing->fields.begin(), existing->fields.end(),
                                         [&](const FieldSpec& g) { return g.info == f.info; });
                if (same != existing->fields.end())
                    *same = std::move(f);
                else
                    existing->fields.push_back(std::move(f));
            }
        }
    }

    // "overrides": {"inner-id": {...}, ...} changes objects inside the template use the way the use's own
    // keys change its root: properties, component fields, extra children. Inner ids are written as the
    // template writes them ("lid", or "top/lid" inside a nested use); references in the overrides are the
    // using file's, like every other value it writes.
    // `depth`: the level the use's root sits at.
    void parse_overrides(const Json& o, const SpecPath& path, const std::string& template_name,
                         ObjectSpec& use, int depth) {
        static const std::set<std::string> keys = {"name",     "tag",   "layer",      "active",  "position",
                                                   "rotation", "scale", "components", "children"};
        if (!o.is_object()) {
            error(path, "expected an object of inner ids, got " + json_kind(o));
            return;
        }
        for (auto it = o.begin(); it != o.end(); ++it) {
            const SpecPath opath = path.member(it.key());
            // The use's id is already the prefix of its inner ids, so the key lid is looked up as
            // box1/lid in a use called box1. find_inner replaces this depth by the level at which
            // it finds the object.
            int target_depth = depth;
            ObjectSpec* target =
                it.key().empty() ? nullptr : find_inner(use, use.id + "/" + it.key(), depth, target_depth);
            if (!target) {
                error(opath, "template \"" + template_name + "\" has no object with id \"" + it.key() +
                                 "\" (the root is changed by the use's own keys)");
                continue;
            }
            const Json& j = it.value();
            if (!j.is_object()) {
                error(opath, "expected an object, got " + json_kind(j));
                continue;
            }
            for (auto k = j.begin(); k != j.end(); ++k)
                if (!keys.count(k.key()))
                    error(opath, "unknown key \"" + k.key() +
                                     "\" in an override (it may change name, tag, layer, active, position, "
                                     "rotation, scale, components, children)");
            parse_properties(j, opath, *target);
            if (auto c = j.find("components"); c != j.end())
                override_components(*c, opath.member("components"), *target);
            // New children sit one level below the target, not below the use: a target at level 7
            // gets children at 8, and target_depth makes the limit count them so. The target is
            // looked up afresh for each key, because adding children can move the objects already
            // in that list.
            parse_children(j, opath, *target, target_depth);
        }
    }

    static ObjectSpec* find_inner(ObjectSpec& o, const std::string& id, int depth, int& found_depth) {
        if (o.id == id) {
            found_depth = depth;
            return &o;
        }
        for (ObjectSpec& c : o.children)
            if (ObjectSpec* found = find_inner(c, id, depth + 1, found_depth)) return found;
        return nullptr;
    }

    // While templates load (chain_ is set), this loads the one asked for on demand, so the order
    // of the files does not matter, and one used by several is loaded once, its slot being settled
    // by then. For a scene nothing is loaded here: load_templates must have run.
    const TemplateData* use_template(const std::string& name, const SpecPath& path) {
        auto slot = lib_.templates.find(name);
        if (slot == lib_.templates.end()) {
            error(path, "no template named \"" + name + "\"");
            return nullptr;
        }
        if (chain_) {
            // The chain holds what is being loaded right now, outermost first. If a uses b and b
            // uses a, the chain is a, b when a is asked for again, and the message reads a -> b ->
            // a. Without this test the loading would go round that circle.
            if (std::find(chain_->begin(), chain_->end(), name) != chain_->end()) {
                std::string cycle;
                auto from = std::find(chain_->begin(), chain_->end(), name);
                for (auto it = from; it != chain_->end(); ++it)
                    cycle += *it + " -> ";
                error(path, "template \"" + name + "\" uses itself (" + cycle + name + ")");
                return nullptr;
            }
            if (slot->second.state == TemplateSlot::State::unloaded)
                lib_.resolve_template(name, *chain_, errors_);
        }
        if (slot->second.state != TemplateSlot::State::ok) {
            if (slot->second.state != TemplateSlot::State::loading)
                error(path, "template \"" + name + "\" has errors and cannot be used");
            return nullptr;
        }
        return slot->second.data.get();
    }

    // The template's ids as seen from the file using it: the root becomes the use's id, the others
    // "use-id/inner-id". A template whose root is itself a template use already has ids "root-id/inner-id";
    // those lose the template's own root id, so they read "use-id/inner-id" too.
    static void collect_renames(const ObjectSpec& o, const std::string& root_id, const std::string& prefix,
                                std::unordered_map<std::string, std::string>& renamed) {
        if (!o.id.empty()) {
            // With a use called box1 and a template root called crate, crate becomes box1 and lid
            // becomes box1/lid. If the root is itself a use called base, its inner base/lid
            // becomes box1/lid: substr keeps the "/lid".
            if (o.id == root_id)
                renamed[o.id] = prefix;
            else if (!root_id.empty() && o.id.rfind(root_id + "/", 0) == 0)
                renamed[o.id] = prefix + o.id.substr(root_id.size());
            else
                renamed[o.id] = prefix + "/" + o.id;
        }
        for (const auto& c : o.children)
            collect_renames(c, root_id, prefix, renamed);
    }
    // Paths inside the template read "USE-PATH (template NAME INNER-PATH)", so a message about anything
    // that came from a template names both the use and the place in the template.
    static void apply_renames(ObjectSpec& o, const std::unordered_map<std::string, std::string>& renamed,
                              const SpecPath& use_path, const std::string& name) {
        if (auto it = renamed.find(o.id); it != renamed.end()) o.id = it->second;
        o.path = o.path.inside(use_path, name);
        for (auto& c : o.components) {
            c.path = c.path.inside(use_path, name);
            // Set on the whole copy, also on components the template had added itself;
            // override_components clears it where the use changes something.
            c.inherited = true;
            for (auto& f : c.fields) {
                f.path = f.path.inside(use_path, name);
                for (auto& p : f.item_paths)
                    p = p.inside(use_path, name);
                for (auto& r : f.refs) {
                    r.path = r.path.inside(use_path, name);
                    // References move with the ids, so #lid in a template means the lid of this
                    // use. An id that is not in the table stays as it is; a null reference has the
                    // empty id, which collect_renames does not put there.
                    if (auto it = renamed.find(r.id); it != renamed.end()) r.id = it->second;
                }
            }
        }
        for (auto& c : o.children)
            apply_renames(c, renamed, use_path, name);
    }

    // False makes the caller drop the component, but once the type is known the other keys are
    // still read, so each bad field gets its message. The keys come in alphabetical order, not the
    // file's, as nlohmann's default object is a sorted map.
    bool parse_component(const Json& j, const SpecPath& path, ComponentSpec& out) {
        if (!j.is_object()) {
            error(path, "expected a component object, got " + json_kind(j));
            return false;
        }
        auto t = j.find("type");
        if (t == j.end() || !t->is_string()) {
            error(path.then(".type"),
                  t == j.end() ? "missing component type" : "expected a string, got " + json_kind(*t));
            return false;
        }
        const std::string type_name = t->get<std::string>();
        out.type = registry().find(type_name);
        if (!out.type) {
            error(path, "unknown component type \"" + type_name + "\"");
            return false;
        }
        out.path = path.then(" (" + type_name + ")");
        bool ok = true;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "type") continue;
            const SpecPath fpath = out.path.then("." + it.key());
            // Handled before the field table is asked, so it works for each type; a field of that
            // name could not be set from a file.
            if (it.key() == "enabled") {
                if (it.value().is_boolean()) {
                    out.enabled = it.value().get<bool>();
                } else {
                    error(fpath, "expected a boolean, got " + json_kind(it.value()));
                    ok = false;
                }
                continue;
            }
            const FieldInfo* info = out.type->field(it.key());
            if (!info) {
                error(fpath, "no field \"" + it.key() + "\" in " + type_name);
                ok = false;
                continue;
            }
            FieldSpec f;
            f.info = info;
            f.path = fpath;
            if (parse_value(*info, it.value(), fpath, f))
                out.fields.push_back(std::move(f));
            else
                ok = false;
        }
        return ok;
    }

    static std::string float_expected(const Json& j) {
        return j.is_number() ? "expected a number a float holds (within 3.4e38), got " + json_kind(j)
                             : "expected a number, got " + json_kind(j);
    }

    bool wrong(const SpecPath& path, FieldKind kind, const Json& j) {
        error(path, std::string("expected ") + field_kind_name(kind) + ", got " + json_kind(j));
        return false;
    }

    // Only the form is checked here. Whether the object exists and holds the component is left to
    // FileChecker, as it may stand later in the file. Null gives an empty id and no error. The id
    // does not go through valid_id, so #box1/lid can name an object inside a template use.
    bool parse_ref(const Json& j, const SpecPath& path, bool component, RefSpec& out) {
        out.path = path;
        if (j.is_null()) return true;
        if (!j.is_string() || j.get<std::string>().rfind('#', 0) != 0) {
            return wrong(path, component ? FieldKind::Component : FieldKind::Object, j);
        }
        std::string text = j.get<std::string>().substr(1);
        // "#lid:Text" gives the text "lid:Text" with the colon at 3; the type is Text, and resize
        // cuts the text to "lid". "#:Text" is left without an id and refused below.
        const auto colon = text.find(':');
        if (colon != std::string::npos) {
            if (!component) {
                error(path, "an object reference takes no component type (\"#" + text + "\")");
                return false;
            }
            const std::string type_name = text.substr(colon + 1);
            out.type = registry().find(type_name);
            if (!out.type) {
                error(path, "unknown component type \"" + type_name + "\"");
                return false;
            }
            text.resize(colon);
        }
        if (text.empty()) {
            error(path, "a reference needs an id after '#'");
            return false;
        }
        out.id = text;
        return true;
    }

    // A template field only names its template, so templates may name each other (or themselves) freely.
    // In a scene the named template must be valid; inside templates that is checked once all are loaded.
    bool parse_template_name(const Json& j, const SpecPath& path, std::string& out) {
        // `out` stays empty for null, which template_of turns into an empty reference. No template
        // has an empty name, so "" written in a file is refused below.
        if (j.is_null()) return true;
        if (!j.is_string()) return wrong(path, FieldKind::Template, j);
        out = j.get<std::string>();
        auto slot = lib_.templates.find(out);
        if (slot == lib_.templates.end()) {
            error(path, "no template named \"" + out + "\"");
            return false;
        }
        if (!chain_ && slot->second.state != TemplateSlot::State::ok) {
            error(path, "template \"" + out + "\" has errors and cannot be used");
            return false;
        }
        return true;
    }

    // Stores the C++ type that belongs to the kind, such as int for Int or Quat for Rotation.
    // parse_list takes values out again by that type, so the two must agree. parse_value handles
    // the list, reference and template kinds itself; a new plain kind needs a case here, because
    // the default refuses a value without adding a message.
    bool parse_scalar(FieldKind kind, const Json& j, const SpecPath& path, FieldValue& out) {
        switch (kind) {
            case FieldKind::Bool:
                if (!j.is_boolean()) return wrong(path, kind, j);
                out = j.get<bool>();
                return true;
            case FieldKind::Int: {
                int v = 0;
                // Only numbers written as integers pass: 2 does, 2.0 does not.
                if (!integer_in(j, INT_MIN, INT_MAX, v)) return wrong(path, kind, j);
                out = v;
                return true;
            }
            case FieldKind::Float:
                if (!fits_float(j)) {
                    error(path, float_expected(j));
                    return false;
                }
                out = j.get<float>();
                return true;
            case FieldKind::String:
                if (!j.is_string()) return wrong(path, kind, j);
                out = j.get<std::string>();
                return true;
            case FieldKind::Vec2: {
                float v[2];
                if (!read_numbers(j, path, 2, 2, v, field_kind_name(kind))) return false;
                out = Vec2{v[0], v[1]};
                return true;
            }
            case FieldKind::Vec3: {
                float v[3];
                if (!read_numbers(j, path, 3, 3, v, field_kind_name(kind))) return false;
                out = Vec3{v[0], v[1], v[2]};
                return true;
            }
            case FieldKind::Rotation: {
                float v[3];
                if (!read_numbers(j, path, 3, 3, v, field_kind_name(kind))) return false;
                out = Quat::euler(v[0], v[1], v[2]);
                return true;
            }
            case FieldKind::Color: {
                float v[4] = {0, 0, 0, 1};
                if (!read_numbers(j, path, 3, 4, v, field_kind_name(kind))) return false;
                out = Color{v[0], v[1], v[2], v[3]};
                return true;
            }
            default:
                return false;
        }
    }

    template <class T>
    bool parse_list(FieldKind element, const Json& j, const SpecPath& path, FieldKind list_kind,
                    FieldValue& out) {
        if (!j.is_array()) return wrong(path, list_kind, j);
        std::vector<T> values;
        bool ok = true;
        for (size_t i = 0; i < j.size(); ++i) {
            FieldValue v;
            // std::get throws if T is not the type parse_scalar stores for `element`, so the pairs
            // given in parse_value must match.
            if (parse_scalar(element, j[i], path.index(i), v))
                values.push_back(std::get<T>(v));
            else
                ok = false;
        }
        out = std::move(values);
        return ok;
    }

    // Picks the member of `f` by kind: references go to refs, template names to templates, the
    // rest to value. On success a single reference or template leaves exactly one entry, an empty
    // one for null, and Builder relies on that when it takes front().
    bool parse_value(const FieldInfo& info, const Json& j, const SpecPath& path, FieldSpec& f) {
        const FieldKind kind = info.kind;
        switch (kind) {
            case FieldKind::Object:
            case FieldKind::Component: {
                RefSpec r;
                if (!parse_ref(j, path, kind == FieldKind::Component, r)) return false;
                f.refs.push_back(std::move(r));
                return true;
            }
            case FieldKind::ObjectList:
            case FieldKind::ComponentList: {
                if (!j.is_array()) return wrong(path, kind, j);
                bool ok = true;
                for (size_t i = 0; i < j.size(); ++i) {
                    RefSpec r;
                    if (parse_ref(j[i], path.index(i), kind == FieldKind::ComponentList, r))
                        f.refs.push_back(std::move(r));
                    else
                        ok = false;
                }
                return ok;
            }
            case FieldKind::Template: {
                std::string name;
                if (!parse_template_name(j, path, name)) return false;
                f.templates.push_back(std::move(name));
                return true;
            }
            case FieldKind::TemplateList: {
                if (!j.is_array()) return wrong(path, kind, j);
                bool ok = true;
                for (size_t i = 0; i < j.size(); ++i) {
                    std::string name;
                    if (parse_template_name(j[i], path.index(i), name))
                        f.templates.push_back(std::move(name));
                    else
                        ok = false;
                }
                return ok;
            }
            case FieldKind::IntList:
                return parse_list<int>(FieldKind::Int, j, path, kind, f.value);
            case FieldKind::FloatList:
                return parse_list<float>(FieldKind::Float, j, path, kind, f.value);
            case FieldKind::StringList:
                // One path per entry, so check_calls can use one index for the calls and their
                // paths. An entry that fails would upset that pairing, but its error keeps the
                // file from reaching FileChecker.
                if (!info.call_targets.empty() && j.is_array())
                    for (size_t i = 0; i < j.size(); ++i)
                        f.item_paths.push_back(path.index(i));
                return parse_list<std::string>(FieldKind::String, j, path, kind, f.value);
            case FieldKind::Vec3List:
                return parse_list<Vec3>(FieldKind::Vec3, j, path, kind, f.value);
            default:
                return parse_scalar(kind, j, path, f.value);
        }
    }

    SceneLibrary::Impl& lib_;
    std::string file_;
    std::vector<std::string>& errors_;
    std::vector<std::string>* chain_;  // set while loading templates: the templates being loaded
};

// The checks that need a whole file's objects: ids are unique, every reference lands on an object (and a
// component of a fitting type), every bound call resolves and its target holds the component it runs on.
// Each check looks at one component of one object; a further kind of check is one more entry in
// k_component_checks. The checks added from above run last, on the components of their type; their faults
// go to a list of their own, as they do not make a template unusable.
class FileChecker {
  public:
    // The file name, both error lists and the checks are held by reference and must outlive the
    // checker. parse_scene passes the same list twice, as any fault makes a scene unusable;
    // resolve_template passes two.
    FileChecker(const std::string& file, std::vector<std::string>& errors,
                const std::vector<data::ComponentCheck>& added, std::vector<std::string>& added_faults)
        : file_(file), errors_(errors), added_(added), added_faults_(added_faults) {}

    // Has to cover the whole file before check runs, since a reference may point forward. The
    // table points into the specs, so they must not move until the checks are done. Of two equal
    // ids the first keeps its place, and the later one is reported with the first one's path.
    void add_ids(const ObjectSpec& o) {
        if (!o.id.empty()) {
            auto [it, fresh] = ids_.emplace(o.id, &o);
            if (!fresh)
                error(o.path.member("id"),
                      "duplicate id \"" + o.id + "\" (also at " +
                          (it->second->path.empty() ? "the root object" : it->second->path.str()) + ")");
        }
        for (const auto& c : o.children)
            add_ids(c);
    }

    void check(const ObjectSpec& o) {
        for (const auto& c : o.components)
            for (const ComponentPass run : k_component_checks)
                (this->*run)(o, c);
        for (const auto& c : o.children)
            check(c);
    }

  private:
    using ComponentPass = void (FileChecker::*)(const ObjectSpec&, const ComponentSpec&);
    // The size must change with the list in the definition below; the two array types have to
    // match for the code to compile.
    static const ComponentPass k_component_checks[3];

    void error(const SpecPath& path, const std::string& message) {
        errors_.push_back(file_ + ": " + path.str() + ": " + message);
    }

    const ObjectSpec* object(const std::string& id) const {
        auto it = ids_.find(id);
        return it == ids_.end() ? nullptr : it->second;
    }

    // Null when neither the file nor the template behind it wrote the field; what the component
    // itself starts with is not known here.
    static const FieldSpec* given(const ComponentSpec& c, const std::string& field) {
        for (const auto& f : c.fields)
            if (f.info->name == field) return &f;
        return nullptr;
    }

    static bool holds(const ObjectSpec& o, std::type_index type) {
        for (const auto& c : o.components)
            if (c.type->is_a(type)) return true;
        return false;
    }

    // Inherited components are checked again at each use, unlike in check_added: their references
    // were renamed with the use and must land on ids of this file.
    void check_refs(const ObjectSpec&, const ComponentSpec& c) {
        for (const auto& f : c.fields)
            for (const auto& r : f.refs)
                check_ref(f, r);
    }

    void check_ref(const FieldSpec& f, const RefSpec& r) {
        if (r.id.empty()) return;
        const ObjectSpec* target = object(r.id);
        if (!target) {
            error(r.path, "no object with id \"" + r.id + "\"");
            return;
        }
        const bool component =
            f.info->kind == FieldKind::Component || f.info->kind == FieldKind::ComponentList;
        if (!component) return;
        const TypeInfo* field_type = registry().find(f.info->ref_type);
        const std::string field_type_name = field_type ? field_type->name : "component of the field's type";
        // "#title:Text" has to pass two tests: Text must be the field's type or derive from it,
        // and below, the object title must hold a Text. Without ":Text" only the second is made,
        // with the field's type.
        if (r.type && !r.type->is_a(f.info->ref_type)) {
            error(r.path, "\"#" + r.id + ":" + r.type->name + "\" is " + with_article(r.type->name) +
                              ", not " + with_article(field_type_name));
            return;
        }
        if (!holds(*target, r.type ? r.type->type : f.info->ref_type))
            error(r.path, "object \"" + r.id + "\" has no " + (r.type ? r.type->name : field_type_name) +
                              " component");
    }

    // Every call of a marked list, read as the game reads it when the control wakes, on the object it will
    // run on: its target, or the component's own object when the target is null or missing.
    void check_calls(const ObjectSpec& o, const ComponentSpec& c) {
        // Goes over the type's fields rather than the written ones, so targets given without a
        // list of calls are noticed too: `calls` is then the empty k_none, and 2 targets are
        // reported against 0 calls.
        for (const FieldInfo& info : c.type->fields) {
            if (info.call_targets.empty()) continue;
            const FieldSpec* list = given(c, info.name);
            const FieldSpec* targets = given(c, info.call_targets);
            static const std::vector<std::string> k_none;
            const auto& calls = list ? std::get<std::vector<std::string>>(list->value) : k_none;
            if (targets && targets->refs.size() > calls.size())
                error(targets->path, "more targets (" + std::to_string(targets->refs.size()) +
                                         ") than calls (" + std::to_string(calls.size()) + ") in " +
                                         info.name + ": the extra targets are never used");
            for (size_t i = 0; i < calls.size(); ++i) {
                const SpecPath& path = list->item_paths[i];
                BoundCall bound;
                if (std::string e = bind_call_text(registry(), calls[i], bound); !e.empty()) {
                    error(path, e);
                    continue;
                }
                // Calls and targets pair by position. With 3 calls and 2 targets the third call (i
                // = 2) gets no target and is checked on the component's own object, like a call
                // whose target is written null.
                const RefSpec* r = targets && i < targets->refs.size() ? &targets->refs[i] : nullptr;
                const std::string call = bound.type->name + "." + bound.method->name;
                const std::string lacks = ", which has no " + bound.type->name + " component";
                if (r && !r->id.empty()) {
                    // A target with no object is reported by check_refs already.
                    const ObjectSpec* target = object(r->id);
                    if (target && !holds(*target, bound.type->type))
                        error(path, call + " runs on object \"" + r->id + "\"" + lacks);
                } else if (!holds(o, bound.type->type)) {
                    error(path,
                          call + " runs on its own object \"" + o.name + "\" (no target given)" + lacks);
                }
            }
        }
    }

    // Once per component, in the file that writes it: a template's own components are checked with the
    // template, not again at every use (a use that overrides a component's fields has it checked there).
    void check_added(const ObjectSpec& o, const ComponentSpec& c) {
        if (c.inherited) return;
        for (const data::ComponentCheck& added : added_) {
            if (!c.type->is_a(added.type)) continue;
            std::vector<std::string> faults;
            added.run(ComponentView(o, c), faults);
            for (const std::string& f : faults)
                added_faults_.push_back(file_ + ": " + c.path.str() + ": " + f);
        }
    }

    const std::string& file_;
    std::vector<std::string>& errors_;
    const std::vector<data::ComponentCheck>& added_;
    std::vector<std::string>& added_faults_;
    std::map<std::string, const ObjectSpec*> ids_;
};

// check_calls keeps silent about a target that does not exist, so check_refs has to stay in this
// list to report it.
const FileChecker::ComponentPass FileChecker::k_component_checks[] = {
    &FileChecker::check_refs, &FileChecker::check_calls, &FileChecker::check_added};

struct ParsedScene {
    std::vector<ObjectSpec> objects;
};

// Parses and validates a whole scene file; `out` is meaningful only when no error was added.
void parse_scene(SceneLibrary::Impl& lib, const std::string& path, ParsedScene& out,
                 std::vector<std::string>& errors) {
    const size_t before = errors.size();
    const std::string shown = lib.shown(path);
    Json j;
    if (!read_json_file(path, shown, j, errors)) return;
    if (!j.is_object()) {
        errors.push_back(shown + ": expected an object with an array \"objects\", got " + json_kind(j));
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "objects")
            errors.push_back(shown + ": unknown key \"" + it.key() + "\" (a scene has \"objects\")");
    auto objects = j.find("objects");
    if (objects == j.end()) {
        errors.push_back(shown + ": missing \"objects\" (an array of objects)");
        return;
    }
    if (!objects->is_array()) {
        errors.push_back(shown + ": objects: expected an array of objects, got " + json_kind(*objects));
        return;
    }
    // Without a chain the parser loads no templates: those a scene uses must have been loaded
    // before.
    Parser parser(lib, shown, errors, nullptr);
    lib.synthetic_ids = 0;
    for (size_t i = 0; i < objects->size(); ++i) {
        ObjectSpec o;
        parser.parse_object((*objects)[i], SpecPath().then("objects[" + std::to_string(i) + "]"), o);
        out.objects.push_back(std::move(o));
    }
    // Checks across objects wait until parsing added no error: half-read objects would give false
    // ones, such as a reference to an id that was refused. The vector also has its final size by
    // now, so the pointers FileChecker keeps to its objects hold.
    if (errors.size() != before) return;
    FileChecker checker(shown, errors, lib.checks, errors);
    for (const auto& o : out.objects)
        checker.add_ids(o);
    for (const auto& o : out.objects)
        checker.check(o);
}

// Builds objects from validated specs; references resolve through `ids` once every object exists.
class Builder {
  public:
    // One builder serves one build: ids_ belongs to one set of objects, so two instances of a
    // template do not end up referring to each other's parts.
    explicit Builder(const SceneLibrary::Impl& lib) : lib_(lib) {}

    // First of two steps: makes the objects and components and notes them, but sets no field. A
    // reference may point to an object that is built later, so set_fields has to wait for the last
    // build. A parent comes before its children, as each child is created under it.
    SceneObject* build(Engine& engine, const ObjectSpec& parsed, SceneObject* parent) {
        SceneObject* o = engine.create_object(parsed.name, parent);
        o->set_tag(parsed.tag);
        o->set_layer(parsed.layer);
        o->transform().set_local_position(parsed.position);
        o->transform().set_local_rotation(parsed.rotation);
        o->transform().set_local_scale(parsed.scale);
        if (!parsed.active) o->set_active(false);
        if (!parsed.id.empty()) ids_[parsed.id] = o;
        for (const auto& c : parsed.components) {
            Component* component = o->add_component(*c.type);
            if (c.enabled && !*c.enabled) component->set_enabled(false);
            // Keeps a pointer to the spec, which therefore has to stay alive and in place until
            // set_fields has run.
            pending_.push_back({component, &c});
        }
        for (const auto& child : parsed.children)
            build(engine, child, o);
        return o;
    }

    void set_fields() {
        for (const auto& [component, parsed] : pending_)
            for (const auto& f : parsed->fields)
                f.info->set(*component, value_of(f));
        pending_.clear();
    }

  private:
    FieldValue value_of(const FieldSpec& f) const {
        switch (f.info->kind) {
            case FieldKind::Object:
                return object_of(f.refs.front());
            case FieldKind::Component:
                return component_of(f, f.refs.front());
            case FieldKind::ObjectList: {
                std::vector<ObjectRef> list;
                for (const auto& r : f.refs)
                    list.push_back(object_of(r));
                return list;
            }
            case FieldKind::ComponentList: {
                std::vector<ComponentRef> list;
                for (const auto& r : f.refs)
                    list.push_back(component_of(f, r));
                return list;
            }
            case FieldKind::Template:
                return template_of(f.templates.front());
            case FieldKind::TemplateList: {
                std::vector<TemplateRef> list;
                for (const auto& name : f.templates)
                    list.push_back(template_of(name));
                return list;
            }
            default:
                return f.value;
        }
    }
    // A null reference has the empty id, which ids_ does not hold, so the same lookup turns it
    // into an empty ObjectRef.
    ObjectRef object_of(const RefSpec& r) const {
        auto it = ids_.find(r.id);
        return it == ids_.end() ? ObjectRef() : ObjectRef(it->second);
    }
    ComponentRef component_of(const FieldSpec& f, const RefSpec& r) const {
        auto it = ids_.find(r.id);
        if (it == ids_.end()) return {};
        // A type written after ':' narrows the choice; without it the field's type decides. If the
        // object has several that fit, the first one is taken.
        const std::type_index want = r.type ? r.type->type : f.info->ref_type;
        for (const auto& c : it->second->components())
            if (c->type().is_a(want)) return ComponentRef(c.get());
        return {};
    }
    // The reference points at the library's own tree rather than a copy, so the library must
    // outlive the use of it.
    TemplateRef template_of(const std::string& name) const {
        if (name.empty()) return {};
        auto it = lib_.templates.find(name);
        return TemplateRef{name, it != lib_.templates.end() ? it->second.data.get() : nullptr};
    }

    struct Pending {
        Component* component;
        const ComponentSpec* parsed;
    };
    const SceneLibrary::Impl& lib_;
    std::unordered_map<std::string, SceneObject*> ids_;
    std::vector<Pending> pending_;
};

}  // namespace
}  // namespace data

// `name` must already have a slot. The parser comes back here for the templates this one uses,
// with the same chain and error list. Success is judged by whether `errors` grew, so an error in a
// template loaded on the way fails this one as well, which is built from it.
void data::SceneLibrary::Impl::resolve_template(const std::string& name, std::vector<std::string>& chain,
                                                std::vector<std::string>& errors) {
    TemplateSlot& slot = templates.find(name)->second;
    slot.state = TemplateSlot::State::loading;
    chain.push_back(name);
    const size_t before = errors.size();
    const std::string file = shown(slot.path);
    Json j;
    auto data = std::make_unique<TemplateData>();
    data->name = name;
    if (read_json_file(slot.path, file, j, errors)) {
        Parser parser(*this, file, errors, &chain);
        parser.parse_object(j, SpecPath(), data->root);
        if (errors.size() == before) {
            FileChecker checker(file, errors, checks, check_faults);
            checker.add_ids(data->root);
            checker.check(data->root);
        }
    }
    chain.pop_back();
    if (errors.size() == before) {
        // A root with neither id nor name takes the template's name, so its instances are not
        // called Object. A root without an id that is written with the name "Object" cannot be
        // told apart and gets it too.
        if (data->root.name == "Object" && data->root.id.empty()) data->root.name = name;
        slot.data = std::move(data);
        slot.state = TemplateSlot::State::ok;
    } else {
        slot.state = TemplateSlot::State::failed;
    }
}

void data::SceneLibrary::Impl::check_template_fields(std::vector<std::string>& errors) {
    // The path and name of the first template field in `o` naming a template that is not valid.
    auto bad_field = [&](const data::ObjectSpec& o, auto& self, std::string& path,
                         std::string& name) -> bool {
        for (const auto& c : o.components)
            for (const auto& f : c.fields)
                for (size_t i = 0; i < f.templates.size(); ++i) {
                    const std::string& t = f.templates[i];
                    if (t.empty()) continue;
                    auto it = templates.find(t);
                    if (it != templates.end() && it->second.state == data::TemplateSlot::State::ok) continue;
                    path = (f.info->kind == FieldKind::TemplateList ? f.path.index(i) : f.path).str();
                    name = t;
                    return true;
                }
        for (const auto& child : o.children)
            if (self(child, self, path, name)) return true;
        return false;
    };
    // One failure can cause the next, so the passes go on until one changes nothing. If a names b,
    // b names c and c is faulty, the first pass lets a through and fails b, the second fails a,
    // the third finds nothing. Each change takes one slot out of ok for good, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& [template_name, slot] : templates) {
            if (slot.state != data::TemplateSlot::State::ok) continue;
            std::string path, used;
            if (!bad_field(slot.data->root, bad_field, path, used)) continue;
            errors.push_back(shown(slot.path) + ": " + path + ": template \"" + used +
                             "\" has errors and cannot be used");
            slot.state = data::TemplateSlot::State::failed;
            // find_template, template_names and instantiate look at the data and not at the state,
            // so dropping it is what makes the template missing for them.
            slot.data.reset();
            changed = true;
        }
    }
}

data::SceneLibrary::SceneLibrary() : impl_(std::make_unique<Impl>()) {}
data::SceneLibrary::~SceneLibrary() = default;

void data::SceneLibrary::set_display_root(const std::string& folder) {
    impl_->display_root = folder;
}

// Has to be called before load_templates: a template is checked once, while it loads, so a check
// added afterwards does not see the templates already there.
void data::SceneLibrary::add_check(ComponentCheck check) {
    impl_->checks.push_back(std::move(check));
}

// All files get their slot before the first is loaded, so a template can use one that sorts after
// it. A later call with another folder skips the names it already has, and a template that failed
// is not tried again.
std::vector<std::string> data::SceneLibrary::load_templates(const std::string& folder) {
    std::vector<std::string> errors;
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        errors.push_back(impl_->shown(folder) + ": templates folder does not exist");
        return errors;
    }
    std::vector<std::string> added;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
        const std::string name = entry.path().stem().string();
        if (impl_->templates.count(name)) continue;
        impl_->templates[name].path = entry.path().string();
        added.push_back(name);
    }
    std::sort(added.begin(), added.end());  // directory order is not stable; messages should be
    for (const auto& name : added) {
        // It may have been loaded already, by a template earlier in the list that uses it.
        if (impl_->templates[name].state != TemplateSlot::State::unloaded) continue;
        std::vector<std::string> chain;
        impl_->resolve_template(name, chain, errors);
    }
    // Waits until all are loaded: run earlier, it would take templates not yet loaded for faulty
    // ones.
    impl_->check_template_fields(errors);
    errors.insert(errors.end(), impl_->check_faults.begin(), impl_->check_faults.end());
    impl_->check_faults.clear();
    return errors;
}

// Const, yet it changes the counter of made-up ids behind impl_, so two scene reads on one library
// must not overlap.
std::vector<std::string> data::SceneLibrary::check_scene(const std::string& path) const {
    std::vector<std::string> errors;
    ParsedScene scene;
    parse_scene(*impl_, path, scene, errors);
    return errors;
}

// The file is read and checked in full before the engine is asked to replace anything, so a faulty
// file leaves the running scene as it is. last_errors_ describes the latest attempt: filled on
// failure, emptied once a file has passed.
bool data::SceneLibrary::build_scene(Engine& engine, const SceneEntry& entry) {
    std::vector<std::string> errors;
    ParsedScene scene;
    parse_scene(*impl_, entry.file, scene, errors);
    if (!errors.empty()) {
        log::error("scene \"%s\" not loaded; it has %zu error(s):", entry.name.c_str(), errors.size());
        for (const auto& e : errors)
            log::error("  %s", e.c_str());
        last_errors_ = std::move(errors);
        return false;
    }
    last_errors_.clear();
    // The lambda captures the parsed scene by reference and the builder points into it, so
    // replace_scene has to run it before returning.
    engine.replace_scene(entry, [&] {
        Builder builder(*impl_);
        // One builder makes all root objects, and fields are set only after the last, so that
        // references can cross from one root to another.
        for (const auto& o : scene.objects)
            builder.build(engine, o, nullptr);
        builder.set_fields();
    });
    return true;
}

SceneObject* data::SceneLibrary::instantiate(Engine& engine, const TemplateRef& tmpl, Vec3 position,
                                             Quat rotation) {
    // The reference may carry the data or just a name, which is then looked up here. A template
    // that failed has no data in its slot, so it ends in the same message as an unknown one.
    const TemplateData* t = tmpl.data;
    if (!t) {
        auto it = impl_->templates.find(tmpl.name);
        if (it != impl_->templates.end()) t = it->second.data.get();
    }
    if (!t) {
        log::error("instantiate: no valid template \"%s\"; nothing made", tmpl.name.c_str());
        return nullptr;
    }
    // Creating, placing and setting fields all lie inside the batch; a return added before
    // end_batch would leave it open.
    engine.begin_batch();
    Builder builder(*impl_);
    SceneObject* root = builder.build(engine, t->root, nullptr);
    root->transform().set_position(position);
    root->transform().set_rotation(rotation);
    builder.set_fields();
    engine.end_batch();
    return root;
}

// An unknown or failed template still gives a reference, with its name and null data, so
// instantiate can name it in its message.
TemplateRef data::SceneLibrary::find_template(std::string_view name) const {
    auto it = impl_->templates.find(name);
    if (it == impl_->templates.end() || !it->second.data) return TemplateRef{std::string(name), nullptr};
    return TemplateRef{it->first, it->second.data.get()};
}

std::vector<std::string> data::SceneLibrary::template_names() const {
    std::vector<std::string> names;
    for (const auto& [name, slot] : impl_->templates)
        if (slot.data) names.push_back(name);
    return names;
}

// The view must hold an object: one that came from a find without a match has no name to give.
const std::string& data::ObjectView::name() const {
    return parsed_->name;
}

// Walks down by object names, not ids, one part per step: "Panel/Label" looks for Panel among the
// children, then for Label among Panel's. The first child of that name is taken. An empty path
// gives this object itself; no match gives a view of nothing, on which a further find gives
// nothing too.
data::ObjectView data::ObjectView::find(std::string_view path) const {
    const ObjectSpec* node = parsed_;
    while (node && !path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view head = path.substr(0, slash);
        const ObjectSpec* next = nullptr;
        for (const ObjectSpec& c : node->children)
            if (c.name == head) {
                next = &c;
                break;
            }
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return ObjectView(node);
}

// Also false for a type name the registry does not know, so a misspelt name looks the same as a
// missing component.
bool data::ObjectView::holds(std::string_view type_name) const {
    const TypeInfo* type = registry().find(type_name);
    if (!parsed_ || !type) return false;
    for (const ComponentSpec& c : parsed_->components)
        if (c.type->is_a(type->type)) return true;
    return false;
}

// Null when the field was not written, so a check has to know the component's default itself.
// Reference and template fields are found as well, but their `value` was not filled in: what they
// name is kept in refs and templates.
const FieldValue* data::ComponentView::field(std::string_view name) const {
    for (const FieldSpec& f : component_.fields)
        if (f.info->name == name) return &f.value;
    return nullptr;
}

// Reads and checks the files as the library does for a game, but builds no object and so needs no
// engine. Template errors do not stop the scenes from being checked; a faulty build list does, as
// the scene files are then not known.
std::vector<std::string> data::check_all(const std::string& build_list_path,
                                         const std::string& templates_folder, const std::string& display_root,
                                         const std::vector<ComponentCheck>& extra) {
    SceneLibrary lib;
    lib.set_display_root(display_root);
    for (const ComponentCheck& check : extra)
        lib.add_check(check);
    std::vector<std::string> errors = lib.load_templates(templates_folder);
    std::vector<SceneEntry> scenes;
    if (auto list_errors = read_build_list(build_list_path, scenes, display_root); !list_errors.empty()) {
        errors.insert(errors.end(), list_errors.begin(), list_errors.end());
        return errors;
    }
    for (const auto& entry : scenes) {
        auto more = lib.check_scene(entry.file);
        errors.insert(errors.end(), more.begin(), more.end());
    }
    return errors;
}

}  // namespace engine
