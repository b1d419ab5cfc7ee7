// The progress-store keys, spelled exactly as stored (misspellings and the question mark included),
// and the read-add-write increment every counter uses.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>
#include <string>
#include <string_view>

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

// Several counter increments that belong together (a reward and the counters it moves): gathered, then
// read, added and written as one store transaction, so a kill leaves all of them or none.
class Increments {
  public:
    static constexpr size_t k_capacity = 8;

    // `key` must outlive the commit (the keys above do). The same key twice adds up.
    void add(const char* key, int32_t amount) {
        for (size_t i = 0; i < count_; ++i)
            if (std::string_view(entries_[i].key) == key) {
                entries_[i].value += amount;
                return;
            }
        assert(count_ < k_capacity && "more counters in one grant than Increments holds");
        if (count_ < k_capacity) entries_[count_++] = {key, amount};
    }
    // What was added to `key` so far (0 when not named).
    int32_t amount(std::string_view key) const {
        for (size_t i = 0; i < count_; ++i)
            if (entries_[i].key == key) return entries_[i].value;
        return 0;
    }
    size_t size() const { return count_; }

    void commit(engine::ProgressStore& store) const {
        std::array<engine::StoreEntry, k_capacity> totals{};
        for (size_t i = 0; i < count_; ++i)
            totals[i] = {entries_[i].key, store.read(entries_[i].key) + entries_[i].value};
        store.write_all(std::span<const engine::StoreEntry>(totals.data(), count_));
    }

  private:
    std::array<engine::StoreEntry, k_capacity> entries_{};
    size_t count_ = 0;
};

}  // namespace keys
