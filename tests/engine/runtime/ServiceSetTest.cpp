// The service set owns the frame loop's services: they are there while it lives, and none is left behind
// once it goes, even with objects still holding on to them.
#include <gtest/gtest.h>

#include "engine/ads/AdSimulation.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/anim/AnimationService.h"
#include "engine/audio/AudioService.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/effects/CameraShake.h"
#include "engine/effects/EffectsService.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavWorld.h"
#include "engine/physics/Colliders.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/render/ParticleService.h"
#include "engine/render/ParticleSystem.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/runtime/ServiceSet.h"
#include "engine/ui/UiInput.h"

namespace engine::test {
namespace {

TEST(ServiceSet, JoinsEveryServiceAndTakesThemAllOutWhenItGoes) {
    register_engine_types();
    const bool was_quiet = log::set_quiet(true);
    Engine engine;
    {
        ServiceSet services(engine);
        EXPECT_EQ(engine.find_service<UiInput>(), &services.input());
        EXPECT_EQ(engine.find_service<PhysicsWorld>(), &services.physics());
        EXPECT_EQ(engine.find_service<nav::NavWorld>(), &services.navigation());
        EXPECT_EQ(engine.find_service<AnimationService>(), &services.animation());
        EXPECT_EQ(engine.find_service<EffectsService>(), &services.effects());
        EXPECT_EQ(engine.find_service<ParticleService>(), &services.particles());
        EXPECT_EQ(engine.find_service<AudioService>(), &services.audio());
        EXPECT_EQ(engine.find_service<ads::AdNetworks>(), &services.ads());

        // Every service has a component registered with it when the set goes.
        SceneObject* o = engine.create_object("Everything");
        o->add_component<BoxCollider>();
        o->add_component<RigidBody>();
        o->add_component<nav::NavMeshAgent>();
        o->add_component<AnimationPlayer>();
        o->add_component<SoundSource>();
        o->add_component<CameraShake>();
        o->add_component<ParticleSystem>();
        engine.step_frame(1.0f / 60);
        EXPECT_EQ(services.physics().collision_object_count(), 1);
        EXPECT_EQ(services.navigation().agent_count(), 1);
    }
    EXPECT_TRUE(engine.objects().empty());
    EXPECT_EQ(engine.find_service<EngineService>(), nullptr);
    engine.step_frame(1.0f / 60);  // a frame with no services at all
    log::set_quiet(was_quiet);
}

// The game checks the platform's reachability and the simulated networks decide by their own setting: the
// set keeps the two in step, and a new run starts online.
TEST(ServiceSet, KeepsThePlatformAndTheAdNetworksOnlineTogether) {
    register_engine_types();
    Engine engine;
    {
        ServiceSet services(engine);
        services.set_online(false);
        EXPECT_FALSE(platform::internet_reachable());
        EXPECT_FALSE(services.ads().settings().online);
    }
    ServiceSet next(engine);
    EXPECT_TRUE(platform::internet_reachable());
    EXPECT_TRUE(next.ads().settings().online);
}

}  // namespace
}  // namespace engine::test
