// The stored level, checked against the story levels of the build list.
#include "game/state/SceneIndices.h"

#include "engine/core/Log.h"
#include "engine/store/ProgressStore.h"
#include "game/state/ProgressKeys.h"

namespace scenes_list {

int stored_level() {
    const int level = engine::store().read(keys::MyLevel);
    if (level >= FirstLevel && level <= LastLevel) return level;
    engine::log::warning("\"MyLevel\" holds %d, which is no story level (%d-%d); level %d is played", level,
                         FirstLevel, LastLevel, FirstLevel);
    return FirstLevel;
}

}  // namespace scenes_list
