// The ad module's entries in the type registry.
#include "engine/ads/AdControl.h"

namespace engine::ads {

void register_ad_types() {
    TypeRegistry& r = registry();
    if (r.find("AdControl")) return;
    r.add<AdControl>("AdControl");
}

}  // namespace engine::ads
