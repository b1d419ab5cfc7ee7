// The audio module's component types, registered once.
#include "engine/audio/AudioTypes.h"

#include "engine/audio/AudioListener.h"
#include "engine/audio/SoundSource.h"
#include "engine/core/TypeRegistry.h"

namespace engine {

void register_audio_types() {
    TypeRegistry& r = registry();
    if (r.find("SoundSource")) return;
    r.add<SoundSource>("SoundSource");
    r.add<AudioListener>("AudioListener");
}

}  // namespace engine
