// Fitting call arguments to registered methods, and reading the "Type.Method(argument)" call form.
#include "engine/core/MethodCall.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace engine {
namespace {

// Turns call text into a checked method and argument in three stages. parse_call_text() splits the
// text and classifies the argument, bind_call() looks up the type and method in the registry, and
// fit_method_arg() converts the argument to what the method takes; bind_call_text() chains them.
// Every stage that can fail returns an error message, where an empty string means success, so
// callers must test it before using the output.
std::string describe(const CallArg& a) {
    switch (a.kind) {
        case CallArg::Kind::None:
            return "no argument";
        case CallArg::Kind::Integer:
            return "a whole number";
        case CallArg::Kind::Number:
            return "a number";
        case CallArg::Kind::String:
            return "a string";
    }
    return "?";
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The text between the parentheses; empty text is no argument.
std::string parse_arg(std::string_view text, CallArg& out) {
    out = CallArg{};
    if (text.empty()) return {};
    if (text.front() == '"') {
        std::string value;
        size_t i = 1;
        // Stops at the first unescaped quote. An escaped quote or backslash is consumed as a pair,
        // so it can't end the string.
        for (; i < text.size() && text[i] != '"'; ++i) {
            if (text[i] == '\\' && i + 1 < text.size()) {
                const char e = text[++i];
                if (e != '"' && e != '\\')
                    return std::string("unknown escape \"\\") + e +
                           "\" in the string argument (only \\\" and \\\\)";
            }
            value += text[i];
        }
        if (i >= text.size()) return "the string argument has no closing quote";
        // i is at the closing quote, which has to be the last character: "a" b is refused.
        if (i + 1 != text.size()) return "text after the string argument";
        out.kind = CallArg::Kind::String;
        out.text = std::move(value);
        return {};
    }
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // Kept for numbers too, because the out-of-range messages in fit_method_arg() quote what was
    // written.
    out.text = std::string(text);
    // A point or exponent makes it a Number even when the value is whole, so 2.0 will not fit an
    // int method. The p == last test refuses trailing characters, as in 12ab.
    if (text.find_first_of(".eE") == std::string_view::npos) {
        if (auto [p, ec] = std::from_chars(first, last, out.integer); ec == std::errc() && p == last) {
            out.kind = CallArg::Kind::Integer;
            out.number = static_cast<double>(out.integer);
            return {};
        }
    }
    // Also whole numbers too long for 64 bits: they are numbers, just not usable as an int.
    if (auto [p, ec] = std::from_chars(first, last, out.number);
        ec == std::errc() && p == last && std::isfinite(out.number)) {
        out.kind = CallArg::Kind::Number;
        return {};
    }
    // A partial match may already have stored a value, so everything is cleared before the error
    // is returned.
    out = CallArg{};
    return "the argument \"" + std::string(text) + "\" is neither a number nor a \"string\"";
}

}  // namespace

// `out` is written only when the argument fits; a refusal leaves it as it was. The only conversion
// across kinds is a whole number passed to a float method, so 3 becomes 3.0.
std::string fit_method_arg(const TypeInfo& type, const MethodInfo& method, const CallArg& arg,
                           MethodArg& out) {
    const auto refuse = [&](const char* takes, const std::string& got) {
        return type.name + "." + method.name + " takes " + takes + ", got " + got;
    };
    switch (method.arg) {
        case ArgKind::None:
            if (arg.kind != CallArg::Kind::None) return refuse("no argument", describe(arg));
            out = std::monostate{};
            return {};
        case ArgKind::Int:
            if (arg.kind != CallArg::Kind::Integer) return refuse("a whole number", describe(arg));
            // The parsed integer is wider than int: 3000000000 parses as a whole number but is
            // refused here rather than wrapped by the cast.
            if (arg.integer < std::numeric_limits<int>::min() ||
                arg.integer > std::numeric_limits<int>::max())
                return refuse("a whole number", arg.text + ", which is out of range");
            out = static_cast<int>(arg.integer);
            return {};
        case ArgKind::Float:
            if (arg.kind != CallArg::Kind::Integer && arg.kind != CallArg::Kind::Number)
                return refuse("a number", describe(arg));
            // Narrowing a double beyond float's range is undefined, not infinity.
            if (std::fabs(arg.number) > std::numeric_limits<float>::max())
                return refuse("a number", arg.text + ", which is out of range");
            out = static_cast<float>(arg.number);
            return {};
        case ArgKind::String:
            if (arg.kind != CallArg::Kind::String) return refuse("a \"string\"", describe(arg));
            out = arg.text;
            return {};
    }
    return type.name + "." + method.name + " has an unknown argument kind";
}

// "Door.Open( 2 )" gives type Door, method Open and the integer 2. Empty parentheses mean the same
// as none. The type and method are stored before the argument is parsed, so `out` can be partly
// filled when an error comes back.
std::string parse_call_text(std::string_view text, CallText& out) {
    text = trim(text);
    std::string_view name = text;
    std::string_view arg_text;
    // The first parenthesis opens the argument and the last character must close it, so a string
    // argument may itself contain parentheses.
    if (const size_t open = text.find('('); open != std::string_view::npos) {
        if (text.back() != ')') return "expected Type.Method or Type.Method(argument)";
        name = trim(text.substr(0, open));
        arg_text = trim(text.substr(open + 1, text.size() - open - 2));
    }
    // Splits at the last dot of the name alone: a.b.M is method M of type a.b, and a decimal point
    // in the argument plays no part.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return "expected Type.Method or Type.Method(argument)";
    out.type = std::string(name.substr(0, dot));
    out.method = std::string(name.substr(dot + 1));
    return parse_arg(arg_text, out.arg);
}

std::string bind_call(const TypeRegistry& types, const CallText& call, BoundCall& out) {
    // Cleared first, and the type and method are set only once the argument fits, so after an
    // error both remain unset.
    out = BoundCall{};
    const TypeInfo* type = types.find(call.type);
    if (!type) return "no component type \"" + call.type + "\"";
    const MethodInfo* method = type->method(call.method);
    if (!method) return "no bindable method \"" + call.method + "\" in " + type->name;
    if (std::string error = fit_method_arg(*type, *method, call.arg, out.arg); !error.empty()) return error;
    out.type = type;
    out.method = method;
    return {};
}

std::string bind_call_text(const TypeRegistry& types, std::string_view text, BoundCall& out) {
    CallText call;
    if (std::string error = parse_call_text(text, call); !error.empty()) {
        // bind_call() isn't reached on a parse error, so `out` is cleared here to keep an earlier
        // binding from surviving the failure.
        out = BoundCall{};
        return error;
    }
    return bind_call(types, call, out);
}

}  // namespace engine
