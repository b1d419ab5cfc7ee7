// The one table of component types: name, factory, scene-data fields, bindable methods and the class-wide
// fields worth showing in a state dump. The scene loader, UI bindings, delayed calls by name, the scene
// checker and the scenario runner all read it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Math.h"

namespace engine {

struct TemplateData;  // parsed template, owned by the scene data library

// A named template of scene data, instantiated at run time. Empty when unset.
struct TemplateRef {
    std::string name;
    const TemplateData* data = nullptr;
    explicit operator bool() const { return data != nullptr; }
    bool operator==(const TemplateRef& o) const { return name == o.name; }
};

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Color,
    Rotation,
    Object,
    Component,
    Template,
    IntList,
    FloatList,
    StringList,
    Vec3List,
    ObjectList,
    ComponentList,
    TemplateList,
};
const char* field_kind_name(FieldKind kind);
bool field_kind_is_list(FieldKind kind);

using FieldValue =
    std::variant<bool, int, float, std::string, Vec2, Vec3, Color, Quat, ObjectRef, ComponentRef, TemplateRef,
                 std::vector<int>, std::vector<float>, std::vector<std::string>, std::vector<Vec3>,
                 std::vector<ObjectRef>, std::vector<ComponentRef>, std::vector<TemplateRef>>;

struct TypeInfo;

struct FieldInfo {
    std::string name;
    FieldKind kind;
    std::type_index ref_type = typeid(void);  // component type a Component/ComponentList field holds
    std::function<FieldValue(const Component&)> get;
    std::function<void(Component&, const FieldValue&)> set;
    // Set on a StringList of bound calls ("Type.Method(argument)"): the name of the ObjectList field that
    // holds their targets, index for index. Checkers find every call through it rather than by field name.
    std::string call_targets;
};

enum class ArgKind { None, Int, Float, String };
const char* arg_kind_name(ArgKind kind);
using MethodArg = std::variant<std::monostate, int, float, std::string>;

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    void (Component::*plain)() = nullptr;  // set for methods without argument (delayed calls use it)
    std::function<void(Component&, const MethodArg&)> call;
};

// A class-wide (static) field, shown by state dumps and writable from scenarios.
struct StaticFieldInfo {
    std::string qualified_name;  // "Class.field"
    FieldKind kind;
    std::function<FieldValue()> get;
    std::function<void(const FieldValue&)> set;
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> is_instance;  // dynamic type test, for typed references
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<std::type_index> bases;  // registered base types, nearest first (typed references)
    bool has_update = false;
    bool has_fixed_update = false;

    // True when a component of this type can stand where `other` is expected.
    bool is_a(std::type_index other) const {
        if (other == type) return true;
        for (const auto& b : bases)
            if (b == other) return true;
        return false;
    }

    const FieldInfo* field(std::string_view n) const;
    const MethodInfo* method(std::string_view n) const;
    const MethodInfo* method(void (Component::*plain)()) const;
};

namespace detail {
template <class T>
struct FieldTraits;
template <>
struct FieldTraits<bool> {
    static constexpr FieldKind kind = FieldKind::Bool;
};
template <>
struct FieldTraits<int> {
    static constexpr FieldKind kind = FieldKind::Int;
};
template <>
struct FieldTraits<float> {
    static constexpr FieldKind kind = FieldKind::Float;
};
template <>
struct FieldTraits<std::string> {
    static constexpr FieldKind kind = FieldKind::String;
};
template <>
struct FieldTraits<Vec2> {
    static constexpr FieldKind kind = FieldKind::Vec2;
};
template <>
struct FieldTraits<Vec3> {
    static constexpr FieldKind kind = FieldKind::Vec3;
};
template <>
struct FieldTraits<Color> {
    static constexpr FieldKind kind = FieldKind::Color;
};
template <>
struct FieldTraits<Quat> {
    static constexpr FieldKind kind = FieldKind::Rotation;
};
template <>
struct FieldTraits<ObjectRef> {
    static constexpr FieldKind kind = FieldKind::Object;
};
template <>
struct FieldTraits<TemplateRef> {
    static constexpr FieldKind kind = FieldKind::Template;
};
template <>
struct FieldTraits<std::vector<int>> {
    static constexpr FieldKind kind = FieldKind::IntList;
};
template <>
struct FieldTraits<std::vector<float>> {
    static constexpr FieldKind kind = FieldKind::FloatList;
};
template <>
struct FieldTraits<std::vector<std::string>> {
    static constexpr FieldKind kind = FieldKind::StringList;
};
template <>
struct FieldTraits<std::vector<Vec3>> {
    static constexpr FieldKind kind = FieldKind::Vec3List;
};
template <>
struct FieldTraits<std::vector<ObjectRef>> {
    static constexpr FieldKind kind = FieldKind::ObjectList;
};
template <>
struct FieldTraits<std::vector<TemplateRef>> {
    static constexpr FieldKind kind = FieldKind::TemplateList;
};
template <class C>
struct FieldTraits<Ref<C>> {
    static constexpr FieldKind kind = FieldKind::Component;
    using Target = C;
};
template <class C>
struct FieldTraits<std::vector<Ref<C>>> {
    static constexpr FieldKind kind = FieldKind::ComponentList;
    using Target = C;
};

// Conversions between a C++ field and its FieldValue.
template <class M>
FieldValue to_value(const M& m) {
    if constexpr (FieldTraits<M>::kind == FieldKind::Component) {
        return ComponentRef(m.id());
    } else if constexpr (FieldTraits<M>::kind == FieldKind::ComponentList) {
        std::vector<ComponentRef> out;
        out.reserve(m.size());
        for (auto& r : m)
            out.emplace_back(r.id());
        return out;
    } else {
        return m;
    }
}
template <class M>
void from_value(M& m, const FieldValue& v) {
    if constexpr (FieldTraits<M>::kind == FieldKind::Component) {
        m = M(std::get<ComponentRef>(v).id());
    } else if constexpr (FieldTraits<M>::kind == FieldKind::ComponentList) {
        const auto& list = std::get<std::vector<ComponentRef>>(v);
        m.clear();
        for (auto& r : list)
            m.emplace_back(r.id());
    } else {
        m = std::get<M>(v);
    }
}

template <class T, class = void>
struct OverridesUpdate : std::false_type {};
template <class T>
struct OverridesUpdate<T, std::enable_if_t<!std::is_same_v<decltype(&T::update), void (Component::*)()>>>
    : std::true_type {};
template <class T, class = void>
struct OverridesFixedUpdate : std::false_type {};
template <class T>
struct OverridesFixedUpdate<
    T, std::enable_if_t<!std::is_same_v<decltype(&T::fixed_update), void (Component::*)()>>>
    : std::true_type {};
}  // namespace detail

class TypeRegistry;

// Fluent registration of one component type:
//   void MyGamePlay::reflect(TypeBuilder<MyGamePlay>& t) {
//       t.field("allScreens", &MyGamePlay::allScreens).method("SelectScreen", &MyGamePlay::SelectScreen)
//        .static_field("screenConter", &MyGamePlay::screenConter);
//   }
template <class T>
class TypeBuilder {
  public:
    TypeBuilder(TypeInfo& info, TypeRegistry& registry) : info_(info), registry_(registry) {}

    template <class M>
    TypeBuilder& field(std::string name, M T::*member) {
        using Traits = detail::FieldTraits<M>;
        FieldInfo f{std::move(name), Traits::kind, typeid(void), {}, {}, {}};
        if constexpr (Traits::kind == FieldKind::Component || Traits::kind == FieldKind::ComponentList)
            f.ref_type = typeid(typename Traits::Target);
        f.get = [member](const Component& c) { return detail::to_value(static_cast<const T&>(c).*member); };
        f.set = [member](Component& c, const FieldValue& v) {
            detail::from_value(static_cast<T&>(c).*member, v);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field reached through accessors (engine components that clamp or react on set).
    template <class M>
    TypeBuilder& property(std::string name, M (T::*getter)() const, void (T::*setter)(M)) {
        using Traits = detail::FieldTraits<M>;
        FieldInfo f{std::move(name), Traits::kind, typeid(void), {}, {}, {}};
        f.get = [getter](const Component& c) {
            return detail::to_value((static_cast<const T&>(c).*getter)());
        };
        f.set = [setter](Component& c, const FieldValue& v) {
            M m{};
            detail::from_value(m, v);
            (static_cast<T&>(c).*setter)(m);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A list of bound calls and the parallel list of the objects they run on (null or missing: the
    // component's own object), registered as two fields and marked as calls.
    TypeBuilder& calls(std::string name, std::vector<std::string> T::*calls_member, std::string targets_name,
                       std::vector<ObjectRef> T::*targets_member) {
        field(std::move(name), calls_member);
        info_.fields.back().call_targets = targets_name;
        return field(std::move(targets_name), targets_member);
    }

    TypeBuilder& method(std::string name, void (T::*fn)()) {
        MethodInfo m{std::move(name), ArgKind::None, static_cast<void (Component::*)()>(fn), {}};
        m.call = [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); };
        info_.methods.push_back(std::move(m));
        return *this;
    }
    template <class A>
    TypeBuilder& method(std::string name, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        MethodInfo m{std::move(name), ArgKind::None, nullptr, {}};
        if constexpr (std::is_same_v<Arg, int>)
            m.arg = ArgKind::Int;
        else if constexpr (std::is_same_v<Arg, float>)
            m.arg = ArgKind::Float;
        else if constexpr (std::is_same_v<Arg, std::string>)
            m.arg = ArgKind::String;
        else
            static_assert(std::is_same_v<Arg, int>,
                          "bindable methods take no argument, or one int, float or string");
        m.call = [fn](Component& c, const MethodArg& a) { (static_cast<T&>(c).*fn)(std::get<Arg>(a)); };
        info_.methods.push_back(std::move(m));
        return *this;
    }

    template <class M>
    TypeBuilder& static_field(std::string name, M* address);

    // Inherits the fields and methods of an already registered base type.
    template <class B>
    TypeBuilder& base();

  private:
    TypeInfo& info_;
    TypeRegistry& registry_;
};

class TypeRegistry {
  public:
    // Registers T (which has `static void reflect(TypeBuilder<T>&)`) under `name`.
    template <class T>
    void add(std::string name) {
        static_assert(std::is_base_of_v<Component, T>);
        auto info = std::make_unique<TypeInfo>();
        info->name = std::move(name);
        info->type = typeid(T);
        info->create = [] { return std::unique_ptr<Component>(new T()); };
        info->is_instance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
        info->has_update = detail::OverridesUpdate<T>::value;
        info->has_fixed_update = detail::OverridesFixedUpdate<T>::value;
        TypeBuilder<T> builder(*info, *this);
        T::reflect(builder);
        by_type_[info->type] = info.get();
        by_name_[info->name] = info.get();
        types_.push_back(std::move(info));
    }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index type) const;
    template <class T>
    const TypeInfo& get() const {
        const TypeInfo* t = find(typeid(T));
        if (!t) unregistered(typeid(T).name());
        return *t;
    }
    const std::vector<std::unique_ptr<TypeInfo>>& types() const { return types_; }

    void add_static(StaticFieldInfo info);
    const std::vector<StaticFieldInfo>& statics() const { return statics_; }
    const StaticFieldInfo* find_static(std::string_view qualified_name) const;

    // The process-wide registry (types are registered once at start-up).
    static TypeRegistry& instance();

  private:
    [[noreturn]] static void unregistered(const char* name);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::map<std::type_index, TypeInfo*> by_type_;
    std::map<std::string, TypeInfo*, std::less<>> by_name_;
    std::vector<StaticFieldInfo> statics_;
};

inline TypeRegistry& registry() {
    return TypeRegistry::instance();
}

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::static_field(std::string name, M* address) {
    StaticFieldInfo s{info_.name + "." + name, detail::FieldTraits<M>::kind, {}, {}};
    s.get = [address] { return detail::to_value(*address); };
    s.set = [address](const FieldValue& v) { detail::from_value(*address, v); };
    registry_.add_static(std::move(s));
    return *this;
}

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::base() {
    const TypeInfo& b = registry_.template get<B>();
    info_.bases.push_back(b.type);
    info_.bases.insert(info_.bases.end(), b.bases.begin(), b.bases.end());
    info_.fields.insert(info_.fields.end(), b.fields.begin(), b.fields.end());
    info_.methods.insert(info_.methods.end(), b.methods.begin(), b.methods.end());
    return *this;
}

// A typed field value read from `value` when it holds M (a convenience for tests and tools).
template <class M>
M value_as(const FieldValue& value) {
    M m{};
    detail::from_value(m, value);
    return m;
}

}  // namespace engine
