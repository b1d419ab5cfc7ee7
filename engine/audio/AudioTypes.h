// Registers the audio component types.
#pragma once

namespace engine {
void register_audio_types();
}
