// What the physics tests share: an engine with a physics world, quick builders for boxes and bodies, and a
// probe that writes down the trigger entries its object hears of.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace engine::test {

class TriggerProbe : public Component {
  public:
    std::vector<std::string> entered;  // the other side's object names, in order
    Collider* last = nullptr;
    std::function<void(TriggerProbe&, Collider&)> on_enter_do;

    void on_trigger_enter(Collider& other) override {
        entered.push_back(other.object().name());
        last = &other;
        if (on_enter_do) on_enter_do(*this, other);
    }
    static void reflect(TypeBuilder<TriggerProbe>&) {}
};

inline void register_physics_test_types() {
    register_physics_types();
    if (!registry().find("PhysicsTriggerProbe")) registry().add<TriggerProbe>("PhysicsTriggerProbe");
}

class PhysicsTest : public ::testing::Test {
  protected:
    PhysicsTest() {
        register_physics_test_types();
        log::clear_history();
        was_quiet_ = log::set_quiet(true);
        engine.add_service(&physics);
    }
    ~PhysicsTest() override {
        engine.remove_service(&physics);
        log::set_quiet(was_quiet_);
    }

    // A box collider on a new object; with `mass` > 0 a dynamic body, with mass 0 static scenery.
    SceneObject* box(const std::string& name, Vec3 position, Vec3 size = Vec3::one(), float mass = 0) {
        SceneObject* o = engine.create_object(name);
        o->transform().set_position(position);
        o->add_component<BoxCollider>()->size = size;
        if (mass > 0) o->add_component<RigidBody>()->set_mass(mass);
        return o;
    }
    // A body without gravity: it moves only as the test says.
    RigidBody* floating_body(const std::string& name, Vec3 position, Vec3 size = Vec3::one()) {
        RigidBody* b = box(name, position, size, 1)->get_component<RigidBody>();
        b->set_use_gravity(false);
        return b;
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i)
            engine.step_frame(Time::k_fixed_delta);
    }

    Engine engine;
    PhysicsWorld physics{engine};

  private:
    bool was_quiet_ = false;
};

}  // namespace engine::test
