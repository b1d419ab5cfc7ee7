// Bound calls ("Type.Method(arg)") read against the type registry, and running them.
#include "engine/ui/UiBindings.h"

#include <exception>

#include "engine/core/Log.h"
#include "engine/core/MethodCall.h"
#include "engine/core/SceneObject.h"

namespace engine {

// Turns call texts into resolved type, method and argument entries, then runs them. parse()
// rebuilds the list and marks an entry valid only once it has bound; fire() walks the list in
// order and looks up the component on the target at that moment. Both send an entry's failure
// through report() with its index and go on to the next one.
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
            // Index 0 counts as no target given, so fire() uses the owner's own object; with any
            // other handle, a lost target is reported instead.
            c.has_target = targets[i].id().index != 0;
        }
        BoundCall bound;
        if (std::string error = bind_call_text(registry(), c.text, bound); !error.empty()) {
            report(owner, i, error);
            // The failed entry stays in the list with valid false, so the indices in log lines
            // keep matching the scene data.
            continue;
        }
        c.type = bound.type;
        c.method = bound.method;
        c.arg = std::move(bound.arg);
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
            // The method may have re-parsed the list, so c is not used from here on, and the index
            // is checked before report() reads calls_[index].
            if (i < calls_.size()) report(owner, i, std::string("threw: ") + ex.what());
        } catch (...) {
            if (i < calls_.size()) report(owner, i, "threw an unknown exception");
        }
    }
}

}  // namespace engine
