// The platform settings as process-wide values; screen sleep reaches SDL only when a window is open.
#include "engine/platform/PlatformSettings.h"

#include <SDL.h>

#include "engine/core/Log.h"

namespace engine::platform {

namespace {

// The initialisers are the defaults that reset_settings() goes back to, so a new setting needs its
// default here.
struct Settings {
    RunningPlatform platform = RunningPlatform::android;
    bool reachable = true;
    ScreenSleep sleep = ScreenSleep::system_setting;
    bool sound = true;
    bool quit = false;
};

Settings g_settings;

// Read in both directions, by platform_name() and parse_platform(). A platform without a row would
// be named "other" and could not be parsed.
constexpr struct {
    RunningPlatform platform;
    const char* name;
} k_names[] = {
    {RunningPlatform::android, "android"},
    {RunningPlatform::iphone, "iphone"},
    {RunningPlatform::windows_editor, "windows-editor"},
    {RunningPlatform::other, "other"},
};

// SDL keeps the screen awake by default while a window is open; "system setting" gives it back.
void apply_screen_sleep() {
    // Without SDL video there is nothing to apply. The choice stays in g_settings, and
    // Window::open() sets it again once video is up.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (g_settings.sleep == ScreenSleep::never)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

}  // namespace

const char* platform_name(RunningPlatform p) {
    for (const auto& n : k_names)
        if (n.platform == p) return n.name;
    return "other";
}

// `out` is written only on a match, so a caller's default survives an unknown name. The comparison
// is exact, case included.
bool parse_platform(std::string_view name, RunningPlatform& out) {
    for (const auto& n : k_names)
        if (name == n.name) {
            out = n.platform;
            return true;
        }
    return false;
}

RunningPlatform running_platform() {
    return g_settings.platform;
}
void set_running_platform(RunningPlatform p) {
    g_settings.platform = p;
}

bool internet_reachable() {
    return g_settings.reachable;
}
void set_internet_reachable(bool reachable) {
    g_settings.reachable = reachable;
}

ScreenSleep screen_sleep() {
    return g_settings.sleep;
}
void set_screen_sleep(ScreenSleep s) {
    // Stored first, because apply_screen_sleep() reads the choice from g_settings.
    g_settings.sleep = s;
    apply_screen_sleep();
}

bool sound_on() {
    return g_settings.sound;
}
void set_sound_on(bool on) {
    if (on != g_settings.sound) log::info("sound %s", on ? "on" : "off");
    g_settings.sound = on;
}

void quit() {
    if (!g_settings.quit) log::info("quit requested");
    // Stays set until clear_quit_request() or reset_settings(); GameLoop::frame() returns false
    // while it is.
    g_settings.quit = true;
}
bool quit_requested() {
    return g_settings.quit;
}
void clear_quit_request() {
    g_settings.quit = false;
}

void reset_settings() {
    // Replaces the whole block, so a pending quit request goes too.
    g_settings = Settings{};
}

}  // namespace engine::platform
