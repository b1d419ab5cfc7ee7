// The scenario language: a tokenizer, a shape check per command, and the commands played against the engine.
#include "engine/headless/ScenarioRunner.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/MethodCall.h"
#include "engine/headless/StateDump.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/UiInput.h"

namespace engine::headless {

namespace {

// ---- tokens ------------------------------------------------------------------------------------------

bool parse_number(std::string_view word, Arg& out) {
    if (word.empty()) return false;
    const char* begin = word.data();
    const char* end = word.data() + word.size();
    if (*begin == '+') ++begin;
    const bool integral = word.find_first_of(".eE") == std::string_view::npos;
    if (integral) {
        int64_t v = 0;
        auto [p, ec] = std::from_chars(begin, end, v);
        if (ec != std::errc() || p != end) return false;
        out.kind = Arg::Kind::Integer;
        out.integer = v;
        out.number = static_cast<double>(v);
        return true;
    }
    double d = 0;
    auto [p, ec] = std::from_chars(begin, end, d);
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
        if (ch == ' ' || ch == '\t' || ch == '\r') {
            ++i;
            continue;
        }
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
            if (!closed) {
                error = "a string is not closed (missing \")";
                return false;
            }
        } else {
            const size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' &&
                   line[i] != '"' && line[i] != '#')
                ++i;
            arg.text = std::string(line.substr(start, i - start));
            if (!parse_number(arg.text, arg)) arg.kind = Arg::Kind::Word;
        }
        out.push_back(std::move(arg));
    }
    return true;
}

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

bool is_operator(const Arg& a) {
    return a.kind == Arg::Kind::Word && (a.text == "==" || a.text == "!=" || a.text == "<" ||
                                         a.text == "<=" || a.text == ">" || a.text == ">=");
}

// "Class.member" with both halves present.
bool is_qualified(const Arg& a) {
    if (a.kind != Arg::Kind::Word) return false;
    const size_t dot = a.text.find('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < a.text.size() &&
           a.text.find('.', dot + 1) == std::string::npos;
}

bool is_value(const Arg& a) {
    return a.is_number() || a.kind == Arg::Kind::String ||
           (a.kind == Arg::Kind::Word && (a.text == "true" || a.text == "false"));
}

// Checks the argument shapes of one command; empty when it is well formed.
std::string check_shape(const Command& c) {
    const auto& a = c.args;
    const size_t n = a.size();
    const std::string& cmd = c.name;
    if (cmd == "scene") {
        if (n != 1 || !(a[0].kind == Arg::Kind::String || a[0].kind == Arg::Kind::Integer))
            return "expected scene \"NAME\" or scene INDEX";
        if (a[0].kind == Arg::Kind::Integer && a[0].integer < 0) return "a build index is 0 or more";
        return {};
    }
    if (cmd == "wait") {
        if (n != 1 || !a[0].is_number()) return "expected wait SECONDS";
        if (a[0].number < 0) return "a wait is 0 seconds or more";
        return {};
    }
    if (cmd == "frames") {
        if (n != 1 || a[0].kind != Arg::Kind::Integer || a[0].integer < 0)
            return "expected frames COUNT (a whole number, 0 or more)";
        return {};
    }
    if (cmd == "call") {
        size_t i = 0;
        if (i < n && a[i].kind == Arg::Kind::String) ++i;
        if (i >= n || !is_qualified(a[i]))
            return "expected call Type.Method [ARG] or call \"Object\" Type.Method [ARG]";
        ++i;
        if (i < n && !(a[i].is_number() || a[i].kind == Arg::Kind::String))
            return "a call's argument is a number or a \"string\", got " + describe(a[i]);
        if (i + 1 < n) return "too many arguments to call";
        return {};
    }
    if (cmd == "set") {
        if (n != 2 || !is_qualified(a[0]) || !is_value(a[1]))
            return "expected set Class.field VALUE (true, false, a number or a \"string\")";
        return {};
    }
    if (cmd == "store") {
        if (n != 2 || a[0].is_number() || a[1].kind != Arg::Kind::Integer)
            return "expected store KEY VALUE (a whole number)";
        if (a[1].integer < std::numeric_limits<int32_t>::min() ||
            a[1].integer > std::numeric_limits<int32_t>::max())
            return "a store value is a 32-bit whole number, got " + a[1].text;
        return {};
    }
    if (cmd == "expect") {
        if (n == 2 && a[0].kind == Arg::Kind::Word && (a[0].text == "active" || a[0].text == "inactive")) {
            if (a[1].kind != Arg::Kind::String) return "expected expect " + a[0].text + " \"Object Name\"";
            return {};
        }
        if (n == 4 && a[0].kind == Arg::Kind::Word && a[0].text == "store") {
            if (a[1].is_number() || !is_operator(a[2]) || !a[3].is_number())
                return "expected expect store KEY OP NUMBER";
            return {};
        }
        if (n == 3 && is_qualified(a[0]) && is_operator(a[1]) && is_value(a[2])) {
            if (a[2].kind == Arg::Kind::String && a[1].text != "==" && a[1].text != "!=")
                return "a string is compared with == or != only";
            return {};
        }
        return "expected expect Class.field OP VALUE, expect store KEY OP NUMBER, or expect active|inactive "
               "\"Name\"";
    }
    if (cmd == "dump") {
        if (n > 1 || (n == 1 && a[0].kind != Arg::Kind::String))
            return "expected dump or dump \"Object Name\"";
        return {};
    }
    if (cmd == "tap" || cmd == "down" || cmd == "up") {
        if (n != 1 || a[0].kind != Arg::Kind::String) return "expected " + cmd + " \"Object Name\"";
        return {};
    }
    if (cmd == "stick") {
        if (n != 2 || !a[0].is_number() || !a[1].is_number()) return "expected stick X Y (each -1 to 1)";
        if (std::fabs(a[0].number) > 1 || std::fabs(a[1].number) > 1)
            return "a stick deflection is -1 to 1 on each axis";
        return {};
    }
    if (cmd == "drag") {
        if (n != 2 || !a[0].is_number() || !a[1].is_number()) return "expected drag DX DY (pixels, y up)";
        return {};
    }
    if (cmd == "axis") {
        if (n != 2 || a[0].kind != Arg::Kind::String || !a[1].is_number())
            return "expected axis \"Name\" VALUE (-1 to 1)";
        if (std::fabs(a[1].number) > 1) return "an axis value is -1 to 1";
        return {};
    }
    if (cmd == "online" || cmd == "ads")
        return "\"" + cmd + "\" needs the simulated ad networks, which this build of the game does not have";
    return "unknown command \"" + cmd + "\"";
}

// ---- comparisons ------------------------------------------------------------------------------------

bool compare(double got, std::string_view op, double want) {
    const double tolerance = 1e-4 * std::max(1.0, std::fabs(want));
    const bool equal = std::fabs(got - want) <= tolerance;
    if (op == "==") return equal;
    if (op == "!=") return !equal;
    if (op == "<") return got < want && !equal;
    if (op == "<=") return got < want || equal;
    if (op == ">") return got > want && !equal;
    return got > want || equal;  // ">="
}

std::string value_text(const Arg& a) {
    return a.kind == Arg::Kind::String ? "\"" + a.text + "\"" : a.text;
}

}  // namespace

// ---- parsing --------------------------------------------------------------------------------------------

ParseResult parse_scenario(std::string_view text, std::string name) {
    ParseResult result;
    result.scenario.name = name;
    int line_no = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        ++line_no;
        pos = end + 1;

        std::vector<Arg> tokens;
        std::string error;
        if (!tokenize(line, tokens, error)) {
            result.errors.push_back(name + ":" + std::to_string(line_no) + ": " + error);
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
        c.args.assign(std::make_move_iterator(tokens.begin() + 1), std::make_move_iterator(tokens.end()));
        if (std::string problem = check_shape(c); !problem.empty()) {
            result.errors.push_back(name + ":" + std::to_string(line_no) + ": " + problem);
            continue;
        }
        result.scenario.commands.push_back(std::move(c));
    }
    return result;
}

int exit_code(Outcome outcome) {
    return outcome == Outcome::passed ? 0 : 1;
}

// ---- running --------------------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(Engine& engine, RunnerOptions options)
    : engine_(engine),
      types_(options.types ? options.types : &TypeRegistry::instance()),
      frame_time_(options.frame_time > 0 ? options.frame_time : 1.0f / 60.0f),
      out_(options.out ? options.out : &std::cout),
      err_(options.err ? options.err : &std::cerr) {}

Outcome ScenarioRunner::run_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *err_ << path << ": cannot open the scenario file\n";
        return Outcome::syntax_error;
    }
    std::stringstream text;
    text << in.rdbuf();
    return run_text(text.str(), path);
}

Outcome ScenarioRunner::run_text(std::string_view text, const std::string& name) {
    ParseResult parsed = parse_scenario(text, name);
    if (!parsed.ok()) {
        for (const std::string& e : parsed.errors)
            *err_ << e << "\n";
        return Outcome::syntax_error;
    }
    return run(parsed.scenario);
}

void ScenarioRunner::step_frames(uint64_t frames) {
    for (uint64_t i = 0; i < frames; ++i)
        engine_.step_frame(frame_time_);
}

std::string ScenarioRunner::wait(double seconds) {
    // Tolerates float steps that land a hair short of the target.
    const double target = engine_.time().time() + seconds - 1e-6;
    uint64_t frames = 0;
    while (engine_.time().time() < target) {
        if (++frames > k_max_wait_frames)
            return "the wait did not see " + format_number(seconds) + " game seconds pass in " +
                   std::to_string(k_max_wait_frames) + " frames (time scale " +
                   format_number(engine_.time().scale()) + ")";
        engine_.step_frame(frame_time_);
    }
    return {};
}

std::string ScenarioRunner::load_scene(const SceneEntry& entry) {
    engine_.scenes().load_entry(entry);
    engine_.step_frame(frame_time_);
    const SceneEntry& active = engine_.scenes().active();
    if (active.name != entry.name || active.build_index != entry.build_index)
        return "scene \"" + entry.name + "\" did not load (see the errors above)";
    // And the scene's first frame, so its components have started when the next command runs.
    engine_.step_frame(frame_time_);
    return {};
}

std::string ScenarioRunner::touch(const Command& c) {
    UiInput* ui = engine_.find_service<UiInput>();
    if (!ui) return "this run has no touch input";
    const auto& a = c.args;
    std::string why;
    if (c.name == "stick") {
        if (!ui->set_stick({static_cast<float>(a[0].number), static_cast<float>(a[1].number)}, why))
            return "stick: " + why;
        return {};
    }
    if (c.name == "drag") {
        if (!ui->drag({static_cast<float>(a[0].number), static_cast<float>(a[1].number)}, why))
            return "drag: " + why;
        return {};
    }
    SceneObject* target = engine_.find_by_name_any(a[0].text);
    if (!target) return "no object named \"" + a[0].text + "\"";
    const bool ok = c.name == "tap"    ? ui->tap(*target, why)
                    : c.name == "down" ? ui->press(*target, why)
                                       : ui->release(*target, why);
    if (!ok) return c.name + " \"" + a[0].text + "\": " + why;
    // The frame that delivers the press (and release) to the control.
    engine_.step_frame(frame_time_);
    return {};
}

nlohmann::ordered_json ScenarioRunner::dump_json(const SceneObject* object) const {
    return state_json(engine_, *types_, object);
}

void ScenarioRunner::dump(const SceneObject* object) {
    *out_ << dump_json(object).dump() << "\n";
}

namespace {

// The first active, enabled component of `type`: on `object` when given, else anywhere in the scene.
Component* find_target(Engine& engine, const TypeInfo& type, const SceneObject* object) {
    auto pick = [&](const SceneObject& o) -> Component* {
        for (const auto& c : o.components())
            if (c->enabled() && c->type().is_a(type.type)) return c.get();
        return nullptr;
    };
    if (object) return pick(*object);
    for (SceneObject* o : engine.objects())
        if (o->active_in_hierarchy())
            if (Component* c = pick(*o)) return c;
    return nullptr;
}

std::string split_type(const std::string& qualified, std::string& member) {
    const size_t dot = qualified.find('.');
    member = qualified.substr(dot + 1);
    return qualified.substr(0, dot);
}

// A call's argument as the shape check let it through: a number or a string.
CallArg call_arg(const Arg& a) {
    CallArg out;
    out.kind = a.kind == Arg::Kind::String    ? CallArg::Kind::String
               : a.kind == Arg::Kind::Integer ? CallArg::Kind::Integer
                                              : CallArg::Kind::Number;
    out.integer = a.integer;
    out.number = a.number;
    out.text = a.text;
    return out;
}

}  // namespace

Outcome ScenarioRunner::run(const Scenario& scenario) {
    for (const Command& c : scenario.commands) {
        const std::string where = scenario.name + ":" + std::to_string(c.line) + ": ";
        std::string error;  // a command that could not be carried out
        const auto& a = c.args;

        if (c.name == "scene") {
            const SceneEntry* entry = a[0].kind == Arg::Kind::String
                                          ? engine_.scenes().entry(a[0].text)
                                          : engine_.scenes().entry(static_cast<int>(a[0].integer));
            if (!entry) {
                error = "no scene " + value_text(a[0]) + " in the build list";
            } else {
                error = load_scene(*entry);
            }
        } else if (c.name == "wait") {
            error = wait(a[0].number);
        } else if (c.name == "frames") {
            step_frames(static_cast<uint64_t>(a[0].integer));
        } else if (c.name == "call") {
            size_t i = 0;
            const SceneObject* object = nullptr;
            if (a[0].kind == Arg::Kind::String) {
                object = engine_.find_by_name_any(a[0].text);
                if (!object) error = "no object named \"" + a[0].text + "\"";
                ++i;
            }
            const Arg* arg = i + 1 < a.size() ? &a[i + 1] : nullptr;
            CallText call;
            call.type = split_type(a[i].text, call.method);
            if (arg) call.arg = call_arg(*arg);
            BoundCall bound;
            if (error.empty()) error = bind_call(*types_, call, bound);
            Component* target = error.empty() ? find_target(engine_, *bound.type, object) : nullptr;
            if (error.empty() && !target) {
                error = object ? "object \"" + object->name() + "\" has no enabled " + bound.type->name +
                                     " component"
                               : "no active, enabled " + bound.type->name + " component in the scene";
            }
            if (error.empty()) {
                try {
                    bound.method->call(*target, bound.arg);
                } catch (const std::exception& ex) {
                    error = a[i].text + " threw: " + ex.what();
                }
            }
        } else if (c.name == "set") {
            const StaticFieldInfo* field = types_->find_static(a[0].text);
            const Arg& v = a[1];
            if (!field) {
                error = "no class-wide field \"" + a[0].text + "\"";
            } else {
                const bool is_bool_word = v.kind == Arg::Kind::Word;
                switch (field->kind) {
                    case FieldKind::Bool:
                        if (is_bool_word)
                            field->set(v.text == "true");
                        else if (v.kind == Arg::Kind::Integer && (v.integer == 0 || v.integer == 1))
                            field->set(v.integer == 1);
                        else
                            error = a[0].text + " is true or false, got " + describe(v);
                        break;
                    case FieldKind::Int:
                        if (v.kind == Arg::Kind::Integer && v.integer >= std::numeric_limits<int>::min() &&
                            v.integer <= std::numeric_limits<int>::max())
                            field->set(static_cast<int>(v.integer));
                        else if (is_bool_word)
                            field->set(v.text == "true" ? 1 : 0);
                        else
                            error = a[0].text + " is a whole number, got " + describe(v);
                        break;
                    case FieldKind::Float:
                        if (v.is_number())
                            field->set(static_cast<float>(v.number));
                        else
                            error = a[0].text + " is a number, got " + describe(v);
                        break;
                    case FieldKind::String:
                        if (v.kind == Arg::Kind::String)
                            field->set(v.text);
                        else
                            error = a[0].text + " is a \"string\", got " + describe(v);
                        break;
                    default:
                        error = a[0].text + " holds " + field_kind_name(field->kind) +
                                ", which a scenario cannot set";
                        break;
                }
            }
        } else if (c.name == "store") {
            if (ProgressStore* store = engine_.store()) {
                store->write(a[0].text, static_cast<int32_t>(a[1].integer));
            } else {
                error = "this run has no progress store";
            }
        } else if (c.name == "expect") {
            if (a[0].kind == Arg::Kind::Word && (a[0].text == "active" || a[0].text == "inactive")) {
                const SceneObject* o = engine_.find_by_name_any(a[1].text);
                const bool want = a[0].text == "active";
                if (!o) {
                    *err_ << where << "expected \"" << a[1].text << "\" " << a[0].text
                          << ", got no object of that name\n";
                    return Outcome::failed;
                }
                if (o->active_in_hierarchy() != want) {
                    *err_ << where << "expected \"" << a[1].text << "\" " << a[0].text << ", got "
                          << (want ? "inactive" : "active") << "\n";
                    return Outcome::failed;
                }
            } else if (a[0].kind == Arg::Kind::Word && a[0].text == "store") {
                ProgressStore* store = engine_.store();
                const double got = store ? store->read(a[1].text) : 0;
                if (!store) {
                    error = "this run has no progress store";
                } else if (!compare(got, a[2].text, a[3].number)) {
                    *err_ << where << "expected store " << a[1].text << " " << a[2].text << " " << a[3].text
                          << ", got " << format_number(got) << "\n";
                    return Outcome::failed;
                }
            } else {
                const StaticFieldInfo* field = types_->find_static(a[0].text);
                const Arg& want = a[2];
                const std::string& op = a[1].text;
                if (!field) {
                    error = "no class-wide field \"" + a[0].text + "\"";
                } else {
                    const FieldValue value = field->get();
                    std::string got;
                    bool ok = false;
                    if (want.kind == Arg::Kind::String) {
                        if (field->kind != FieldKind::String) {
                            error = a[0].text + " is not text; compare it with a number";
                        } else {
                            const std::string& s = std::get<std::string>(value);
                            ok = (s == want.text) == (op == "==");
                            got = "\"" + s + "\"";
                        }
                    } else {
                        double number = 0;
                        bool numeric = true;
                        if (field->kind == FieldKind::Bool)
                            number = std::get<bool>(value) ? 1 : 0;
                        else if (field->kind == FieldKind::Int)
                            number = std::get<int>(value);
                        else if (field->kind == FieldKind::Float)
                            number = std::get<float>(value);
                        else
                            numeric = false;
                        const double wanted =
                            want.kind == Arg::Kind::Word ? (want.text == "true" ? 1 : 0) : want.number;
                        if (!numeric) {
                            error = a[0].text + " holds " + field_kind_name(field->kind) +
                                    ", which expect cannot compare";
                        } else {
                            ok = compare(number, op, wanted);
                            got = field->kind == FieldKind::Bool ? (number != 0 ? "true" : "false")
                                                                 : format_number(number);
                        }
                    }
                    if (error.empty() && !ok) {
                        *err_ << where << "expected " << a[0].text << " " << op << " " << value_text(want)
                              << ", got " << got << "\n";
                        return Outcome::failed;
                    }
                }
            }
        } else if (c.name == "tap" || c.name == "down" || c.name == "up" || c.name == "stick" ||
                   c.name == "drag") {
            error = touch(c);
        } else if (c.name == "axis") {
            if (UiInput* ui = engine_.find_service<UiInput>())
                ui->set_axis(a[0].text, static_cast<float>(a[1].number));
            else
                error = "this run has no input axes";
        } else if (c.name == "dump") {
            const SceneObject* o = nullptr;
            if (!a.empty()) {
                o = engine_.find_by_name_any(a[0].text);
                if (!o) error = "no object named \"" + a[0].text + "\"";
            }
            if (error.empty()) dump(o);
        }

        if (!error.empty()) {
            *err_ << where << error << "\n";
            return Outcome::failed;
        }
    }
    out_->flush();
    return Outcome::passed;
}

}  // namespace engine::headless
