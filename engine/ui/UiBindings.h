// Calls to component methods bound to a UI event in scene data.
//
// A list of calls is two parallel scene-data fields: a StringList of calls and an ObjectList of targets,
//   "on_click": ["LevelScript.PickUps", "MyGamePlay.SelectScreen(3)", "Menu.Show(\"Options\")"],
//   "on_click_targets": ["#level", "#game", null]
// A call is "Type.Method" or "Type.Method(argument)" where the argument is a whole number, a number
// ("2.5"; a whole number also serves a float method) or a double-quoted string with \" and \\ escapes.
// The text is read by bind_call_text (MethodCall.h), as the scene checker reads it.
// A missing or null target is the control's own object. The method runs on the first component of that
// type on the target, enabled or not. Bad entries are logged once with the control and the entry, and
// skipped; nothing here throws into the frame.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

namespace engine {

class UiBindings {
  public:
    // Reads the lists (at awake). `list_name` names the field in log lines, e.g. "on_click".
    void parse(const Component& owner, const char* list_name, const std::vector<std::string>& calls,
               const std::vector<ObjectRef>& targets);
    // Runs every valid call in order.
    void fire(const Component& owner);

    size_t size() const { return calls_.size(); }
    // The calls that passed parsing (unknown types, methods and wrong arguments do not).
    size_t valid_count() const;

  private:
    struct Call {
        std::string text;
        ObjectRef target;
        bool has_target = false;  // a target was given: its loss is an error, not "own object"
        const TypeInfo* type = nullptr;
        const MethodInfo* method = nullptr;
        MethodArg arg;
        bool valid = false;
        WarnOnce warned;  // for a missing target
    };
    void report(const Component& owner, size_t index, const std::string& problem) const;

    std::string list_name_;
    std::vector<Call> calls_;
};

}  // namespace engine
