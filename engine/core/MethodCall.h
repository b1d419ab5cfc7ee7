// Calls of registered methods written as text: an argument as written, fitted to what a method takes, and
// the "Type.Method(argument)" form that scene data binds controls with.
//
// UI bindings, the scenario runner and the scene checker all read calls through these functions, so a call
// the checker accepts is one the game runs, and all three word their errors alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/TypeRegistry.h"

namespace engine {

// An argument as written, before it meets a method.
struct CallArg {
    enum class Kind { None, Integer, Number, String };
    Kind kind = Kind::None;
    int64_t integer = 0;  // Integer only
    double number = 0;    // Integer and Number
    std::string text;     // String: its contents; Integer and Number: the number as written
};

// Fits `arg` to what `method` (of `type`) takes: nothing; a whole number within int's range; any number
// within float's range (a whole number serves a float method); a string. Empty when it fits (`out` set),
// else the error, e.g. `UiProbe.Count takes a whole number, got a string`.
std::string fit_method_arg(const TypeInfo& type, const MethodInfo& method, const CallArg& arg,
                           MethodArg& out);

// A call as written: "Type.Method" or "Type.Method(argument)".
struct CallText {
    std::string type;
    std::string method;
    CallArg arg;
};

// Reads "Type.Method" or "Type.Method(argument)" (spaces around the parts are allowed). The argument is a
// whole number, a number ("2.5", "-1e3") or a double-quoted string with \" and \\ escapes; empty
// parentheses are no argument. Empty when well formed, else the error.
std::string parse_call_text(std::string_view text, CallText& out);

// A call resolved against the registry, ready to run on a component of `type`.
struct BoundCall {
    const TypeInfo* type = nullptr;
    const MethodInfo* method = nullptr;
    MethodArg arg;
};

// Finds the type and its bindable method and fits the argument. Empty when it resolves, else the error.
std::string bind_call(const TypeRegistry& types, const CallText& call, BoundCall& out);
// parse_call_text, then bind_call.
std::string bind_call_text(const TypeRegistry& types, std::string_view text, BoundCall& out);

}  // namespace engine
