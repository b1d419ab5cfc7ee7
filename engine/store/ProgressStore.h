// The persistent integer key/value store that keeps the player's progress between runs.
// Two backends: SQLite on disk (the game's default) and an in-memory map (tests, headless runs).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// One key and the value to write under it.
struct StoreEntry {
    std::string_view key;
    int32_t value;
};

class ProgressStore {
  public:
    virtual ~ProgressStore() = default;
    // The value under `key`, 0 when the key was never written.
    virtual int32_t read(std::string_view key) = 0;
    // Writes `value` under `key`. When this returns the value is durable: it survives the process
    // being killed at any moment afterwards. A failed write is logged and leaves the old value.
    virtual void write(std::string_view key, int32_t value) = 0;
    // Writes every entry as one change, for values that only make sense together (coins paid and the item
    // they bought): true when all of them are durable, false (logged) when none of them changed. A key
    // given twice ends with its last value.
    virtual bool write_all(std::span<const StoreEntry> entries) = 0;
    // The same, written in place: store.write_all({{"Coins", 50}, {"Reward", 3}}).
    bool write_all(std::initializer_list<StoreEntry> entries) {
        return write_all(std::span<const StoreEntry>(entries.begin(), entries.size()));
    }
    // Every key written so far with its value, sorted by key (state dumps, tools).
    virtual std::map<std::string, int32_t> all() = 0;
};

class MemoryStore final : public ProgressStore {
  public:
    int32_t read(std::string_view key) override;
    void write(std::string_view key, int32_t value) override;
    bool write_all(std::span<const StoreEntry> entries) override;
    using ProgressStore::write_all;
    std::map<std::string, int32_t> all() override;

  private:
    std::map<std::string, int32_t, std::less<>> values_;
};

// Result of opening a store file: the store, or an error message saying why it cannot be used.
struct StoreOpenResult {
    std::unique_ptr<ProgressStore> store;
    std::string error;
};

// Opens (creating when absent) the SQLite store at `path`. A file that cannot be opened, is not a
// store, or is corrupt gives an error and is left untouched: the game refuses to run on it.
StoreOpenResult open_sqlite_store(const std::string& path);

// The default store location: $XDG_DATA_HOME/morvane/progress.db, else ~/.local/share/morvane/progress.db.
std::string default_store_path();

// The current engine's store: how game code reads and writes progress.
ProgressStore& store();

}  // namespace engine
