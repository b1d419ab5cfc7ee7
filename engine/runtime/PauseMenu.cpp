// The pause overlay, what its buttons do, and the speakers following the pause and the sound switch.
#include "engine/runtime/PauseMenu.h"

#include "engine/audio/AudioService.h"
#include "engine/audio/SdlAudioDevice.h"
#include "engine/core/Log.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/ui/WidgetBuilder.h"

namespace engine {

namespace {

// Square, so the menu is the same size in either orientation: as tall as a landscape phone allows, as wide
// as a portrait one does.
constexpr float k_reference_size = 450;

constexpr Color k_dimmer_colour{0, 0, 0, 0.65f};
constexpr Color k_panel_colour{0.10f, 0.11f, 0.14f, 0.96f};
constexpr Color k_title_colour{0.92f, 0.90f, 0.85f, 1};
constexpr widgets::ButtonLook k_button{{0.24f, 0.26f, 0.32f, 1}, {0.95f, 0.94f, 0.90f, 1}, 22};
constexpr widgets::ButtonLook k_quit_button{{0.45f, 0.10f, 0.08f, 1}, {0.95f, 0.94f, 0.90f, 1}, 22};

const char* sound_text(bool on) {
    return on ? "Sound: on" : "Sound: off";
}

}  // namespace

PauseMenu::PauseMenu(Engine& engine) : engine_(engine) {}

PauseMenu::~PauseMenu() {
    if (SceneObject* root = root_.get()) {
        root->set_active(false);
        engine_.destroy(root);
    }
}

void PauseMenu::resume() {
    engine_.set_paused(false);
}

void PauseMenu::toggle_sound() {
    platform::set_sound_on(!platform::sound_on());
    if (Text* label = sound_label_.get()) label->text = sound_text(platform::sound_on());
    apply_sound();
}

void PauseMenu::quit_to_menu() {
    if (!engine_.scenes().entry(k_menu_scene)) {
        log::warning("pause menu: the build list has no scene named \"%s\" to quit to; staying paused",
                     k_menu_scene);
        return;
    }
    engine_.set_paused(false);
    engine_.scenes().load(k_menu_scene);
}

void PauseMenu::paused_changed(bool paused) {
    apply_sound();
    if (paused ? ensure_built() : static_cast<bool>(root_)) show(paused);
}

void PauseMenu::show(bool visible) {
    if (Text* label = sound_label_.get()) label->text = sound_text(platform::sound_on());
    if (SceneObject* root = root_.get()) root->set_active(visible);
}

bool PauseMenu::ensure_built() {
    if (root_ && menu_ && sound_label_) return true;
    // Something destroyed part of it (a test clearing every object, say): make it again whole.
    if (SceneObject* old = root_.get()) {
        old->set_active(false);
        engine_.destroy(old);
    }
    build();
    return static_cast<bool>(root_);
}

void PauseMenu::build() {
    using namespace widgets;
    Engine& e = engine_;
    e.begin_batch();
    SceneObject* root = make_canvas(e, "Pause Canvas", {k_reference_size, k_reference_size}, k_sort_order);
    root_ = root;

    // The dimmer takes every press, so nothing of the game under it can be touched while paused.
    SceneObject* menu = make_full(e, "Pause Menu", root);
    add_image(menu, k_dimmer_colour);
    menu_ = menu;
    SceneObject* panel =
        make_rect(e, "Pause Panel", menu, {0.5f, 0.5f}, {0.5f, 0.5f}, {-170, -150}, {170, 150});
    add_image(panel, k_panel_colour);
    add_label(make_rect(e, "Pause Title", panel, {0, 1}, {1, 1}, {20, -70}, {-20, -16}), "Paused", 34,
              k_title_colour);
    make_button(e, "Pause Resume Button", panel, {0.5f, 1}, {-130, -140}, {130, -86}, k_button,
                "Pause Resume Label", "Resume", [this] { resume(); });
    Text* sound_label = nullptr;
    make_button(
        e, "Pause Sound Button", panel, {0.5f, 1}, {-130, -206}, {130, -152}, k_button, "Pause Sound Label",
        sound_text(platform::sound_on()), [this] { toggle_sound(); }, &sound_label);
    sound_label_ = sound_label;
    make_button(e, "Pause Quit Button", panel, {0.5f, 1}, {-130, -272}, {130, -218}, k_quit_button,
                "Pause Quit Label", "Quit to menu", [this] { quit_to_menu(); });
    root->set_active(false);
    e.end_batch();
    e.keep_across_loads(root);
}

// Muted while paused (the game's sources hold where they are, so the sound picks up from there) and while
// switched off. Only a mixing device has anything to mute.
void PauseMenu::apply_sound() {
    auto* audio = engine_.find_service<AudioService>();
    AudioDevice* device = audio ? &audio->device() : nullptr;
    const bool playing = platform::sound_on() && !engine_.paused();
    if (device == sound_device_ && playing == sound_playing_) return;
    sound_device_ = device;
    sound_playing_ = playing;
    if (auto* speakers = dynamic_cast<SdlAudioDevice*>(device))
        speakers->mixer().set_master_volume(playing ? 1.0f : 0.0f);
}

}  // namespace engine
