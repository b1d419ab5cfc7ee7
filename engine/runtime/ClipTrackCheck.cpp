/*
 * Builds a component check that compares the clips named by an animation player with the objects
 * below that player. For each name the check loads the clip through the shared library, then looks
 * up each track's target from the player's own object. Problems are added to the caller's list as
 * text and do not stop the check, so one run can report several broken clips and tracks.
 */
#include "engine/runtime/ClipTrackCheck.h"

#include <variant>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"

namespace engine::runtime {

data::ComponentCheck clip_track_check(ClipLibrary& clips, std::string shown_folder) {
    data::ComponentCheck check;
    check.type = typeid(AnimationPlayer);
    // The library is captured by reference but the folder name by copy, because the function's
    // parameter is gone by the time the check runs.
    check.run = [&clips, shown_folder](const data::ComponentView& player, std::vector<std::string>& faults) {
        const FieldValue* names = player.field("clip_names");
        if (!names) return;
        const data::ObjectView owner = player.object();
        for (const std::string& name : std::get<std::vector<std::string>>(*names)) {
            // A missing clip is this check's message; the library's own log line would only repeat it.
            const bool was_quiet = log::set_quiet(true);
            const std::shared_ptr<const AnimationClip> clip = clips.find(name);
            // Puts back the earlier state instead of plain false, so a caller that had already
            // silenced the log stays silenced.
            log::set_quiet(was_quiet);
            if (!clip) {
                faults.push_back("clip \"" + name + "\": no readable " + shown_folder + "/" + name + ".json");
                continue;
            }
            for (size_t i = 0; i < clip->tracks.size(); ++i) {
                const AnimationTrack& track = clip->tracks[i];
                const std::string where = "clip \"" + name + "\" track " + std::to_string(i) + ": ";
                const data::ObjectView target = owner.find(track.path);
                if (!target) {
                    faults.push_back(where + "animates \"" + track.path + "\", but \"" + owner.name() +
                                     "\" has no child there");
                } else if (track.property == TrackProperty::float_field &&
                           !target.holds(track.component_type)) {
                    faults.push_back(where + "animates " + track.component_type + "." + track.field +
                                     " of \"" + (track.path.empty() ? owner.name() : track.path) +
                                     "\", which has no " + track.component_type + " component");
                }
            }
        }
    };
    return check;
}

}  // namespace engine::runtime
