// The navigation component types, registered once.
#include "engine/nav/NavTypes.h"

#include "engine/core/TypeRegistry.h"
#include "engine/nav/NavMeshAgent.h"

namespace engine::nav {

void register_nav_types() {
    if (registry().find("NavMeshAgent")) return;
    registry().add<NavMeshAgent>("NavMeshAgent");
}

}  // namespace engine::nav
