// What the game asks of the device it runs on: which platform it is, whether the internet is reachable,
// whether the screen may sleep, whether sound is on, and a request to quit. Plain settings, so headless runs
// and tests have them too; the windowed game applies them to the window and the speakers.
#pragma once

#include <string_view>

namespace engine::platform {

enum class RunningPlatform { android, iphone, windows_editor, other };

// "android", "iphone", "windows-editor", "other".
const char* platform_name(RunningPlatform p);
// The inverse of platform_name(); false for any other text.
bool parse_platform(std::string_view name, RunningPlatform& out);

// Desktop builds act as android unless told otherwise (--platform).
RunningPlatform running_platform();
void set_running_platform(RunningPlatform p);

// Reachable unless a run (or the `online` scenario command) says otherwise.
bool internet_reachable();
void set_internet_reachable(bool reachable);

// How long the screen may stay on without input: the device's own setting, or never dimmed.
enum class ScreenSleep { system_setting, never };
ScreenSleep screen_sleep();
void set_screen_sleep(ScreenSleep s);
inline void set_screen_sleep_never() {
    set_screen_sleep(ScreenSleep::never);
}

// Whether the game is heard: the pause menu's sound switch, kept for the run (not between runs).
bool sound_on();
void set_sound_on(bool on);

// Asks the game to end after this frame; headless runs only note it.
void quit();
bool quit_requested();
void clear_quit_request();

// Back to the defaults (tests, and the start of each run).
void reset_settings();

}  // namespace engine::platform
