// The list of engine component types, registered once at start-up before any game type.
#include "engine/runtime/EngineTypes.h"

#include "engine/anim/AnimTypes.h"
#include "engine/audio/AudioTypes.h"
#include "engine/core/TypeRegistry.h"
#include "engine/effects/EffectsTypes.h"
#include "engine/nav/NavTypes.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/render/RenderTypes.h"
#include "engine/ui/UiInputTypes.h"
#include "engine/ui/Widgets.h"

namespace engine {

void register_engine_types() {
    TypeRegistry& r = registry();
    // "Canvas" stands for the entire list: it is the first type added below, so finding it means
    // an earlier call has been here, and a repeated call changes nothing. A type moved ahead of it
    // would be added again on a second call.
    if (r.find("Canvas")) return;
    r.add<Canvas>("Canvas");
    r.add<UiRect>("UiRect");
    r.add<Graphic>("Graphic");
    r.add<Image>("Image");
    r.add<Text>("Text");
    register_ui_input_types();
    register_physics_types();
    nav::register_nav_types();
    register_anim_types();
    register_audio_types();
    register_effects_types();
    register_render_types();
}

}  // namespace engine
