// Registers the navigation component types with the type registry.
#pragma once

namespace engine::nav {
void register_nav_types();
}
