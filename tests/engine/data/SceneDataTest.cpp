// The scene data loader against the fixture files next to this test: every error message of the bad
// corpus, a good scene built field by field, templates (overrides, nested uses, run-time copies), and the
// promise that an invalid scene never replaces the current one.
#include "engine/data/SceneData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Widgets.h"

namespace engine::data {
namespace {

const std::string k_dir = std::string(MORVANE_TEST_DIR) + "/engine/data";

// A component with one field of every kind the fixtures write.
class DataProbe : public Component {
  public:
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    Vec3 offset;
    Color tint{0, 0, 0, 0};
    ObjectRef target;
    Ref<Graphic> graphic;
    Ref<Image> image;
    std::vector<ObjectRef> screens;
    std::vector<Ref<Graphic>> graphics;
    std::vector<int> amounts;
    std::vector<std::string> names;
    TemplateRef spawn;
    std::vector<TemplateRef> spawns;

    // Bindable methods, for bound calls; they count what they were given.
    int pings = 0;
    int taken = 0;
    void Ping() { ++pings; }
    void Take(int n) { taken += n; }

    // Fields are set before anything of the scene or copy wakes.
    int awakes = 0;
    bool target_set_at_awake = false;
    void awake() override {
        ++awakes;
        target_set_at_awake = static_cast<bool>(target);
    }

    static void reflect(TypeBuilder<DataProbe>& t) {
        t.field("flag", &DataProbe::flag)
            .field("count", &DataProbe::count)
            .field("speed", &DataProbe::speed)
            .field("label", &DataProbe::label)
            .field("offset", &DataProbe::offset)
            .field("tint", &DataProbe::tint)
            .field("target", &DataProbe::target)
            .field("graphic", &DataProbe::graphic)
            .field("image", &DataProbe::image)
            .field("screens", &DataProbe::screens)
            .field("graphics", &DataProbe::graphics)
            .field("amounts", &DataProbe::amounts)
            .field("names", &DataProbe::names)
            .field("spawn", &DataProbe::spawn)
            .field("spawns", &DataProbe::spawns)
            .method("Ping", &DataProbe::Ping)
            .method("Take", &DataProbe::Take);
    }
};

void register_data_test_types() {
    register_engine_types();
    if (!registry().find("DataProbe")) registry().add<DataProbe>("DataProbe");
}

// What loading the fixture templates folder must report, in this order.
const std::vector<std::string> k_template_errors = {
    R"(templates/Broken.json: components[0] (DataProbe).target: no object with id "elsewhere")",
    R"(templates/LoopB.json: children[0].template: template "LoopA" uses itself (LoopA -> LoopB -> LoopA))",
    R"(templates/LoopA.json: children[0].template: template "LoopB" has errors and cannot be used)",
    R"(templates/Spawner.json: components[0] (DataProbe).spawns[1]: template "Broken" has errors and cannot be used)",
};

struct BadCase {
    std::string file;  // relative to the fixture folder
    std::vector<std::string> errors;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.file;
}

// "objects[0].children[0].children[0]...", `levels` children deep.
std::string nested_path(int levels) {
    std::string path = "objects[0]";
    for (int i = 0; i < levels; ++i)
        path += ".children[0]";
    return path;
}

const std::vector<BadCase> k_bad_cases = {
    {"bad/bad_ref_text.json",
     {R"(bad/bad_ref_text.json: objects[0].components[0] (DataProbe).target: expected an object reference "#id", got a string ("a"))"}},
    {"bad/bad_template_field.json",
     {R"(bad/bad_template_field.json: objects[0].components[0] (DataProbe).spawn: no template named "Nothing")"}},
    {"bad/call_faults.json",
     {R"(bad/call_faults.json: objects[0].components[1] (Button).on_click[0]: no component type "Nope")",
      R"(bad/call_faults.json: objects[0].components[1] (Button).on_click[1]: no bindable method "Pong" in DataProbe)",
      "bad/call_faults.json: objects[0].components[1] (Button).on_click[2]: DataProbe.Take takes a whole "
      "number, "
      "got a string",
      "bad/call_faults.json: objects[0].components[1] (Button).on_click[3]: DataProbe.Ping takes no "
      "argument, got "
      "a whole number",
      "bad/call_faults.json: objects[0].components[1] (Button).on_click[4]: expected Type.Method or "
      "Type.Method(argument)",
      "bad/call_faults.json: objects[0].components[2] (PointerEvents).on_pointer_up[0]: DataProbe.Take takes "
      "a "
      "whole number, got no argument"}},
    // A dangling target is one error (the reference's), not a second one for the call.
    {"bad/call_targets.json",
     {R"(bad/call_targets.json: objects[1].components[0] (Button).on_click_targets[2]: no object with id "gone")",
      R"(bad/call_targets.json: objects[1].components[0] (Button).on_click[0]: DataProbe.Ping runs on object "bare", which has no DataProbe component)",
      R"(bad/call_targets.json: objects[1].components[0] (Button).on_click[1]: DataProbe.Ping runs on its own object "Panel" (no target given), which has no DataProbe component)",
      "bad/call_targets.json: objects[1].components[1] (PointerEvents).on_pointer_down_targets: more targets "
      "(1) "
      "than calls (0) in on_pointer_down: the extra targets are never used"}},
    // The template's call meets the target the use gives it.
    {"bad/template_call_target.json",
     {R"(bad/template_call_target.json: objects[1] (template Clicker components[1] (Button).on_click[0]): DataProbe.Ping runs on object "bare", which has no DataProbe component)"}},
    // Overrides of objects inside a template use: each fault once, the rest of the use still read.
    {"bad/override_faults.json",
     {R"(bad/override_faults.json: objects[0].overrides.lid: template "Stack" has no object with id "lid" (the root is changed by the use's own keys))",
      R"(bad/override_faults.json: objects[0].overrides.top: unknown key "postion" in an override (it may change name, tag, layer, active, position, rotation, scale, components, children))",
      R"(bad/override_faults.json: objects[0].overrides.top/lid: expected an object, got 3)",
      R"(bad/override_faults.json: objects[1].overrides.inner.components[0] (DataProbe): object "Inner" has more than one DataProbe component; an override cannot tell which one it means)",
      R"(bad/override_faults.json: objects[2].components[0] (DataProbe): object "Twin" has more than one DataProbe component; an override cannot tell which one it means)",
      R"(bad/override_faults.json: objects[3].overrides: expected an object of inner ids, got an array of 1)"}},
    // A reference written in an override is the using file's: it must land on one of its objects.
    {"bad/override_ref.json",
     {R"(bad/override_ref.json: objects[0].overrides.lid.components[0] (DataProbe).target: no object with id "nowhere")"}},
    {"bad/broken_template_field.json",
     {R"(bad/broken_template_field.json: objects[0].components[0] (DataProbe).spawns[1]: template "Broken" has errors and cannot be used)"}},
    {"bad/cyclic_template.json",
     {R"(bad/cyclic_template.json: objects[0].template: template "LoopA" has errors and cannot be used)"}},
    {"bad/dangling.json",
     {R"(bad/dangling.json: objects[0].components[0] (DataProbe).screens[1]: no object with id "clear")"}},
    {"bad/duplicate_id.json",
     {R"(bad/duplicate_id.json: objects[1].children[0].id: duplicate id "a" (also at objects[0]))"}},
    {"bad/empty.json", {"bad/empty.json: the file is empty (expected a JSON object)"}},
    {"bad/malformed.json",
     {"bad/malformed.json:4:8: malformed JSON: "
      "syntax error while parsing object - unexpected string literal; expected '}'"}},
    {"bad/number_overflow.json",
     {"bad/number_overflow.json:3:37: objects[0].position[1]: number overflow parsing '1e999'"}},
    {"bad/beyond_float.json",
     {"bad/beyond_float.json: objects[0].position[0]: expected a number a float holds (within 3.4e38), got "
      "1e+300",
      "bad/beyond_float.json: objects[0].components[0] (DataProbe).speed: expected a number a float holds "
      "(within 3.4e38), got -1e+39"}},
    {"bad/too_deep.json",
     {"bad/too_deep.json: " + nested_path(64) +
      ": objects nest more than 64 deep here (children inside children); the rest of this branch is not "
      "read"}},
    // Stack is 3 levels: used 63 deep it would reach 65.
    {"bad/deep_template_use.json",
     {"bad/deep_template_use.json: " + nested_path(62) +
      R"(.template: template "Stack" (3 levels) would nest objects more than 64 deep here)"}},
    // Children an override adds count from the depth of the object they go into.
    {"bad/deep_override.json",
     {"bad/deep_override.json: " + nested_path(61) +
      ".overrides.top/lid.children[0]: objects nest more than 64 deep here (children inside children); the "
      "rest of this branch is not read"}},
    {"bad/no_objects.json",
     {R"(bad/no_objects.json: unknown key "things" (a scene has "objects"))",
      R"(bad/no_objects.json: missing "objects" (an array of objects))"}},
    {"bad/not_object.json",
     {R"(bad/not_object.json: expected an object with an array "objects", got an array of 2)"}},
    {"bad/several.json",
     {"bad/several.json: objects[0].layer: expected an integer 0..31, got 40",
      R"(bad/several.json: objects[0].components[0]: unknown component type "Nope")",
      "bad/several.json: objects[0].components[1] (DataProbe).flag: expected a boolean, got 1"}},
    {"bad/unknown_field.json",
     {R"(bad/unknown_field.json: objects[0].components[0] (Image).colour: no field "colour" in Image)"}},
    {"bad/unknown_key.json",
     {R"(bad/unknown_key.json: objects[0]: unknown key "postion" (an object has id, name, tag, layer, active, )"
      "position, rotation, scale, components, children, or is a template use)"}},
    {"bad/unknown_template.json",
     {R"(bad/unknown_template.json: objects[0].template: no template named "Crat")"}},
    {"bad/unknown_type.json",
     {R"(bad/unknown_type.json: objects[0].components[0]: unknown component type "Imagee")"}},
    {"bad/wrong_component.json",
     {R"(bad/wrong_component.json: objects[0].components[0] (DataProbe).image: object "a" has no Image component)"}},
    {"bad/wrong_component_type.json",
     {R"(bad/wrong_component_type.json: objects[0].components[1] (DataProbe).image: "#a:Text" is a Text, not an Image)"}},
    {"bad/wrong_list_item.json",
     {R"(bad/wrong_list_item.json: objects[0].components[0] (DataProbe).amounts[1]: expected an integer, got a string ("two"))"}},
    {"bad/wrong_enabled.json",
     {"bad/wrong_enabled.json: objects[0].components[0] (DataProbe).enabled: expected a boolean, got 0"}},
    {"bad/wrong_value.json",
     {"bad/wrong_value.json: objects[0].components[0] (DataProbe).count: expected an integer, got 2.5"}},
    {"bad/wrong_vector.json",
     {"bad/wrong_vector.json: objects[0].position: expected an array of 3 numbers, got an array of 2"}},
    {"bad/not_there.json", {"bad/not_there.json: cannot open the file (it does not exist)"}},
};

bool near(Vec3 a, Vec3 b) {
    return (a - b).length() < 1e-4f;
}
// The same rotation (q and -q are one rotation).
bool near(Quat a, Quat b) {
    return std::abs(std::abs(a.dot(b)) - 1) < 1e-5f;
}

DataProbe* probe_of(SceneObject* o) {
    return o ? o->get_component<DataProbe>() : nullptr;
}

SceneObject* child(SceneObject* o, std::string_view name) {
    Transform* t = o ? o->transform().find(name) : nullptr;
    return t ? &t->object() : nullptr;
}

// Names of the objects, in creation order.
std::vector<std::string> names_of(const std::vector<SceneObject*>& objects) {
    std::vector<std::string> out;
    for (const SceneObject* o : objects)
        out.push_back(o->name());
    return out;
}

class SceneDataTest : public ::testing::Test {
  protected:
    SceneDataTest() {
        register_data_test_types();
        log::clear_history();
        was_quiet_ = log::set_quiet(true);
        library.set_display_root(k_dir);
        template_errors = library.load_templates(k_dir + "/templates");
        engine.set_scene_builder(&library);
    }
    ~SceneDataTest() override { log::set_quiet(was_quiet_); }

    static SceneEntry entry(const std::string& name, const std::string& file) {
        return {-1, name, k_dir + "/" + file};
    }

    bool load_good() { return engine.load_scene_now(entry("Good", "good.json")); }

    SceneLibrary library;
    std::vector<std::string> template_errors;
    Engine engine;

  private:
    bool was_quiet_ = false;
};

// ---- the bad corpus ---------------------------------------------------------------------------------

class BadSceneTest : public SceneDataTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadSceneTest, ReportsExactlyTheseErrors) {
    EXPECT_EQ(library.check_scene(k_dir + "/" + GetParam().file), GetParam().errors);
}

INSTANTIATE_TEST_SUITE_P(Corpus, BadSceneTest, ::testing::ValuesIn(k_bad_cases),
                         [](const ::testing::TestParamInfo<BadCase>& param) {
                             std::string name = param.param.file.substr(4);  // drop "bad/"
                             name.resize(name.size() - 5);                   // and ".json"
                             return name;
                         });

// ---- the good scene -----------------------------------------------------------------------------------

TEST_F(SceneDataTest, GoodSceneBuildsEveryObjectFieldAndReference) {
    ASSERT_EQ(template_errors, k_template_errors);
    ASSERT_EQ(library.check_scene(k_dir + "/good.json"), std::vector<std::string>{});
    ASSERT_TRUE(load_good()) << (library.last_errors().empty() ? "" : library.last_errors()[0]);
    EXPECT_EQ(engine.scenes().active_name(), "Good");
    // Template uses bring their whole trees; the use's extra children come after the template's.
    EXPECT_EQ(names_of(engine.objects()),
              (std::vector<std::string>{"Hud", "Label", "Probe", "Box", "Lid", "Sticker", "Watcher", "Stack",
                                        "Crate", "Lid", "Big Crate", "Lid"}));

    // Plain objects: name, tag, layer, active flag, pose, engine components.
    SceneObject* hud = engine.find_by_name_any("Hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->layer(), 5);
    EXPECT_EQ(hud->tag(), "Untagged");
    EXPECT_TRUE(hud->active_self());
    Image* hud_image = hud->get_component<Image>();
    ASSERT_NE(hud_image, nullptr);
    EXPECT_EQ(hud_image->color(), (Color{0, 0, 0, 1}));
    EXPECT_EQ(hud_image->fill_amount(), 1.0f);  // written 3, set through the clamping setter
    SceneObject* label = child(hud, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->active_self());
    EXPECT_FALSE(label->active_in_hierarchy());
    Text* label_text = label->get_component<Text>();
    ASSERT_NE(label_text, nullptr);
    EXPECT_EQ(label_text->text, "hi");
    EXPECT_TRUE(label_text->enabled());
    ASSERT_NE(hud->get_component<Image>(), nullptr);
    EXPECT_FALSE(hud->get_component<Image>()->enabled())
        << "\"enabled\": false starts a component switched off";

    SceneObject* probe_object = engine.find_by_name_any("Probe");
    ASSERT_NE(probe_object, nullptr);
    EXPECT_EQ(probe_object->tag(), "Player");
    EXPECT_EQ(probe_object->layer(), 0);
    EXPECT_EQ(probe_object->transform().local_position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(probe_object->transform().local_rotation(), Quat::euler(0, 90, 0));
    EXPECT_EQ(probe_object->transform().local_scale(), (Vec3{2, 2, 2}));

    // Every field kind.
    DataProbe* p = probe_of(probe_object);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -7);
    EXPECT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "ok");
    EXPECT_EQ(p->offset, (Vec3{1, 2, 3}));
    EXPECT_EQ(p->tint, (Color{1, 0.5f, 0, 1}));  // three numbers: opaque
    EXPECT_EQ(p->target.get(), hud);
    EXPECT_EQ(p->graphic.get(), label_text);  // no type given: the first component that is a Graphic
    EXPECT_EQ(p->image.get(), hud_image);
    ASSERT_EQ(p->screens.size(), 3u);
    EXPECT_EQ(p->screens[0].get(), hud);
    EXPECT_EQ(p->screens[1].get(), label);
    EXPECT_FALSE(p->screens[2]);
    ASSERT_EQ(p->graphics.size(), 2u);
    EXPECT_EQ(p->graphics[0].get(), hud_image);
    EXPECT_EQ(p->graphics[1].get(), label_text);
    EXPECT_EQ(p->amounts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p->spawn.name, "Crate");
    EXPECT_EQ(p->spawn.data, library.find_template("Crate").data);
    EXPECT_TRUE(p->spawn);
    ASSERT_EQ(p->spawns.size(), 2u);
    EXPECT_EQ(p->spawns[0].data, library.find_template("Crate").data);
    EXPECT_FALSE(p->spawns[1]);
    EXPECT_EQ(p->awakes, 1);
    EXPECT_TRUE(p->target_set_at_awake);

    // A template use with overrides: properties replaced, fields merged into the template's component of
    // the same type, the use's children appended, internal references renamed to this copy.
    SceneObject* box = engine.find_by_name_any("Box");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->tag(), "Pickup");
    EXPECT_EQ(box->transform().local_position(), (Vec3{5, 0, 0}));
    ASSERT_EQ(box->transform().children().size(), 2u);
    SceneObject* box_lid = &box->transform().children()[0]->object();
    EXPECT_EQ(box_lid->name(), "Lid");
    EXPECT_EQ(box_lid->transform().local_position(), (Vec3{0, 1, 0}));
    EXPECT_EQ(box->transform().children()[1]->object().name(), "Sticker");
    ASSERT_EQ(box->components().size(), 1u);
    DataProbe* bp = probe_of(box);
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(bp->count, 9);
    EXPECT_EQ(bp->target.get(), box_lid);
    EXPECT_EQ(bp->graphic.get(), box_lid->get_component<Image>());
    ASSERT_NE(bp->graphic.get(), nullptr);

    // Nested templates: Stack holds a Crate use "top"; each copy's references stay inside it.
    SceneObject* stack = engine.find_by_name_any("Stack");
    SceneObject* top = child(stack, "Crate");
    SceneObject* top_lid = child(top, "Lid");
    ASSERT_NE(top_lid, nullptr);
    EXPECT_EQ(top->transform().local_position(), (Vec3{0, 2, 0}));
    EXPECT_EQ(top->tag(), "Pickup");
    EXPECT_EQ(probe_of(stack)->target.get(), top_lid);
    EXPECT_EQ(probe_of(stack)->spawn.data, library.find_template("Crate").data);
    EXPECT_EQ(probe_of(top)->target.get(), top_lid);
    EXPECT_EQ(probe_of(top)->count, 1);

    // A template whose root is itself a template use (BigCrate is a Crate with overrides).
    SceneObject* big = engine.find_by_name_any("Big Crate");
    SceneObject* big_lid = child(big, "Lid");
    ASSERT_NE(big_lid, nullptr);
    EXPECT_EQ(big->transform().local_position(), (Vec3{0, 0, 5}));
    EXPECT_EQ(big->transform().local_scale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(probe_of(big)->count, 2);
    EXPECT_EQ(probe_of(big)->target.get(), big_lid);

    // The scene reaches inside template uses as "use-id/inner-id", however deep.
    DataProbe* w = probe_of(engine.find_by_name_any("Watcher"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->target.get(), box_lid);
    EXPECT_EQ(w->graphic.get(), box_lid->get_component<Image>());
    ASSERT_EQ(w->screens.size(), 3u);
    EXPECT_EQ(w->screens[0].get(), big);
    EXPECT_EQ(w->screens[1].get(), big_lid);
    EXPECT_EQ(w->screens[2].get(), top_lid);
}

// Overrides reach objects inside a use by their inner ids, however deep: their properties, their
// components' fields (with references into the using file), and children of their own that the file may
// name.
TEST_F(SceneDataTest, OverridesChangeObjectsInsideATemplateUse) {
    ASSERT_EQ(library.check_scene(k_dir + "/overrides.json"), std::vector<std::string>{});
    ASSERT_TRUE(engine.load_scene_now(entry("Overrides", "overrides.json")));
    SceneObject* hud = engine.find_by_name_any("Hud");
    SceneObject* top = child(engine.find_by_name_any("Stack"), "Crate");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->transform().local_position(), (Vec3{0, 3, 0}));
    ASSERT_NE(probe_of(top), nullptr);
    EXPECT_EQ(probe_of(top)->count, 4);
    EXPECT_EQ(probe_of(top)->target.get(), hud);
    // The other fields of the overridden component keep the template's values: its graphic is the lid's.
    SceneObject* lid = child(top, "Open Lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(probe_of(top)->graphic.get(), lid->get_component<Image>());
    EXPECT_FALSE(lid->active_self());
    ASSERT_NE(lid->get_component<Text>(), nullptr) << "a component the template lacks is added";
    EXPECT_EQ(lid->get_component<Text>()->text, "open");
    SceneObject* hinge = child(lid, "Hinge");
    ASSERT_NE(hinge, nullptr);
    DataProbe* w = probe_of(engine.find_by_name_any("Watcher"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->target.get(), hinge);
    EXPECT_EQ(w->graphic.get(), lid->get_component<Text>());
    // The template itself is untouched: a copy made from it has its own lid.
    SceneObject* copy = engine.instantiate(library.find_template("Stack"), {});
    ASSERT_NE(child(child(copy, "Crate"), "Lid"), nullptr);
    EXPECT_EQ(probe_of(child(copy, "Crate"))->count, 1);
}

// The checker and the button read a call alike: what passed the check runs, on the object it named.
TEST_F(SceneDataTest, CheckedCallsRunOnTheirTargetsOrTheirOwnObject) {
    ASSERT_TRUE(load_good());
    SceneObject* watcher = engine.find_by_name_any("Watcher");
    ASSERT_NE(watcher, nullptr);
    Button* button = watcher->get_component<Button>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->click_bindings().valid_count(), 3u);
    button->click();
    EXPECT_EQ(probe_of(watcher)->pings, 1);
    EXPECT_EQ(probe_of(engine.find_by_name_any("Box"))->taken, 3);
    EXPECT_EQ(probe_of(child(engine.find_by_name_any("Stack"), "Crate"))->taken, -1);
}

// ---- templates ------------------------------------------------------------------------------------------

TEST_F(SceneDataTest, InstantiatedCopiesPointInsideThemselvesAndTakeTheGivenPose) {
    ASSERT_TRUE(load_good());
    const size_t before = engine.objects().size();
    const SceneObject* scene_top_lid = child(child(engine.find_by_name_any("Stack"), "Crate"), "Lid");
    ASSERT_NE(scene_top_lid, nullptr);

    const Quat turn = Quat::euler(0, 90, 0);
    SceneObject* a = engine.instantiate(library.find_template("Stack"), {10, 0, 0}, turn);
    SceneObject* b = library.instantiate(engine, TemplateRef{"Stack", nullptr}, {-10, 1, 0}, {});
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(engine.objects().size(), before + 6);  // Stack, its Crate, the Crate's Lid; twice

    for (SceneObject* copy : {a, b}) {
        SCOPED_TRACE(copy == a ? "first copy" : "second copy");
        EXPECT_EQ(copy->name(), "Stack");
        EXPECT_EQ(copy->transform().parent(), nullptr);
        SceneObject* top = child(copy, "Crate");
        SceneObject* lid = child(top, "Lid");
        ASSERT_NE(lid, nullptr);
        DataProbe* root_probe = probe_of(copy);
        EXPECT_EQ(root_probe->target.get(), lid);
        EXPECT_NE(root_probe->target.get(), scene_top_lid);
        EXPECT_EQ(probe_of(top)->target.get(), lid);
        EXPECT_EQ(probe_of(top)->graphic.get(), lid->get_component<Image>());
        EXPECT_EQ(root_probe->spawn.data, library.find_template("Crate").data);
        EXPECT_EQ(root_probe->awakes, 1);
        EXPECT_TRUE(root_probe->target_set_at_awake);
    }
    EXPECT_TRUE(near(a->transform().position(), {10, 0, 0}));
    EXPECT_TRUE(near(a->transform().rotation(), turn));
    // The child keeps its local offset, turned with the root: (0, 2, 0) stays up, the lid's too.
    EXPECT_TRUE(near(child(a, "Crate")->transform().position(), {10, 2, 0}));
    EXPECT_TRUE(near(b->transform().position(), {-10, 1, 0}));
    EXPECT_NE(child(a, "Crate"), child(b, "Crate"));

    // A root that is a template use copies as well: its renamed inner references hold.
    SceneObject* big = engine.instantiate(library.find_template("BigCrate"), {0, 0, 0});
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(probe_of(big)->target.get(), child(big, "Lid"));
    EXPECT_EQ(big->transform().local_scale(), (Vec3{2, 2, 2}));

    // Templates with errors, or none at all, make nothing.
    const size_t made = engine.objects().size();
    EXPECT_EQ(library.instantiate(engine, TemplateRef{"Broken", nullptr}, {}, {}), nullptr);
    EXPECT_EQ(engine.instantiate(library.find_template("LoopA"), {}), nullptr);
    EXPECT_EQ(engine.instantiate(library.find_template("Nowhere"), {}), nullptr);
    EXPECT_EQ(engine.objects().size(), made);
    EXPECT_TRUE(log::contains(R"(no valid template "Broken")"));
}

TEST_F(SceneDataTest, TemplateFolderReportsBadTemplatesAndKeepsTheValidOnes) {
    EXPECT_EQ(template_errors, k_template_errors);
    // A template may name itself in a template field (Respawn): only using itself is a cycle.
    EXPECT_EQ(library.template_names(),
              (std::vector<std::string>{"BigCrate", "Clicker", "Crate", "Respawn", "Stack", "Twin"}));
    for (const char* bad : {"Broken", "LoopA", "LoopB", "Spawner"}) {
        SCOPED_TRACE(bad);
        const TemplateRef ref = library.find_template(bad);
        EXPECT_EQ(ref.name, bad);
        EXPECT_FALSE(ref);
    }
    EXPECT_TRUE(library.find_template("Crate"));

    // Loading the folder again adds nothing and reports nothing new; a missing folder is named.
    EXPECT_TRUE(library.load_templates(k_dir + "/templates").empty());
    EXPECT_EQ(library.load_templates(k_dir + "/no_templates"),
              (std::vector<std::string>{"no_templates: templates folder does not exist"}));
}

// ---- invalid scenes never half-load --------------------------------------------------------------------

TEST_F(SceneDataTest, InvalidSceneLeavesTheCurrentSceneAsItWas) {
    ASSERT_TRUE(load_good());
    const std::vector<SceneObject*> objects = engine.objects();
    const std::vector<std::string> names = names_of(objects);
    DataProbe* p = probe_of(engine.find_by_name_any("Probe"));
    ASSERT_NE(p, nullptr);

    for (const BadCase& bad : k_bad_cases) {
        SCOPED_TRACE(bad.file);
        log::clear_history();
        EXPECT_FALSE(engine.load_scene_now(entry("Bad", bad.file)));
        EXPECT_EQ(library.last_errors(), bad.errors);
        for (const std::string& e : bad.errors)
            EXPECT_TRUE(log::contains(e)) << e;
        EXPECT_TRUE(log::contains(R"(scene "Bad" not loaded)"));
        EXPECT_EQ(engine.objects(), objects);
        EXPECT_EQ(names_of(engine.objects()), names);
        EXPECT_EQ(engine.scenes().active_name(), "Good");
    }
    // The old scene is still whole and alive: its references hold and nothing woke twice.
    EXPECT_EQ(p->target.get(), engine.find_by_name_any("Hud"));
    EXPECT_EQ(p->awakes, 1);

    // A good scene loaded afterwards replaces it and clears the errors.
    ASSERT_TRUE(load_good());
    EXPECT_TRUE(library.last_errors().empty());
    EXPECT_EQ(names_of(engine.objects()), names);
    EXPECT_EQ(engine.find_by_name_any("Probe")->get_component<DataProbe>()->target.get(),
              engine.find_by_name_any("Hud"));
}

// ---- checking a whole build ------------------------------------------------------------------------------

TEST(SceneDataCheckAll, ReportsTemplatesAndEveryListedScene) {
    register_data_test_types();
    std::vector<std::string> expected = k_template_errors;
    expected.push_back(
        R"(bad/dangling.json: objects[0].components[0] (DataProbe).screens[1]: no object with id "clear")");
    expected.push_back("gone.json: cannot open the file (it does not exist)");
    EXPECT_EQ(check_all(k_dir + "/build.json", k_dir + "/templates", k_dir), expected);

    // Without a display root the names are the paths as given.
    const std::vector<std::string> full = check_all(k_dir + "/build.json", k_dir + "/templates");
    ASSERT_EQ(full.size(), expected.size());
    EXPECT_EQ(full.back(), k_dir + "/gone.json: cannot open the file (it does not exist)");

    // A build list that cannot be read stops the check after the template errors.
    std::vector<std::string> no_list = k_template_errors;
    no_list.push_back("no_build.json: cannot open the file (it does not exist)");
    EXPECT_EQ(check_all(k_dir + "/no_build.json", k_dir + "/templates", k_dir), no_list);
}

}  // namespace
}  // namespace engine::data
