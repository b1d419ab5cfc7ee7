// Call texts read and fitted against a registry: what resolves to which argument, and what is refused.
#include "engine/core/MethodCall.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

// One method for each kind of argument a call text can carry: none, whole number, number and
// string. The bodies are empty because the test binds calls and does not run them.
class CallProbe : public Component {
  public:
    void Plain() {}
    void Whole(int) {}
    void Real(float) {}
    void Text(std::string) {}
    static void reflect(TypeBuilder<CallProbe>& t) {
        // The names given here are what the text after the dot is matched against, letter for
        // letter.
        t.method("Plain", &CallProbe::Plain)
            .method("Whole", &CallProbe::Whole)
            .method("Real", &CallProbe::Real)
            .method("Text", &CallProbe::Text);
    }
};

struct CallCase {
    const char* text;
    MethodArg arg;      // when it resolves
    // Compared with the whole returned text, so a change in wording must be made here too.
    const char* error;  // empty: it resolves
};

TEST(MethodCall, CallTextsResolveToTheirArgumentOrOneClearError) {
    TypeRegistry types;
    types.add<CallProbe>("CallProbe");
    // The two large whole numbers fail differently. 3000000000 is above 2147483647, the largest
    // 32-bit int, and is reported as out of range; 99999999999999999999 does not fit 64 bits
    // either and is read as a plain number. Real(2) shows the allowed widening: whole-number text
    // becomes 2.0f.
    const CallCase cases[] = {
        {"CallProbe.Plain", {}, ""},
        {" CallProbe.Plain ( ) ", {}, ""},
        {"CallProbe.Whole( -12 )", -12, ""},
        {"CallProbe.Real(2)", 2.0f, ""},
        {"CallProbe.Real(-1e3)", -1000.0f, ""},
        {R"(CallProbe.Text("a \"b\" (c) \\"))", std::string(R"(a "b" (c) \)"), ""},
        {R"(CallProbe.Text(""))", std::string(), ""},
        {"CallProbe", {}, "expected Type.Method or Type.Method(argument)"},
        {".Plain", {}, "expected Type.Method or Type.Method(argument)"},
        {"CallProbe.Whole(3", {}, "expected Type.Method or Type.Method(argument)"},
        {"Nope.Plain", {}, R"(no component type "Nope")"},
        {"CallProbe.Nope", {}, R"(no bindable method "Nope" in CallProbe)"},
        {"CallProbe.Plain(1)", {}, "CallProbe.Plain takes no argument, got a whole number"},
        {"CallProbe.Whole", {}, "CallProbe.Whole takes a whole number, got no argument"},
        {"CallProbe.Whole(2.5)", {}, "CallProbe.Whole takes a whole number, got a number"},
        {"CallProbe.Whole(3000000000)",
         {},
         "CallProbe.Whole takes a whole number, got 3000000000, which is out of range"},
        {"CallProbe.Whole(99999999999999999999)", {}, "CallProbe.Whole takes a whole number, got a number"},
        {"CallProbe.Real(1e300)", {}, "CallProbe.Real takes a number, got 1e300, which is out of range"},
        {"CallProbe.Real(inf)", {}, R"(the argument "inf" is neither a number nor a "string")"},
        {R"(CallProbe.Real("2"))", {}, "CallProbe.Real takes a number, got a string"},
        {"CallProbe.Text(4)", {}, R"(CallProbe.Text takes a "string", got a whole number)"},
        {R"(CallProbe.Text("x))", {}, "the string argument has no closing quote"},
        {R"(CallProbe.Text("x" y))", {}, "text after the string argument"},
        {R"(CallProbe.Text("a\n"))", {}, R"(unknown escape "\n" in the string argument (only \" and \\))"},
    };
    for (const CallCase& c : cases) {
        SCOPED_TRACE(c.text);
        // Fresh for each case, so a null method after a refusal is not left over from an earlier
        // row.
        BoundCall bound;
        // The return value is the error text, empty when the call was bound.
        EXPECT_EQ(bind_call_text(types, c.text, bound), c.error);
        if (*c.error) {
            EXPECT_EQ(bound.method, nullptr) << "a refused call is not half bound";
            continue;
        }
        ASSERT_NE(bound.method, nullptr);
        EXPECT_EQ(bound.type, types.find("CallProbe"));
        // Compares the argument after fitting, in the type the method takes, not as it was
        // written.
        EXPECT_EQ(bound.arg, c.arg);
    }
}

}  // namespace
}  // namespace engine
