// The engine's pause menu: an overlay above every other canvas, shown whenever the engine is paused, with
// Resume, a sound switch and Quit to menu; and the sound, muted while paused or switched off.
//
// Its objects are made by the engine the first time the game pauses and kept across scene loads, so every
// scene has the same menu. Names, for scenarios and tests: "Pause Canvas"; "Pause Menu" (the dimmer over
// the game, which takes every press) with "Pause Title", "Pause Resume Button", "Pause Sound Button" (its
// label "Pause Sound Label") and "Pause Quit Button".
#pragma once

#include "engine/core/Engine.h"
#include "engine/core/Handle.h"

namespace engine {

class AudioDevice;
class Text;

class PauseMenu final : public EngineService {
  public:
    static constexpr int k_sort_order = 40000;  // above the ad screens
    static constexpr const char* k_menu_scene = "Menu";

    explicit PauseMenu(Engine& engine);
    ~PauseMenu() override;
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    // What the buttons do.
    void resume();
    void toggle_sound();
    // Resumes and loads "Menu" (at the end of this frame); with no such scene in the build list it logs
    // why and stays paused.
    void quit_to_menu();

    // The overlay's root; empty until the game first paused.
    ObjectRef canvas() const { return root_; }

    bool runs_while_paused() const override { return true; }
    void begin_frame() override { apply_sound(); }
    void paused_changed(bool paused) override;

  private:
    bool ensure_built();
    void build();
    void show(bool visible);
    void apply_sound();

    Engine& engine_;
    ObjectRef root_;
    ObjectRef menu_;
    Ref<Text> sound_label_;
    // What the speakers were last told: the device (to notice a new one) and whether it plays.
    AudioDevice* sound_device_ = nullptr;
    bool sound_playing_ = true;
};

}  // namespace engine
