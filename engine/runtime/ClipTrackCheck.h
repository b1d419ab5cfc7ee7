// The scene checker's look at animation players: every clip a player holds must be readable, and every
// track of it must find the object it animates below the player (and, for a component's field, that
// component), as the player would bind it when the clip starts.
#pragma once

#include <string>

#include "engine/anim/ClipLibrary.h"
#include "engine/data/SceneData.h"

namespace engine::runtime {

// Reads the clips through `clips`, which must outlive the check; messages call its folder `shown_folder`.
data::ComponentCheck clip_track_check(ClipLibrary& clips, std::string shown_folder);

}  // namespace engine::runtime
