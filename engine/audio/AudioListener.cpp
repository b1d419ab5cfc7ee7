// The listener's registration with the audio step.
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioService.h"

namespace engine {

void AudioListener::on_enable() {
    if (auto* service = Engine::current()->find_service<AudioService>()) service->add(*this);
}

void AudioListener::on_disable() {
    if (auto* service = Engine::current()->find_service<AudioService>()) service->remove(*this);
}

}  // namespace engine
