// The progress-store keys, spelled exactly as stored (misspellings and the question mark included),
// and the read-add-write increment every counter uses.
#pragma once

#include <cstdint>
#include <string>

#include "engine/store/ProgressStore.h"

namespace keys {

inline constexpr const char* Initialization = "Initialization";
inline constexpr const char* MyLevel = "MyLevel";
inline constexpr const char* Coins = "Coins";
inline constexpr const char* Weapons = "Weapons";
inline constexpr const char* Torches = "Torches";
inline constexpr const char* UnlockBtnsPrefix = "UnlockBtns";
inline constexpr const char* IsAnyWeaponPurchased = "isAnyWeaponPurchased?";
inline constexpr const char* Reset = "Reset";
inline constexpr const char* StopBlinks = "StopBlinks";
inline constexpr const char* Loading = "Loading";
inline constexpr const char* LevelClear = "LevelClear";
inline constexpr const char* LevelFailed = "LevelFailed";
inline constexpr const char* RewadedScore = "rewadedScore";
inline constexpr const char* Reward = "Reward";
inline constexpr const char* RewardOnCoins = "RewardOnCoins";
inline constexpr const char* RewardOnObjectiveHint = "Reward_On_Objective_Hint";
inline constexpr const char* RewardOnToGetOneMoreAttempt = "Reward_On_To_Get_One_More_Attempt";
inline constexpr const char* RewardOnToGetTorchHealth = "Reward_On_To_Get_Torch_Health";

// "UnlockBtns" directly followed by the item index in decimal, no separator, no leading zeros.
inline std::string UnlockBtns(int item) {
    return std::string(UnlockBtnsPrefix) + std::to_string(item);
}

// Read, add, write: the pattern of every counter key.
inline void increment(engine::ProgressStore& store, const std::string& key, int32_t amount = 1) {
    store.write(key, store.read(key) + amount);
}

}  // namespace keys
