// Look-ups in the type registry and the names of field and argument kinds used in messages.
#include "engine/core/TypeRegistry.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

// Serves the registry's read side: types are found through maps keyed by name and by C++ type,
// while fields, methods and statics are scanned in registration order. A failed lookup gives null
// and leaves the reaction to the caller; only TypeRegistry::get() turns it into an abort, through
// unregistered(). The kind names are phrases with their article, ready to drop into a message.
const char* field_kind_name(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            return "a boolean";
        case FieldKind::Int:
            return "an integer";
        case FieldKind::Float:
            return "a number";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vec2:
            return "an array of 2 numbers";
        case FieldKind::Vec3:
            return "an array of 3 numbers";
        case FieldKind::Color:
            return "an array of 3 or 4 numbers (colour)";
        case FieldKind::Rotation:
            return "an array of 3 numbers (Euler degrees)";
        case FieldKind::Object:
            return "an object reference \"#id\"";
        case FieldKind::Component:
            return "a component reference \"#id\" or \"#id:Type\"";
        case FieldKind::Template:
            return "a template name";
        case FieldKind::IntList:
            return "an array of integers";
        case FieldKind::FloatList:
            return "an array of numbers";
        case FieldKind::StringList:
            return "an array of strings";
        case FieldKind::Vec3List:
            return "an array of 3-number arrays";
        case FieldKind::ObjectList:
            return "an array of object references";
        case FieldKind::ComponentList:
            return "an array of component references";
        case FieldKind::TemplateList:
            return "an array of template names";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers that check
    // enum switches can point out a kind left out above.
    return "?";
}

bool field_kind_is_list(FieldKind kind) {
    // Relies on the enum's order: the list kinds run from IntList to the end, so a single-value
    // kind must be added before IntList.
    return kind >= FieldKind::IntList;
}

const char* arg_kind_name(ArgKind kind) {
    switch (kind) {
        case ArgKind::None:
            return "no argument";
        case ArgKind::Int:
            return "an integer";
        case ArgKind::Float:
            return "a number";
        case ArgKind::String:
            return "a string";
    }
    return "?";
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* TypeInfo::method(std::string_view n) const {
    // The first match wins, and base() appends copies of the inherited entries. A type that
    // registers its own method before calling base() hides the inherited one of that name; after
    // it, the inherited one is found.
    for (auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}

const MethodInfo* TypeInfo::method(void (Component::*plain)()) const {
    for (auto& m : methods)
        if (m.plain && m.plain == plain) return &m;
    return nullptr;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    // The map's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
    // Matches the exact type only; whether a type can stand in for a base is answered by
    // TypeInfo::is_a().
    auto it = by_type_.find(type);
    return it == by_type_.end() ? nullptr : it->second;
}

void TypeRegistry::add_static(StaticFieldInfo info) {
    // Growth can move the entries, so a pointer from find_static() may not outlive the next
    // add_static(). TypeInfo pointers do survive new registrations, being allocated one by one.
    statics_.push_back(std::move(info));
}

const StaticFieldInfo* TypeRegistry::find_static(std::string_view qualified_name) const {
    // The key is the type name, a dot and the field name, as static_field() joins them: "Door" and
    // "count" give "Door.count".
    for (auto& s : statics_)
        if (s.qualified_name == qualified_name) return &s;
    return nullptr;
}

TypeRegistry& TypeRegistry::instance() {
    // Built on first use, so registration code can call it whatever the order of static
    // initialisation.
    static TypeRegistry r;
    return r;
}

void TypeRegistry::unregistered(const char* name) {
    std::fprintf(stderr, "fatal: component type %s used before it was registered\n", name);
    // get() dereferences its pointer right after this call, so returning here would mean using
    // null.
    std::abort();
}

}  // namespace engine
