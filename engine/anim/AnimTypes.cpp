// The animation module's component types, registered once.
#include "engine/anim/AnimTypes.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void register_anim_types() {
    TypeRegistry& r = registry();
    if (r.find("AnimationPlayer")) return;
    r.add<AnimationPlayer>("AnimationPlayer");
}

}  // namespace engine
