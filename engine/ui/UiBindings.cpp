// Parsing of bound calls ("Type.Method(arg)") against the type registry, and running them.
#include "engine/ui/UiBindings.h"

#include <charconv>
#include <exception>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The argument between the parentheses; empty text is no argument. An error text on failure.
std::string parse_arg(std::string_view text, MethodArg& out) {
    if (text.empty()) {
        out = std::monostate{};
        return {};
    }
    if (text.front() == '"') {
        std::string value;
        size_t i = 1;
        for (; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) ++i;
            value += text[i];
        }
        if (i >= text.size()) return "the string argument has no closing quote";
        if (i + 1 != text.size()) return "text after the string argument";
        out = std::move(value);
        return {};
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    int i = 0;
    if (auto [p, ec] = std::from_chars(first, last, i); ec == std::errc() && p == last) {
        out = i;
        return {};
    }
    float f = 0;
    if (auto [p, ec] = std::from_chars(first, last, f); ec == std::errc() && p == last) {
        out = f;
        return {};
    }
    return "the argument \"" + std::string(text) + "\" is neither a number nor a \"string\"";
}

const char* arg_text(const MethodArg& a) {
    switch (a.index()) {
        case 0:
            return "no argument";
        case 1:
            return "a whole number";
        case 2:
            return "a number";
        default:
            return "a string";
    }
}

// Fits the parsed argument to what the method takes; an error text when it cannot.
std::string fit_arg(const MethodInfo& m, MethodArg& arg) {
    switch (m.arg) {
        case ArgKind::None:
            if (std::holds_alternative<std::monostate>(arg)) return {};
            return std::string("takes no argument, got ") + arg_text(arg);
        case ArgKind::Int:
            if (std::holds_alternative<int>(arg)) return {};
            return std::string("takes a whole number, got ") + arg_text(arg);
        case ArgKind::Float:
            if (std::holds_alternative<float>(arg)) return {};
            if (const int* i = std::get_if<int>(&arg)) {
                arg = static_cast<float>(*i);
                return {};
            }
            return std::string("takes a number, got ") + arg_text(arg);
        case ArgKind::String:
            if (std::holds_alternative<std::string>(arg)) return {};
            return std::string("takes a \"string\", got ") + arg_text(arg);
    }
    return "has an unknown argument kind";
}

}  // namespace

void UiBindings::report(const Component& owner, size_t index, const std::string& problem) const {
    log::error("%s on \"%s\": %s[%zu] \"%s\": %s; the call is skipped", owner.type().name.c_str(),
               owner.object().name().c_str(), list_name_.c_str(), index, calls_[index].text.c_str(),
               problem.c_str());
}

void UiBindings::parse(const Component& owner, const char* list_name, const std::vector<std::string>& calls,
                       const std::vector<ObjectRef>& targets) {
    list_name_ = list_name;
    calls_.clear();
    calls_.reserve(calls.size());
    if (targets.size() > calls.size())
        log::error("%s on \"%s\": %s_targets has %zu entries for %zu calls; the extra targets are ignored",
                   owner.type().name.c_str(), owner.object().name().c_str(), list_name, targets.size(),
                   calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        Call& c = calls_.emplace_back();
        c.text = calls[i];
        if (i < targets.size()) {
            c.target = targets[i];
            c.has_target = targets[i].id().index != 0;
        }
        const std::string_view text = trim(c.text);
        std::string_view name = text;
        std::string_view arg_text;
        if (const size_t open = text.find('('); open != std::string_view::npos) {
            if (text.back() != ')') {
                report(owner, i, "expected Type.Method or Type.Method(argument)");
                continue;
            }
            name = trim(text.substr(0, open));
            arg_text = trim(text.substr(open + 1, text.size() - open - 2));
        }
        const size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) {
            report(owner, i, "expected Type.Method or Type.Method(argument)");
            continue;
        }
        const std::string_view type_name = name.substr(0, dot);
        const std::string_view method_name = name.substr(dot + 1);
        c.type = registry().find(type_name);
        if (!c.type) {
            report(owner, i, "no component type \"" + std::string(type_name) + "\"");
            continue;
        }
        c.method = c.type->method(method_name);
        if (!c.method) {
            report(owner, i, "no bindable method \"" + std::string(method_name) + "\" in " + c.type->name);
            continue;
        }
        if (std::string error = parse_arg(arg_text, c.arg); !error.empty()) {
            report(owner, i, error);
            continue;
        }
        if (std::string error = fit_arg(*c.method, c.arg); !error.empty()) {
            report(owner, i, c.type->name + "." + c.method->name + " " + error);
            continue;
        }
        c.valid = true;
    }
}

size_t UiBindings::valid_count() const {
    size_t n = 0;
    for (const Call& c : calls_)
        n += c.valid ? 1 : 0;
    return n;
}

void UiBindings::fire(const Component& owner) {
    // By index: a bound method may do anything, including adding calls through a re-parse.
    for (size_t i = 0; i < calls_.size(); ++i) {
        Call& c = calls_[i];
        if (!c.valid) continue;
        SceneObject* target = c.has_target ? c.target.get() : &owner.object();
        Component* component = target ? target->get_component(*c.type) : nullptr;
        if (!component) {
            if (c.warned.first()) {
                report(owner, i,
                       target ? "\"" + target->name() + "\" has no " + c.type->name + " component"
                              : std::string("the target object is gone"));
            }
            continue;
        }
        try {
            c.method->call(*component, c.arg);
        } catch (const std::exception& ex) {
            if (i < calls_.size()) report(owner, i, std::string("threw: ") + ex.what());
        } catch (...) {
            if (i < calls_.size()) report(owner, i, "threw an unknown exception");
        }
    }
}

}  // namespace engine
