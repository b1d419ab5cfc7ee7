// The scenario language: a tokenizer, a shape check per command, and the commands played against the engine.
#include "engine/headless/ScenarioRunner.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "engine/ads/AdSimulation.h"
#include "engine/core/Log.h"
#include "engine/core/MethodCall.h"
#include "engine/headless/StateDump.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/InputAxes.h"
#include "engine/ui/UiInput.h"

namespace engine::headless {

namespace {

// ---- tokens ------------------------------------------------------------------------------------------

bool parse_number(std::string_view word, Arg& out) {
    if (word.empty()) return false;
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    // std::from_chars takes a minus sign but no plus sign, so a leading '+' is stepped over by
    // hand.
    if (*begin == '+') ++begin;
    // The spelling decides the kind: "5" is an Integer, while "5.0" and "5e0" are Numbers and are
    // refused by commands that want a whole number. `out.kind` is set only on success, so the
    // tokenizer can still make a failed word a plain Word.
    const bool integral = word.find_first_of(".eE") == std::string_view::npos;
    if (integral) {
        int64_t v = 0;
        auto [p, ec] = std::from_chars(begin, end, v);
        // Trailing characters or an int64_t overflow end here, and the text then stays a word:
        // "12abc" is not the number 12.
        if (ec != std::errc() || p != end) return false;
        out.kind = Arg::Kind::Integer;
        out.integer = v;
        // An Integer fills both fields, so code that has tested is_number() can read `number`
        // without asking which kind it was.
        out.number = static_cast<double>(v);
        return true;
    }
    double d = 0;
    auto [p, ec] = std::from_chars(begin, end, d);
    // Qualified names such as Door.open contain a dot and come this way too. from_chars finds no
    // number at their start, so they are left to become words.
    if (ec != std::errc() || p != end || !std::isfinite(d)) return false;
    out.kind = Arg::Kind::Number;
    out.number = d;
    return true;
}

// Splits one line into its words, strings and numbers; false with `error` set on a broken string.
bool tokenize(std::string_view line, std::vector<Arg>& out, std::string& error) {
    size_t i = 0;
    while (i < line.size()) {
        const char ch = line[i];
        // '\r' counts as a blank so that files with Windows line ends read the same: run_file
        // opens them in binary and parse_scenario cuts only at '\n'.
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
        // Ends the line only outside quotes. Inside a string the loop below takes '#' as ordinary
        // text.
        if (ch == '#') break;
        Arg arg;
        if (ch == '"') {
            arg.kind = Arg::Kind::String;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\') {
                    // A backslash as the last character leaves `closed` false, so the message is
                    // about the missing quote and not about the escape.
                    if (i >= line.size()) break;
                    const char e = line[i++];
                    if (e != '"' && e != '\\') {
                        error =
                            std::string("unknown escape \"\\") + e + "\" in a string (only \\\" and \\\\)";
                        return false;
                    }
                    arg.text += e;
                } else {
                    arg.text += c;
                }
            }
            // parse_scenario hands over one line at a time, so a string must close on the line it
            // opens on.
            if (!closed) {
                error = "a string is not closed (missing \")";
                return false;
            }
        } else {
            // A bare word also ends at a quote or a '#', with no blank needed: tap"Door" gives the
            // word tap and the string Door, and 5#note gives the number 5. The branches above have
            // already taken those characters, so a word has at least one character and the outer
            // loop moves on.
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"' && line[i] != '#')
                ++i;
            arg.text = std::string(line.substr(start, i - start));
            // The text stays as written even for a number, so messages and `ads` settings repeat
            // 1.50 as 1.50 and not as 1.5.
            if (!parse_number(arg.text, arg)) arg.kind = Arg::Kind::Word;
        }
        out.push_back(std::move(arg));
    }
    return true;
}

// Names the kind along with the text, because the number 5 and the string "5" would otherwise look
// alike in an error message.
std::string describe(const Arg& a) {
    switch (a.kind) {
        case Arg::Kind::String:
            return "the string \"" + a.text + "\"";
        case Arg::Kind::Integer:
        case Arg::Kind::Number:
            return "the number " + a.text;
        case Arg::Kind::Word:
            break;
    }
    return "\"" + a.text + "\"";
}

// A quoted "==" is a String token and does not count as an operator.
bool is_operator(const Arg& a) {
    return a.kind == Arg::Kind::Word && (a.text == "==" || a.text == "!=" || a.text == "<" ||
                                         a.text == "<=" || a.text == ">" || a.text == ">=");
}

// "Class.member" with both halves present.
bool is_qualified(const Arg& a) {
    // 3.5 arrives as a Number and fails this test. The dot tests below then refuse .open, Door.
    // and A.b.c, so a caller can split at the first dot without looking further.
    if (a.kind != Arg::Kind::Word) return false;
    const size_t dot = a.text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < a.text.size() &&
           a.text.find('.', dot + 1) == std::string::npos;
}

// true and false are truth values only as bare words. Quoted, they are strings like any other.
bool is_value(const Arg& a) {
    return a.is_number() || a.kind == Arg::Kind::String ||
           (a.kind == Arg::Kind::Word && (a.text == "true" || a.text == "false"));
}

// ---- comparisons ------------------------------------------------------------------------------------

bool compare(double got, std::string_view op, double want) {
    // The margin is 0.0001 up to a wanted size of 1 and grows in proportion above it. For 50 it is
    // 0.005, so 50.004 equals 50 and 50.006 does not. Without it a float field set to 0.1 would
    // not equal the double read from the scenario's 0.1.
    const double tolerance = 1e-4 * std::max(1.0, std::fabs(want));
    const bool equal = std::fabs(got - want) <= tolerance;
    if (op == "==") return equal;
    if (op == "!=") return !equal;
    // The strict operators leave the margin out and the loose ones take it in, so they agree with
    // ==: for 50.004 against 50, > is false while >= and <= are both true.
    if (op == "<") return got < want && !equal;
    if (op == "<=") return got < want || equal;
    if (op == ">") return got > want && !equal;
    // Any operator not matched above would be treated as this one, so callers pass only text that
    // is_operator accepted at parse time.
    return got > want || equal;  // ">="
}

// Puts the quotes back round a string, so a message shows whether the scenario gave a name or a
// number.
std::string value_text(const Arg& a) {
    return a.kind == Arg::Kind::String ? "\"" + a.text + "\"" : a.text;
}

// ---- the commands -----------------------------------------------------------------------------------

using Args = std::vector<Arg>;
// Declared ahead because the two sides need each other: a ShapeCheck takes a CommandSpec, and a
// CommandSpec holds a ShapeCheck.
struct CommandSpec;

// The shapes a command's argument count does not settle: empty when the line is well formed, else why not
// (usage(command) for a plain "expected ...").
using ShapeCheck = std::string (*)(const CommandSpec& command, const Args& a);
// Carries out a well-formed command: empty, or why it could not be done or the expectation that failed.
using Handler = std::string (*)(ScenarioRunner& runner, const Args& a);

// One row of the command table. `check` works at parse time on the arguments alone, and `run` acts
// on the engine later. Handlers index and cast their arguments without testing them again, so
// loosening a check means adding the matching test to its handler.
struct CommandSpec {
    std::string_view name;
    // check_shape tests the count before it calls `check`, so both functions may read the first
    // min_args arguments freely, but any later one only after looking at the size.
    size_t min_args;
    size_t max_args;
    std::string_view usage;  // what a line of the wrong shape is told it should read
    ShapeCheck check;        // null: the count is all there is to check
    Handler run;
};

// The largest size_t, so the upper count test in check_shape cannot fail for commands that use it.
constexpr size_t k_any = std::numeric_limits<size_t>::max();

std::string usage(const CommandSpec& command) {
    return "expected " + std::string(command.usage);
}

// Shared by tap, down and up. Whether such an object exists is found out only when the command
// runs, since no engine is at hand while parsing.
std::string object_name_only(const CommandSpec& command, const Args& a) {
    return a[0].kind == Arg::Kind::String ? std::string() : usage(command);
}

// The first active, enabled component of `type`: on `object` when given, else anywhere in the scene.
Component* find_target(Engine& engine, const TypeInfo& type, const SceneObject* object) {
    // Returns the first match in component order. Disabled components are passed over, so an
    // object that has only a disabled one counts as having none.
    auto pick = [&](const SceneObject& o) -> Component* {
        for (const auto& c : o.components())
            if (c->enabled() && c->type().is_a(type.type)) return c.get();
        return nullptr;
    };
    // A named object is searched whether or not it is active. The hierarchy test belongs to the
    // scene-wide search, where the order of engine.objects() decides between several matches.
    if (object) return pick(*object);
    for (SceneObject* o : engine.objects())
        if (o->active_in_hierarchy())
            if (Component* c = pick(*o)) return c;
    return nullptr;
}

// A call's argument as the shape check let it through: a number or a string.
CallArg call_arg(const Arg& a) {
    // The kind keeps 1 and 1.0 distinct for bind_call, although both carry a usable `number`.
    CallArg out;
    out.kind = a.kind == Arg::Kind::String    ? CallArg::Kind::String
               : a.kind == Arg::Kind::Integer ? CallArg::Kind::Integer
                                              : CallArg::Kind::Number;
    out.integer = a.integer;
    out.number = a.number;
    out.text = a.text;
    return out;
}

// Also used by wait_scene, which passes its own CommandSpec so that the usage text names the right
// command. Whether the scene is in the build list is left to the handler.
std::string check_scene(const CommandSpec& command, const Args& a) {
    if (a[0].kind != Arg::Kind::String && a[0].kind != Arg::Kind::Integer) return usage(command);
    if (a[0].kind == Arg::Kind::Integer && a[0].integer < 0) return "a build index is 0 or more";
    return {};
}

std::string run_scene(ScenarioRunner& runner, const Args& a) {
    const SceneManager& scenes = runner.engine().scenes();
    // The quotes decide the lookup: "2" is a scene named 2, while a bare 2 is the build index.
    const SceneEntry* entry = a[0].kind == Arg::Kind::String ? scenes.entry(a[0].text)
                                                             : scenes.entry(static_cast<int>(a[0].integer));
    if (!entry) return "no scene " + value_text(a[0]) + " in the build list";
    return runner.load_scene(*entry);
}

std::string check_wait(const CommandSpec& command, const Args& a) {
    if (!a[0].is_number()) return usage(command);
    if (a[0].number < 0) return "a wait is 0 seconds or more";
    // Refusing an overlong wait here stops the scenario before it starts, and it bounds the frame
    // budget that ScenarioRunner::wait computes. The cast to long long keeps decimals out of the
    // message.
    if (a[0].number > ScenarioRunner::k_max_wait_seconds)
        return "a wait is at most " +
               std::to_string(static_cast<long long>(ScenarioRunner::k_max_wait_seconds)) + " game seconds";
    return {};
}

std::string run_wait(ScenarioRunner& runner, const Args& a) {
    return runner.wait(a[0].number);
}

std::string check_wait_scene(const CommandSpec& command, const Args& a) {
    if (std::string error = check_scene(command, a); !error.empty()) return error;
    // Unlike `wait`, this needs more than 0 seconds, since a bound of zero frames would give the
    // scene no chance to arrive.
    if (!a[1].is_number() || a[1].number <= 0) return usage(command);
    if (a[1].number > ScenarioRunner::k_max_wait_seconds)
        return "a wait is at most " +
               std::to_string(static_cast<long long>(ScenarioRunner::k_max_wait_seconds)) + " game seconds";
    return {};
}

// Frames until the scene comes in, however long whatever loads it takes, up to a bound counted in frames
// of the run's frame time (a stopped clock cannot stretch it); then the new scene's first frame, as `scene`
// steps it, so its components have started.
std::string run_wait_scene(ScenarioRunner& runner, const Args& a) {
    const SceneManager& scenes = runner.engine().scenes();
    const bool by_name = a[0].kind == Arg::Kind::String;
    // Fetches the active entry afresh at each call, because the frame stepped in between may have
    // switched scenes.
    auto arrived = [&] {
        const SceneEntry& active = scenes.active();
        return by_name ? active.name == a[0].text : active.build_index == a[0].integer;
    };
    // When the scene is already active the command succeeds without stepping a frame.
    if (arrived()) return {};
    // Rounds up so that a part of a frame still counts: with a frame time of 0.5, a limit of 2.2
    // seconds gives 4.4 and so 5 frames.
    const auto bound = static_cast<uint64_t>(std::ceil(a[1].number / runner.frame_time()));
    for (uint64_t frame = 0; frame < bound; ++frame) {
        runner.step_frames(1);
        if (arrived()) {
            runner.step_frames(1);
            return {};
        }
    }
    return "scene " + value_text(a[0]) + " did not come within " + a[1].text + " seconds; the scene is \"" +
           scenes.active().name + "\"";
}

std::string check_frames(const CommandSpec& command, const Args& a) {
    // The sign is tested before the cast below and the one in run_frames, because a negative count
    // turned into a uint64_t would become an enormous one.
    if (a[0].kind != Arg::Kind::Integer || a[0].integer < 0) return usage(command);
    if (static_cast<uint64_t>(a[0].integer) > ScenarioRunner::k_max_frames)
        return "frames steps at most " + std::to_string(ScenarioRunner::k_max_frames) + " frames";
    return {};
}

std::string run_frames(ScenarioRunner& runner, const Args& a) {
    runner.step_frames(static_cast<uint64_t>(a[0].integer));
    return {};
}

std::string check_pause(const CommandSpec& command, const Args& a) {
    return a[0].kind == Arg::Kind::Word && (a[0].text == "on" || a[0].text == "off") ? std::string()
                                                                                     : usage(command);
}

std::string run_pause(ScenarioRunner& runner, const Args& a) {
    // check_pause let through only `on` and `off`, so whatever is not `on` means off.
    runner.engine().set_paused(a[0].text == "on");
    return {};
}

std::string check_call(const CommandSpec& command, const Args& a) {
    const size_t n = a.size();
    // `i` steps over the optional object name, then the method, and ends at the optional argument.
    // For call "Door" Gate.open 3 it goes 0, 1, 2, and a fourth argument would be one too many.
    size_t i = 0;
    if (a[i].kind == Arg::Kind::String) ++i;
    // The size test must come first: in call "Door" the name is the only argument, and a[i] would
    // lie past the end.
    if (i >= n || !is_qualified(a[i])) return usage(command);
    ++i;
    if (i < n && !(a[i].is_number() || a[i].kind == Arg::Kind::String))
        return "a call's argument is a number or a \"string\", got " + describe(a[i]);
    if (i + 1 < n) return "too many arguments to call";
    return {};
}

std::string run_call(ScenarioRunner& runner, const Args& a) {
    size_t i = 0;
    const SceneObject* object = nullptr;
    if (a[0].kind == Arg::Kind::String) {
        // The object is looked up before the call is bound, so with both names wrong the message
        // is about the object.
        object = runner.engine().find_by_name_any(a[0].text);
        if (!object) return "no object named \"" + a[0].text + "\"";
        ++i;
    }
    const std::string& qualified = a[i].text;
    // The shape check promised exactly one dot with text on both sides, so the search cannot fail
    // and neither half is empty.
    const size_t dot = qualified.find('.');
    CallText call;
    call.type = qualified.substr(0, dot);
    call.method = qualified.substr(dot + 1);
    if (i + 1 < a.size()) call.arg = call_arg(a[i + 1]);
    BoundCall bound;
    // Binding comes before the search for a target because it supplies the type to search for. It
    // also returns its own message when the call does not fit the registered types.
    if (std::string error = bind_call(runner.types(), call, bound); !error.empty()) return error;
    Component* target = find_target(runner.engine(), *bound.type, object);
    if (!target)
        return object ? "object \"" + object->name() + "\" has no enabled " + bound.type->name + " component"
                      : "no active, enabled " + bound.type->name + " component in the scene";
    // A std::exception thrown by the called method becomes a failed command reported with its
    // scenario line, instead of unwinding out of the runner.
    try {
        bound.method->call(*target, bound.arg);
    } catch (const std::exception& ex) {
        return qualified + " threw: " + ex.what();
    }
    return {};
}

std::string check_set(const CommandSpec& command, const Args& a) {
    // Looks at the form alone. A misspelt field name passes here and fails in run_set when the
    // line is reached.
    return is_qualified(a[0]) && is_value(a[1]) ? std::string() : usage(command);
}

std::string run_set(ScenarioRunner& runner, const Args& a) {
    const StaticFieldInfo* field = runner.types().find_static(a[0].text);
    if (!field) return "no class-wide field \"" + a[0].text + "\"";
    const Arg& v = a[1];
    const bool is_bool_word = v.kind == Arg::Kind::Word;
    switch (field->kind) {
        case FieldKind::Bool:
            // A Bool takes the words true and false or the whole numbers 0 and 1. The number 2 and
            // the quoted "true" are both refused.
            if (is_bool_word)
                field->set(v.text == "true");
            else if (v.kind == Arg::Kind::Integer && (v.integer == 0 || v.integer == 1))
                field->set(v.integer == 1);
            else
                return a[0].text + " is true or false, got " + describe(v);
            return {};
        case FieldKind::Int:
            // The range is tested on the 64-bit value before the cast, so 3000000000 is refused
            // and not silently changed. 2.0 is refused as well, being a Number and not an Integer.
            if (v.kind == Arg::Kind::Integer && v.integer >= std::numeric_limits<int>::min() &&
                v.integer <= std::numeric_limits<int>::max())
                field->set(static_cast<int>(v.integer));
            else if (is_bool_word)
                field->set(v.text == "true" ? 1 : 0);
            else
                return a[0].text + " is a whole number, got " + describe(v);
            return {};
        case FieldKind::Float:
            // Both number kinds pass and both fill `number`, so a Float field can be set with 2 as
            // well as 2.5.
            if (!v.is_number()) return a[0].text + " is a number, got " + describe(v);
            field->set(static_cast<float>(v.number));
            return {};
        case FieldKind::String:
            if (v.kind != Arg::Kind::String) return a[0].text + " is a \"string\", got " + describe(v);
            field->set(v.text);
            return {};
        default:
            return a[0].text + " holds " + field_kind_name(field->kind) + ", which a scenario cannot set";
    }
}

// KEY VALUE pairs, one or more.
std::string check_store(const CommandSpec& command, const Args& a) {
    // An even count guarantees that a[i + 1] exists for each key in this loop and in the one in
    // run_store.
    if (a.size() % 2 != 0) return usage(command);
    for (size_t i = 0; i < a.size(); i += 2) {
        // A key may be bare or quoted, but a bare key that reads as a number is refused. A value
        // must be written without a dot or an exponent.
        if (a[i].is_number() || a[i + 1].kind != Arg::Kind::Integer) return usage(command);
        if (a[i].text.empty()) return "a store key is not empty";
        // Keeps the casts to int32_t in run_store exact.
        if (a[i + 1].integer < std::numeric_limits<int32_t>::min() ||
            a[i + 1].integer > std::numeric_limits<int32_t>::max())
            return "a store value is a 32-bit whole number, got " + a[i + 1].text;
    }
    return {};
}

// One pair is one write; several are written as one change, as the game writes values that belong together.
std::string run_store(ScenarioRunner& runner, const Args& a) {
    ProgressStore* store = runner.engine().store();
    // Nothing at parse time can tell whether the run has a store, so a well-formed line may still
    // end here.
    if (!store) return "this run has no progress store";
    if (a.size() == 2) {
        store->write(a[0].text, static_cast<int32_t>(a[1].integer));
        return {};
    }
    std::vector<StoreEntry> entries;
    for (size_t i = 0; i < a.size(); i += 2)
        entries.push_back({a[i].text, static_cast<int32_t>(a[i + 1].integer)});
    if (!store->write_all(entries)) return "the store refused the change (see the log)";
    return {};
}

bool is_activity(const Arg& a) {
    return a.kind == Arg::Kind::Word && (a.text == "active" || a.text == "inactive");
}

bool is_store_word(const Arg& a) {
    return a.kind == Arg::Kind::Word && a.text == "store";
}

bool is_scene_word(const Arg& a) {
    return a.kind == Arg::Kind::Word && a.text == "scene";
}

std::string check_expect(const CommandSpec& command, const Args& a) {
    // The count and the first word pick the form. A line that opens like one form but breaks later
    // is told that form's own shape, while a wrong count, as in expect store coins 5, falls
    // through to the general usage text.
    const size_t n = a.size();
    if (n == 2 && is_activity(a[0]))
        return a[1].kind == Arg::Kind::String ? std::string()
                                              : "expected expect " + a[0].text + " \"Object Name\"";
    if (n == 2 && is_scene_word(a[0]))
        return a[1].kind == Arg::Kind::String || a[1].kind == Arg::Kind::Integer
                   ? std::string()
                   : "expected expect scene \"NAME\" or expect scene INDEX";
    if (n == 4 && is_store_word(a[0])) {
        if (a[1].is_number() || !is_operator(a[2]) || !a[3].is_number())
            return "expected expect store KEY OP NUMBER";
        return {};
    }
    if (n == 3 && is_qualified(a[0]) && is_operator(a[1]) && is_value(a[2])) {
        // expect_field judges text by equality alone, so an ordering operator has to be stopped
        // here.
        if (a[2].kind == Arg::Kind::String && a[1].text != "==" && a[1].text != "!=")
            return "a string is compared with == or != only";
        return {};
    }
    return usage(command);
}

std::string expect_activity(ScenarioRunner& runner, const Args& a) {
    const SceneObject* o = runner.engine().find_by_name_any(a[1].text);
    const bool want = a[0].text == "active";
    // A missing object fails `expect inactive` too, so a misspelt name cannot pass as an inactive
    // object.
    if (!o) return "expected \"" + a[1].text + "\" " + a[0].text + ", got no object of that name";
    if (o->active_in_hierarchy() != want)
        return "expected \"" + a[1].text + "\" " + a[0].text + ", got " + (want ? "inactive" : "active");
    return {};
}

std::string expect_store(ScenarioRunner& runner, const Args& a) {
    ProgressStore* store = runner.engine().store();
    // A run without a store fails the expectation outright and does not treat the key as 0.
    if (!store) return "this run has no progress store";
    const double got = store->read(a[1].text);
    if (compare(got, a[2].text, a[3].number)) return {};
    return "expected store " + a[1].text + " " + a[2].text + " " + a[3].text + ", got " + format_number(got);
}

std::string expect_scene(ScenarioRunner& runner, const Args& a) {
    const SceneEntry& active = runner.engine().scenes().active();
    const bool by_name = a[1].kind == Arg::Kind::String;
    // Matches by name or by build index, whichever the line gave. The message below shows both for
    // the active scene, so either form can be corrected from it.
    if (by_name ? active.name == a[1].text : active.build_index == a[1].integer) return {};
    return "expected scene " + value_text(a[1]) + ", got \"" + active.name + "\" (build index " +
           std::to_string(active.build_index) + ")";
}

std::string expect_field(ScenarioRunner& runner, const Args& a) {
    const StaticFieldInfo* field = runner.types().find_static(a[0].text);
    if (!field) return "no class-wide field \"" + a[0].text + "\"";
    const std::string& op = a[1].text;
    const Arg& want = a[2];
    const FieldValue value = field->get();
    std::string got;
    bool ok = false;
    if (want.kind == Arg::Kind::String) {
        // Text is compared only with a String field. This test also guards the std::get below,
        // which would throw on any other type.
        if (field->kind != FieldKind::String) return a[0].text + " is not text; compare it with a number";
        const std::string& s = std::get<std::string>(value);
        // True when equality turns out as the operator asks. With a field of "a" and a wanted "b",
        // == gives false == true and fails, while != gives false == false and passes.
        ok = (s == want.text) == (op == "==");
        got = "\"" + s + "\"";
    } else {
        double number = 0;
        // Bool fields become 0 or 1 so that all remaining kinds go through the same numeric
        // compare(). A Bool can therefore be tested with == true or with == 1.
        if (field->kind == FieldKind::Bool)
            number = std::get<bool>(value) ? 1 : 0;
        else if (field->kind == FieldKind::Int)
            number = std::get<int>(value);
        else if (field->kind == FieldKind::Float)
            number = std::get<float>(value);
        else
            return a[0].text + " holds " + field_kind_name(field->kind) + ", which expect cannot compare";
        // A truth word stands for 1 or 0 whatever the field's kind, so an Int field holding 2 is
        // not equal to true.
        const double wanted = want.kind == Arg::Kind::Word ? (want.text == "true" ? 1 : 0) : want.number;
        ok = compare(number, op, wanted);
        got = field->kind == FieldKind::Bool ? (number != 0 ? "true" : "false") : format_number(number);
    }
    if (ok) return {};
    return "expected " + a[0].text + " " + op + " " + value_text(want) + ", got " + got;
}

// Tells the forms apart by the first word, as check_expect did. The words store, scene, active and
// inactive contain no dot, so they cannot be mistaken for Class.field, and the last case needs no
// test of its own. A new form needs a branch in both functions.
std::string run_expect(ScenarioRunner& runner, const Args& a) {
    if (is_activity(a[0])) return expect_activity(runner, a);
    if (is_store_word(a[0])) return expect_store(runner, a);
    if (is_scene_word(a[0])) return expect_scene(runner, a);
    return expect_field(runner, a);
}

std::string check_dump(const CommandSpec& command, const Args& a) {
    // This command has a minimum of zero arguments, so the empty case must be tested before a[0]
    // is read.
    return a.empty() || a[0].kind == Arg::Kind::String ? std::string() : usage(command);
}

std::string run_dump(ScenarioRunner& runner, const Args& a) {
    // Without an argument the pointer stays null and is passed on as it is. A name that matches
    // nothing is an error and does not fall back to that case.
    const SceneObject* o = nullptr;
    if (!a.empty()) {
        o = runner.engine().find_by_name_any(a[0].text);
        if (!o) return "no object named \"" + a[0].text + "\"";
    }
    runner.dump(o);
    return {};
}

// Null when the engine has no UiInput service, so each handler that calls this tests the result
// first.
UiInput* touch_input(ScenarioRunner& runner) {
    return runner.engine().find_service<UiInput>();
}

// A press, release or both on the control named by a[0], and the frame that delivers it.
template <bool (UiInput::*act)(SceneObject&, std::string&)>
std::string run_touch(ScenarioRunner& runner, const Args& a, const char* command) {
    // tap, down and up share this body and differ only in the UiInput method given as `act`;
    // `command` serves the error text alone.
    UiInput* ui = touch_input(runner);
    if (!ui) return "this run has no touch input";
    SceneObject* target = runner.engine().find_by_name_any(a[0].text);
    if (!target) return "no object named \"" + a[0].text + "\"";
    std::string why;
    // When the control refuses the touch, `why` carries the reason and no frame is stepped.
    if (!(ui->*act)(*target, why)) return std::string(command) + " \"" + a[0].text + "\": " + why;
    runner.step_frames(1);
    return {};
}

std::string run_tap(ScenarioRunner& runner, const Args& a) {
    return run_touch<&UiInput::tap>(runner, a, "tap");
}

std::string run_down(ScenarioRunner& runner, const Args& a) {
    return run_touch<&UiInput::press>(runner, a, "down");
}

std::string run_up(ScenarioRunner& runner, const Args& a) {
    return run_touch<&UiInput::release>(runner, a, "up");
}

std::string check_stick(const CommandSpec& command, const Args& a) {
    if (!a[0].is_number() || !a[1].is_number()) return usage(command);
    // Each axis is limited on its own, so stick 1 1 is accepted even though its length is about
    // 1.41.
    if (std::fabs(a[0].number) > 1 || std::fabs(a[1].number) > 1)
        return "a stick deflection is -1 to 1 on each axis";
    return {};
}

// A stick deflection or drag of (a[0], a[1]), held or moved from the next frame on.
template <bool (UiInput::*act)(Vec2, std::string&)>
std::string run_motion(ScenarioRunner& runner, const Args& a, const char* command) {
    // Unlike run_touch, this steps no frame. A scenario can set a stick and a drag one after the
    // other and then let `frames` or `wait` play them together.
    UiInput* ui = touch_input(runner);
    if (!ui) return "this run has no touch input";
    std::string why;
    if (!(ui->*act)({static_cast<float>(a[0].number), static_cast<float>(a[1].number)}, why))
        return std::string(command) + ": " + why;
    return {};
}

std::string run_stick(ScenarioRunner& runner, const Args& a) {
    return run_motion<&UiInput::set_stick>(runner, a, "stick");
}

std::string check_drag(const CommandSpec& command, const Args& a) {
    if (!a[0].is_number() || !a[1].is_number()) return usage(command);
    // Measured on the double values, before run_motion narrows them to float, and in both
    // directions of each axis.
    if (std::fabs(a[0].number) > ScenarioRunner::k_max_drag_pixels ||
        std::fabs(a[1].number) > ScenarioRunner::k_max_drag_pixels)
        return "a drag moves at most " +
               std::to_string(static_cast<long long>(ScenarioRunner::k_max_drag_pixels)) +
               " pixels a frame on each axis";
    return {};
}

std::string run_drag(ScenarioRunner& runner, const Args& a) {
    return run_motion<&UiInput::drag>(runner, a, "drag");
}

std::string check_axis(const CommandSpec& command, const Args& a) {
    if (a[0].kind != Arg::Kind::String || !a[1].is_number()) return usage(command);
    // The axis names are known without an engine, so a wrong one is caught while parsing and
    // answered with the whole list.
    if (!is_input_axis(a[0].text)) {
        std::string names;
        // The first name gets only its opening quote and later ones a comma before it, which gives
        // "A", "B".
        for (std::string_view n : k_input_axes)
            names += (names.empty() ? "\"" : ", \"") + std::string(n) + "\"";
        return "no input axis \"" + a[0].text + "\" (the axes are " + names + ")";
    }
    if (std::fabs(a[1].number) > 1) return "an axis value is -1 to 1";
    return {};
}

std::string run_axis(ScenarioRunner& runner, const Args& a) {
    UiInput* ui = touch_input(runner);
    if (!ui) return "this run has no input axes";
    // Only sets the value; a later command such as `frames` or `wait` has to step the game.
    ui->set_axis(a[0].text, static_cast<float>(a[1].number));
    return {};
}

// Reads 0, 1, true or false and leaves `on` untouched when it returns false. 1.0 and the quoted
// "true" are not accepted.
bool switch_value(const Arg& a, bool& on) {
    if (a.kind == Arg::Kind::Integer && (a.integer == 0 || a.integer == 1)) {
        on = a.integer == 1;
        return true;
    }
    if (a.kind == Arg::Kind::Word && (a.text == "true" || a.text == "false")) {
        on = a.text == "true";
        return true;
    }
    return false;
}

std::string check_online(const CommandSpec& command, const Args& a) {
    // The value read is thrown away here, as only its form matters while parsing. run_online reads
    // the same argument again.
    bool on = false;
    return switch_value(a[0], on) ? std::string() : usage(command);
}

std::string run_online(ScenarioRunner& runner, const Args& a) {
    // The setter is an optional part of RunnerOptions, so it is tested before it is called.
    if (!runner.set_online()) return "this run has no internet setting";
    bool on = false;
    // The result can be ignored because check_online has already accepted this argument.
    switch_value(a[0], on);
    runner.set_online()(on);
    return {};
}

// The words of an `ads` line as one setting text, numbers as written.
std::string ad_setting_text(const Args& a) {
    // Strings lose their quotes here: the tokens a "b c" 0.50 become the text a b c 0.50. The
    // check and the handler both build their text this way, so they judge the same words.
    std::string text;
    for (const Arg& arg : a) {
        if (!text.empty()) text += ' ';
        text += arg.text;
    }
    return text;
}

// Settings are read at parse time too, so a misspelt one stops the scenario before it starts.
std::string check_ads(const CommandSpec&, const Args& a) {
    // Filled only to see whether the setting parses, then dropped. run_ads applies the same text
    // to the real simulation.
    ads::AdSettings scratch;
    std::string error;
    return ads::parse_ad_setting(ad_setting_text(a), scratch, error) ? std::string() : error;
}

std::string run_ads(ScenarioRunner& runner, const Args& a) {
    auto* sim = runner.engine().find_service<ads::AdSimulation>();
    if (!sim) return "this run has no simulated ad networks";
    // Must be read before apply_setting, which may change it.
    const bool was_online = sim->settings().online;
    std::string error;
    if (!sim->apply_setting(ad_setting_text(a), error)) return error;
    // Passes a change of the simulation's online state on to the run's own setting, so the two do
    // not drift apart. Since the values differ, !was_online is the new one. A setting that leaves
    // the online state alone does not call the setter.
    if (runner.set_online() && sim->settings().online != was_online) runner.set_online()(!was_online);
    return {};
}

// Every command of the language; ScenarioRunner.h describes them for scenario writers.
constexpr CommandSpec k_commands[] = {
    {"scene", 1, 1, "scene \"NAME\" or scene INDEX", check_scene, run_scene},
    {"wait", 1, 1, "wait SECONDS", check_wait, run_wait},
    {"frames", 1, 1, "frames COUNT (a whole number, 0 or more)", check_frames, run_frames},
    {"wait_scene", 2, 2, "wait_scene \"NAME\"|INDEX MAX_SECONDS", check_wait_scene, run_wait_scene},
    {"pause", 1, 1, "pause on or pause off", check_pause, run_pause},
    // The shape check counts the rest: an object name may come first.
    {"call", 1, k_any, "call Type.Method [ARG] or call \"Object\" Type.Method [ARG]", check_call, run_call},
    {"set", 2, 2, "set Class.field VALUE (true, false, a number or a \"string\")", check_set, run_set},
    {"store", 2, k_any, "store KEY VALUE [KEY VALUE ...] (whole numbers)", check_store, run_store},
    {"expect", 2, 4,
     "expect Class.field OP VALUE, expect store KEY OP NUMBER, expect scene \"NAME\"|INDEX, or expect "
     "active|inactive \"Name\"",
     check_expect, run_expect},
    {"dump", 0, 1, "dump or dump \"Object Name\"", check_dump, run_dump},
    {"tap", 1, 1, "tap \"Object Name\"", object_name_only, run_tap},
    {"down", 1, 1, "down \"Object Name\"", object_name_only, run_down},
    {"up", 1, 1, "up \"Object Name\"", object_name_only, run_up},
    {"stick", 2, 2, "stick X Y (each -1 to 1)", check_stick, run_stick},
    {"drag", 2, 2, "drag DX DY (pixels, y up)", check_drag, run_drag},
    {"axis", 2, 2, "axis \"Name\" VALUE (-1 to 1)", check_axis, run_axis},
    {"online", 1, 1, "online 0|1 (or true|false)", check_online, run_online},
    {"ads", 1, k_any, "ads SETTING (see engine/ads/AdSettings.h)", check_ads, run_ads},
};

// Matches the name exactly, including upper and lower case. The pointer leads into the constant
// table and stays valid for the whole program; it is null for an unknown name.
const CommandSpec* find_command(std::string_view name) {
    for (const CommandSpec& command : k_commands)
        if (command.name == name) return &command;
    return nullptr;
}

// Checks the argument shapes of one command; empty when it is well formed.
std::string check_shape(const Command& c) {
    const CommandSpec* command = find_command(c.name);
    if (!command) return "unknown command \"" + c.name + "\"";
    // The count comes first because the checks index their arguments without testing the size.
    if (c.args.size() < command->min_args || c.args.size() > command->max_args) return usage(*command);
    return command->check ? command->check(*command, c.args) : std::string();
}

}  // namespace

// ---- parsing --------------------------------------------------------------------------------------------

ParseResult parse_scenario(std::string_view text, std::string name) {
    ParseResult result;
    result.scenario.name = name;
    int line_no = 0;
    size_t pos = 0;
    // With <= an empty text still gets one pass. For "a\nb", of size 3, the lines start at 0 and
    // 2, and pos then becomes 4 and ends the loop. A final '\n' yields one more empty line, which
    // is skipped.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // Counted before any `continue`, so blank and comment lines are included and the numbers
        // in messages match the file.
        ++line_no;
        pos = end + 1;

        std::vector<Arg> tokens;
        std::string error;
        if (!tokenize(line, tokens, error)) {
            result.errors.push_back(name + ":" + std::to_string(line_no) + ": " + error);
            // Parsing goes on after a bad line, so one run reports each line that needs attention,
            // with at most one message per line.
            continue;
        }
        if (tokens.empty()) continue;
        if (tokens[0].kind != Arg::Kind::Word) {
            result.errors.push_back(name + ":" + std::to_string(line_no) +
                                    ": a line starts with a command, got " + describe(tokens[0]));
            continue;
        }
        Command c;
        c.line = line_no;
        c.name = tokens[0].text;
        // Moves the arguments out of `tokens`; the command name at index 0 was copied just before
        // and is left out.
        c.args.assign(std::make_move_iterator(tokens.begin() + 1), std::make_move_iterator(tokens.end()));
        if (std::string problem = check_shape(c); !problem.empty()) {
            result.errors.push_back(name + ":" + std::to_string(line_no) + ": " + problem);
            continue;
        }
        // Only commands that passed check_shape get this far, and run() and the handlers rely on
        // it.
        result.scenario.commands.push_back(std::move(c));
    }
    return result;
}

// A scenario that does not parse and one that fails while playing both give 1, so the exit code
// alone does not tell them apart.
int exit_code(Outcome outcome) {
    return outcome == Outcome::passed ? 0 : 1;
}

// ---- running --------------------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(Engine& engine, RunnerOptions options)
    : engine_(engine),
      types_(options.types ? options.types : &TypeRegistry::instance()),
      frame_time_(options.frame_time > 0 ? options.frame_time : 1.0f / 60.0f),
      out_(options.out ? options.out : &std::cout),
      err_(options.err ? options.err : &std::cerr),
      set_online_(std::move(options.set_online)) {}

Outcome ScenarioRunner::run_file(const std::string& path) {
    // Binary mode hands the bytes over unchanged on each platform and leaves '\r' to the
    // tokenizer.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *err_ << path << ": cannot open the scenario file\n";
        return Outcome::syntax_error;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The path doubles as the scenario's name, so messages read path:line: problem.
    return run_text(text.str(), path);
}

Outcome ScenarioRunner::run_text(std::string_view text, const std::string& name) {
    ParseResult parsed = parse_scenario(text, name);
    // Nothing is played unless the whole text parsed: a mistake on the last line keeps the first
    // command from running.
    if (!parsed.ok()) {
        for (const std::string& e : parsed.errors)
            *err_ << e << "\n";
        return Outcome::syntax_error;
    }
    return run(parsed.scenario);
}

// Passes the same fixed frame time for each frame, so a scenario steps the game alike on a slow
// and a fast machine.
void ScenarioRunner::step_frames(uint64_t frames) {
    for (uint64_t i = 0; i < frames; ++i)
        engine_.step_frame(frame_time_);
}

std::string ScenarioRunner::wait(double seconds) {
    // Tolerates float steps that land a hair short of the target.
    const double target = engine_.time().time() + seconds - 1e-6;
    // Refused at once, without using up the frame budget. A wait that is already over, such as
    // wait 0, still succeeds while the game is paused.
    if (engine_.paused() && engine_.time().time() < target)
        return "the game is paused: no game time passes until `pause off`";
    // The frames the wait takes at full speed, and as many again as a slowed game may hold it.
    const uint64_t budget = static_cast<uint64_t>(std::ceil(seconds / frame_time_)) + k_max_wait_frames;
    uint64_t frames = 0;
    // Runs on game time and not on a frame count. At full speed with a frame time of 0.25, a wait
    // of 1 takes 4 frames and a wait of 1.1 takes 5, ending a little late. A slowed game takes
    // more, and one that pauses itself midway runs into the budget.
    while (engine_.time().time() < target) {
        if (++frames > budget)
            return "the wait did not see " + format_number(seconds) + " game seconds pass in " +
                   std::to_string(budget) + " frames (time scale " + format_number(engine_.time().scale()) +
                   ")";
        engine_.step_frame(frame_time_);
    }
    return {};
}

std::string ScenarioRunner::load_scene(const SceneEntry& entry) {
    // The game may ask for a scene of its own in the frame this one is asked for (a button's delayed load, a
    // level's end). The later request of a frame wins, so the game's scene comes in; the scenario then asks
    // once more, so it goes on in the scene it named.
    for (int attempt = 0;; ++attempt) {
        // Taken before the request, so that the count afterwards tells two failures apart: no
        // scene was loaded at all, or the game loaded a different one.
        const uint64_t loads = engine_.scene_loads();
        // The request takes effect in the frame stepped next, so the active entry means something
        // only after that step.
        engine_.scenes().load_entry(entry);
        engine_.step_frame(frame_time_);
        const SceneEntry& active = engine_.scenes().active();
        // Name and build index must both match for the scene to count as the one asked for.
        if (active.name == entry.name && active.build_index == entry.build_index) break;
        if (engine_.scene_loads() == loads)
            return "scene \"" + entry.name + "\" did not load (see the errors above)";
        // The first miss falls through to a second try. Ending on the second keeps a game that
        // asks for its own scene each time from holding this loop forever.
        if (attempt == 1)
            return "scene \"" + entry.name + "\" did not load: the game loaded \"" + active.name +
                   "\" in its frame, twice";
    }
    // And the scene's first frame, so its components have started when the next command runs.
    engine_.step_frame(frame_time_);
    return {};
}

// ordered_json keeps its keys in the order they were inserted, where the plain json type would
// sort them.
nlohmann::ordered_json ScenarioRunner::dump_json(const SceneObject* object) const {
    return state_json(engine_, *types_, object);
}

// dump() without an indent writes compact JSON, so each dump takes one line of the output.
void ScenarioRunner::dump(const SceneObject* object) {
    *out_ << dump_json(object).dump() << "\n";
}

Outcome ScenarioRunner::run(const Scenario& scenario) {
    for (const Command& c : scenario.commands) {
        // Parsing let through only commands of the table, each of its shape.
        const CommandSpec* command = find_command(c.name);
        // The first failure ends the run, so later commands do not act on a state the scenario did
        // not expect. The message has the same name:line form as the parse errors.
        if (std::string error = command->run(*this, c.args); !error.empty()) {
            *err_ << scenario.name << ":" << c.line << ": " << error << "\n";
            return Outcome::failed;
        }
    }
    out_->flush();
    return Outcome::passed;
}

}  // namespace engine::headless
