// Tests for the progress store: both backends keep values alike, the SQLite one keeps them (and batches of
// them, whole) through a kill, and it refuses files that are not healthy stores of ours without changing a
// byte of them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/store/ProgressStore.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed with everything in it afterwards.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = testing::TempDir() + "progress_store_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry under `folder` with its bytes, so a comparison also catches files appearing or vanishing.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        entries[name] = entry.is_directory() ? "<folder>" : read_bytes(entry.path().string());
    }
    return entries;
}

// Runs SQL on a file directly, the way another program (or a damaged copy of ours) would have made it.
void run_sql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK) << path;
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    const std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

std::unique_ptr<ProgressStore> open_store(const std::string& path) {
    StoreOpenResult result = open_sqlite_store(path);
    EXPECT_TRUE(result.store) << result.error;
    EXPECT_EQ(result.error, "");
    return std::move(result.store);
}

// A store of ours with enough keys to span several pages, closed cleanly.
void make_full_store(const std::string& path) {
    const auto store = open_store(path);
    ASSERT_TRUE(store);
    for (int i = 0; i < 2000; ++i)
        store->write("key_" + std::to_string(i), i);
}

struct Backend {
    const char* name;
    std::function<std::unique_ptr<ProgressStore>(const TempFolder&)> make;
};

class BothBackends : public testing::TestWithParam<Backend> {
  protected:
    std::unique_ptr<ProgressStore> make_store() { return GetParam().make(folder_); }

    TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(
    ProgressStore, BothBackends,
    testing::Values(Backend{"memory", [](const TempFolder&) { return std::make_unique<MemoryStore>(); }},
                    Backend{"sqlite",
                            [](const TempFolder& folder) { return open_store(folder.file("progress.db")); }}),
    [](const testing::TestParamInfo<Backend>& param) { return std::string(param.param.name); });

struct Write {
    std::string key;
    int32_t value;
};

// Keys as the game spells them, case and punctuation exactly, and values at both ends of the range.
const std::vector<Write> k_writes = {
    {"rewadedScore", 120},
    {"isAnyWeaponPurchased?", 1},
    {"UnlockBtns5", 1},
    {"unlockbtns5", -7},
    {"UNLOCKBTNS5", INT32_MAX},
    {"lowest", INT32_MIN},
    {"highest", INT32_MAX},
    {"writtenAsZero", 0},
    {"rewadedScore", 121},
    {"rewadedScore", -1},
    {"lowest", INT32_MAX},
    {"highest", INT32_MIN},
    {"score", 3},
    {"score ", 4},
    {"'); DROP TABLE progress; --", 5},
    {"100% %s %n", 6},
    {std::string(300, 'k'), 7},
    {"isAnyWeaponPurchased?", 0},
};

// Near misses of the written keys, none of which was ever written.
const std::vector<std::string> k_unwritten = {"rewadedscore", "isAnyWeaponPurchased", "UnlockBtns",
                                              "UnlockBtns50", "unlockBtns5",          " score",
                                              "scor",         std::string(299, 'k')};

TEST_P(BothBackends, UnwrittenKeysReadZero) {
    const auto store = make_store();
    ASSERT_TRUE(store);
    for (const auto& key : k_unwritten)
        EXPECT_EQ(store->read(key), 0) << key;
    EXPECT_TRUE(store->all().empty());
}

TEST_P(BothBackends, ReadsBackWhatWasWritten) {
    const auto store = make_store();
    ASSERT_TRUE(store);
    std::map<std::string, int32_t> expected;
    for (const auto& [key, value] : k_writes) {
        store->write(key, value);
        expected[key] = value;
        EXPECT_EQ(store->read(key), value) << key;
    }
    for (const auto& [key, value] : expected)
        EXPECT_EQ(store->read(key), value) << key;
    for (const auto& key : k_unwritten)
        EXPECT_EQ(store->read(key), 0) << key;
    EXPECT_EQ(store->all(), expected);
}

// A batch lands as a whole: every value readable afterwards, a key given twice with its last value, and an
// empty batch changes nothing.
TEST_P(BothBackends, WriteAllStoresEveryValueOfTheBatch) {
    const auto store = make_store();
    ASSERT_TRUE(store);
    store->write("Coins", 150);
    store->write_all({{"UnlockBtns5", 1}, {"Coins", 99}, {"isAnyWeaponPurchased?", 1}, {"Coins", 49}});
    store->write_all({});
    EXPECT_EQ(store->all(), (std::map<std::string, int32_t>{
                                {"Coins", 49}, {"UnlockBtns5", 1}, {"isAnyWeaponPurchased?", 1}}));
}

TEST(SqliteStore, KeepsValuesAcrossReopen) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const TempFolder&)> prepare;
    };
    const std::vector<Case> cases = {
        {"file and folders missing", "saves/slot 1/progress.db", [](const TempFolder&) {}},
        {"empty file", "progress.db",
         [](const TempFolder& folder) { write_bytes(folder.file("progress.db"), ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        c.prepare(folder);
        const std::string path = folder.file(c.file);
        std::map<std::string, int32_t> expected;
        {
            const auto store = open_store(path);
            ASSERT_TRUE(store);
            for (const auto& [key, value] : k_writes) {
                store->write(key, value);
                expected[key] = value;
            }
        }
        // Twice: the second open sees a file that the first reopen has itself closed.
        for (int round = 0; round < 2; ++round) {
            const auto store = open_store(path);
            ASSERT_TRUE(store);
            EXPECT_EQ(store->all(), expected);
            for (const auto& [key, value] : expected)
                EXPECT_EQ(store->read(key), value) << key;
        }
    }
}

// Forks a child that runs `work`, which writes each count to `ack` once it is stored, and kills the child
// `after` microseconds past its first report, wherever it is then; the count reported (0: none came).
int32_t kill_while_writing(const std::function<void(int ack)>& work, useconds_t after) {
    int ack[2];
    if (pipe(ack) != 0) {
        ADD_FAILURE() << "no pipe";
        return 0;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ack[0]);
        work(ack[1]);
        _exit(0);
    }
    close(ack[1]);
    int32_t acknowledged = 0;
    const bool heard = child > 0 && ::read(ack[0], &acknowledged, sizeof acknowledged) == sizeof acknowledged;
    usleep(after);
    int status = 0;
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(ack[0]);
    EXPECT_TRUE(heard) << "the child stopped before its first write, status " << status;
    EXPECT_TRUE(WIFSIGNALED(status));
    return acknowledged;
}

// Reports `count` to the parent; the child ends when the parent is gone.
void report(int ack, int32_t count) {
    if (::write(ack, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) _exit(3);
}

// A child keeps counting into the store and reports each count once write() has returned; the parent kills
// it as soon as it hears one, wherever the child is in its next write, and every reported count must be
// there.
TEST(SqliteStore, ReturnedWriteSurvivesKill) {
    const TempFolder folder;
    const std::string path = folder.file("progress.db");
    int32_t next = 1;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int32_t acknowledged = kill_while_writing(
            [&](int ack) {
                StoreOpenResult opened = open_sqlite_store(path);
                if (!opened.store) _exit(2);
                opened.store->write("rewadedScore", 77);
                for (int32_t count = next;; ++count) {
                    opened.store->write("counter", count);
                    report(ack, count);
                }
            },
            0);
        const auto store = open_store(path);
        ASSERT_TRUE(store);
        EXPECT_GE(store->read("counter"), acknowledged);
        EXPECT_EQ(store->read("rewadedScore"), 77);
        next = store->read("counter") + 1;
    }
}

// The purchase pattern under kills: a child keeps paying one coin for an item, both values in one batch,
// and the parent kills it mid-way; whatever the moment, the coins and the item count always add up.
TEST(SqliteStore, KilledBatchIsWholeOrAbsent) {
    const TempFolder folder;
    const std::string path = folder.file("progress.db");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int32_t acknowledged = kill_while_writing(
            [&](int ack) {
                StoreOpenResult opened = open_sqlite_store(path);
                if (!opened.store) _exit(2);
                ProgressStore& store = *opened.store;
                for (int32_t bought = store.read("bought") + 1;; ++bought) {
                    store.write_all({{"Coins", 100000 - bought}, {"bought", bought}, {"last", bought}});
                    report(ack, bought);
                }
            },
            // Into the middle of later batches before the kill.
            static_cast<useconds_t>(2000 * round));
        const auto store = open_store(path);
        ASSERT_TRUE(store);
        const int32_t bought = store->read("bought");
        EXPECT_GE(bought, acknowledged);
        EXPECT_EQ(store->read("Coins"), 100000 - bought);
        EXPECT_EQ(store->read("last"), bought);
    }
}

// Runs `write` with file growth capped at the log's current size, so that its commit fails the way a full
// disk would; what the store wrote to stderr meanwhile.
std::string with_a_full_disk(const std::string& path, const std::function<void()>& write) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    EXPECT_EQ(sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit saved{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit capped = saved;
    capped.rlim_cur = static_cast<rlim_t>(fs::file_size(path + "-wal"));
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    testing::internal::CaptureStderr();
    write();
    const std::string logged = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &previous, nullptr);
    return logged;
}

TEST(SqliteStore, FailedWriteIsReportedAndKeepsOldValue) {
    const TempFolder folder;
    const std::string path = folder.file("progress.db");
    const auto store = open_store(path);
    ASSERT_TRUE(store);
    store->write("rewadedScore", 10);
    const std::string logged = with_a_full_disk(path, [&] { store->write("rewadedScore", 11); });

    EXPECT_NE(logged.find(path), std::string::npos) << logged;
    EXPECT_NE(logged.find("rewadedScore"), std::string::npos) << logged;
    EXPECT_EQ(store->read("rewadedScore"), 10);
    EXPECT_EQ(store->all(), (std::map<std::string, int32_t>{{"rewadedScore", 10}}));

    store->write("rewadedScore", 12);
    EXPECT_EQ(store->read("rewadedScore"), 12);
}

// The same full disk under a batch: none of its values is kept, and the store goes on working.
TEST(SqliteStore, FailedBatchIsReportedAndKeepsEveryOldValue) {
    const TempFolder folder;
    const std::string path = folder.file("progress.db");
    const auto store = open_store(path);
    ASSERT_TRUE(store);
    store->write_all({{"Coins", 150}, {"UnlockBtns6", 0}});
    const std::string logged = with_a_full_disk(path, [&] {
        store->write_all({{"Coins", 49}, {"UnlockBtns6", 1}, {"isAnyWeaponPurchased?", 1}});
    });

    EXPECT_NE(logged.find("could not save 3 values together"), std::string::npos) << logged;
    EXPECT_EQ(store->all(), (std::map<std::string, int32_t>{{"Coins", 150}, {"UnlockBtns6", 0}}));
    EXPECT_EQ(store->read("Coins"), 150);
    EXPECT_EQ(store->read("isAnyWeaponPurchased?"), 0);

    store->write_all({{"Coins", 49}, {"UnlockBtns6", 1}});
    EXPECT_EQ(store->read("Coins"), 49);
    EXPECT_EQ(store->read("UnlockBtns6"), 1);
}

TEST(SqliteStore, RefusesBadFilesAndLeavesThemUntouched) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::string& path)> prepare;
        const char* reason;
    };
    const auto other_program = [](const std::string& path) {
        run_sql(path,
                "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"
                "INSERT INTO notes (body) VALUES ('buy milk'), ('call home');");
    };
    const auto noise = [](size_t size) {
        std::string bytes(size, '\0');
        uint32_t state = 12345;
        for (auto& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    };
    const std::vector<Case> cases = {
        {"a directory", "progress.db", [](const std::string& path) { fs::create_directory(path); },
         "directory"},
        {"folder blocked by a file", "blocker/progress.db",
         [](const std::string& path) { write_bytes(fs::path(path).parent_path().string(), "just a file"); },
         "folder"},
        {"text", "progress.db", [](const std::string& path) { write_bytes(path, "rewadedScore=120\n"); },
         "not an SQLite database"},
        {"random bytes", "progress.db", [&](const std::string& path) { write_bytes(path, noise(8192)); },
         "not an SQLite database"},
        {"SQLite header then noise", "progress.db",
         [&](const std::string& path) {
             write_bytes(path, std::string("SQLite format 3", 16) + noise(8176));
         },
         "SQLite"},
        {"another program's database", "progress.db", other_program, "no progress table"},
        {"a progress table of another shape", "progress.db",
         [](const std::string& path) {
             run_sql(path, "CREATE TABLE progress (k TEXT, v TEXT); INSERT INTO progress VALUES ('a', 'b');");
         },
         "layout"},
        {"a database with no tables", "progress.db",
         [](const std::string& path) { run_sql(path, "CREATE TABLE t (x); DROP TABLE t;"); },
         "no progress table"},
        {"our layout under another program's id", "progress.db",
         [](const std::string& path) {
             make_full_store(path);
             run_sql(path, "PRAGMA application_id = 7;");
         },
         "another program"},
        {"a store from a newer game", "progress.db",
         [](const std::string& path) {
             make_full_store(path);
             run_sql(path, "PRAGMA user_version = 99;");
         },
         "newer"},
        {"a truncated store", "progress.db",
         [](const std::string& path) {
             make_full_store(path);
             fs::resize_file(path, fs::file_size(path) / 2);
         },
         "corrupt"},
        {"a store with a scribbled page", "progress.db",
         [](const std::string& path) {
             make_full_store(path);
             std::string bytes = read_bytes(path);
             ASSERT_GT(bytes.size(), 4u * 4096);
             bytes.replace(2 * 4096, 4096, std::string(4096, '\xA5'));
             write_bytes(path, bytes);
         },
         "corrupt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const std::string path = folder.file(c.file);
        c.prepare(path);
        if (testing::Test::HasFatalFailure()) return;
        const auto before = snapshot(folder.path());

        const StoreOpenResult result = open_sqlite_store(path);

        EXPECT_FALSE(result.store);
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

// Root reads and writes anything, so this can only show something when run as an ordinary user.
TEST(SqliteStore, RefusesFilesItMayNotReadOrWrite) {
    if (geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    for (const auto mode : {fs::perms::none, fs::perms::owner_read}) {
        SCOPED_TRACE(static_cast<int>(mode));
        const TempFolder folder;
        const std::string path = folder.file("progress.db");
        make_full_store(path);
        const std::string bytes = read_bytes(path);
        fs::permissions(path, mode);

        const StoreOpenResult result = open_sqlite_store(path);

        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_FALSE(result.store);
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
        EXPECT_EQ(read_bytes(path), bytes);
    }
}

TEST(DefaultStorePath, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg_data_home;  // nullptr: unset
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"/data/xdg", "/data/xdg/morvane/progress.db"},
        {"/data/xdg/", "/data/xdg/morvane/progress.db"},
        {nullptr, "/home/player/.local/share/morvane/progress.db"},
        {"", "/home/player/.local/share/morvane/progress.db"},
        {"relative/data", "/home/player/.local/share/morvane/progress.db"},
    };
    const auto saved = [](const char* name) -> std::unique_ptr<std::string> {
        const char* value = std::getenv(name);
        return value != nullptr ? std::make_unique<std::string>(value) : nullptr;
    };
    const auto restore = [](const char* name, const std::unique_ptr<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    };
    const auto saved_home = saved("HOME");
    const auto saved_xdg = saved("XDG_DATA_HOME");
    setenv("HOME", "/home/player", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg_data_home != nullptr ? c.xdg_data_home : "(unset)");
        if (c.xdg_data_home != nullptr) {
            setenv("XDG_DATA_HOME", c.xdg_data_home, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        EXPECT_EQ(default_store_path(), c.expected);
    }
    restore("HOME", saved_home);
    restore("XDG_DATA_HOME", saved_xdg);
}

}  // namespace
}  // namespace engine
