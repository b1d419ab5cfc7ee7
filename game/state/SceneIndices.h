// Build indices and names of the scenes the game loads; scenes/build.json lists them.
#pragma once

namespace scenes_list {

inline constexpr int Menu = 0;
inline constexpr int FirstLevel = 2;
inline constexpr int LastLevel = 10;
inline constexpr int SelectionDemo = 11;
inline constexpr const char* MenuName = "Menu";
inline constexpr const char* IntroName = "Initial Play Scene";
inline constexpr const char* ConsentName = "GoogleUmpScene";

// The level the store's "MyLevel" names. A value that is no story level (a new game cut short before its
// level was stored) gives the first level, with a log line: playing on never reloads the menu instead.
int stored_level();

}  // namespace scenes_list
