// Tests for the progress store: both backends keep values alike, the SQLite one keeps them through a kill,
// and it refuses files that are not healthy stores of ours without changing a byte of them.
#include <grp.h>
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
        // mkdtemp fills in the six X's inside the buffer it is given, so `pattern` holds the real
        // folder name by the time it is copied into path_.
        if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
        path_ = pattern;
    }
    ~TempFolder() {
        // Both calls report through the error code, so a failed cleanup is dropped and not thrown
        // out of a destructor.
        std::error_code ignored;
        // Deleting entries needs write and search rights on the folder holding them. Only the top
        // folder gets its rights back here; a test that locks a subfolder has to unlock it itself.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    // Each object owns its folder on disk, and a copy would delete it while the other still used
    // it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const std::string& path, const std::string& bytes) {
    // The stream is a temporary, so the bytes are flushed and the file closed before the next
    // statement runs. Earlier content is replaced, and an empty `bytes` leaves an empty file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry under `folder` with its bytes, so a comparison also catches files appearing or vanishing.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        // A folder has no bytes of its own, so a fixed marker stands for it and an empty folder
        // still counts as an entry. Permissions and times are not recorded.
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
    // The message belongs to SQLite and is freed on the next line, so it is copied first for the
    // assertion at the end.
    const std::string error = message != nullptr ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    // Checked only after the close, because a failed ASSERT returns at once and would leave the
    // database open. It leaves only this function, so a caller that must stop has to ask
    // HasFatalFailure.
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// Uses EXPECT, since a function returning a value cannot use ASSERT. A failed open therefore still
// returns null, and callers check the pointer before using it.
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
    // The damage cases further down depend on this size: one overwrites bytes 8192 to 12287 and
    // first asserts that the file is larger than 16384 bytes.
    for (int i = 0; i < 2000; ++i)
        store->write("key_" + std::to_string(i), i);
}

// One parameter of the shared tests. `make` gets the test's folder so that a backend with a file
// can put it there; the memory one ignores it.
struct Backend {
    const char* name;
    std::function<std::unique_ptr<ProgressStore>(const TempFolder&)> make;
};

// Runs each TEST_P once per backend. The folder is a member and the store a local of the test
// body, so the store is closed before its folder is removed.
class BothBackends : public testing::TestWithParam<Backend> {
  protected:
    std::unique_ptr<ProgressStore> make_store() { return GetParam().make(folder_); }

    TempFolder folder_;
};

// The last argument turns the backend's name into the test suffix, as in
// ProgressStore/BothBackends.UnwrittenKeysReadZero/sqlite. GoogleTest needs these names to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    ProgressStore, BothBackends,
    testing::Values(Backend{"memory", [](const TempFolder&) { return std::make_unique<MemoryStore>(); }},
                    Backend{"sqlite",
                            [](const TempFolder& folder) { return open_store(folder.file("progress.db")); }}),
    [](const testing::TestParamInfo<Backend>& param) { return std::string(param.param.name); });

// One step in an ordered list and not a map entry, because the same key comes up again later and
// the last value has to win.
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
    // Reading must not create a key: after eight reads that gave 0, the store still lists nothing.
    EXPECT_TRUE(store->all().empty());
}

TEST_P(BothBackends, ReadsBackWhatWasWritten) {
    const auto store = make_store();
    ASSERT_TRUE(store);
    std::map<std::string, int32_t> expected;
    for (const auto& [key, value] : k_writes) {
        store->write(key, value);
        // Repeated keys overwrite here as they should in the store: "rewadedScore" goes 120, 121,
        // -1 and ends as -1.
        expected[key] = value;
        EXPECT_EQ(store->read(key), value) << key;
    }
    // A second pass once everything is written catches a later write that disturbed another key,
    // such as "UNLOCKBTNS5" landing on "UnlockBtns5".
    for (const auto& [key, value] : expected)
        EXPECT_EQ(store->read(key), value) << key;
    for (const auto& key : k_unwritten)
        EXPECT_EQ(store->read(key), 0) << key;
    // read() gives 0 for a missing key as well, so only this comparison shows that "writtenAsZero"
    // was really stored.
    EXPECT_EQ(store->all(), expected);
}

TEST_P(BothBackends, WritesSeveralKeysTogether) {
    const auto store = make_store();
    ASSERT_TRUE(store);
    store->write("Coins", 500);
    const StoreEntry purchase[] = {{"Coins", 200}, {"UnlockBtns6", 1}, {"isAnyWeaponPurchased?", 1}};
    EXPECT_TRUE(store->write_all(purchase));
    // With one key twice in a batch the later entry wins, so Coins ends at 150 and not 7.
    EXPECT_TRUE(store->write_all({{"Coins", 7}, {"Coins", 150}}));
    // An empty batch counts as a success and changes nothing.
    EXPECT_TRUE(store->write_all({}));
    EXPECT_EQ(store->all(), (std::map<std::string, int32_t>{
                                {"Coins", 150}, {"UnlockBtns6", 1}, {"isAnyWeaponPurchased?", 1}}));
}

TEST(SqliteStore, KeepsValuesAcrossReopen) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const TempFolder&)> prepare;
    };
    // The first case needs the open to create both "saves" and "slot 1"; the second needs a file
    // of zero bytes to be taken as a new store and not refused as a foreign one.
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
            // The inner block closes this store before the rounds below, so they read what reached
            // the file and not what this object remembers.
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

// Forks a child that opens the store at `path` and calls `write_count` with first, first + 1, ..., telling
// the parent each count once the call has returned; the parent kills it on hearing count number `heard`,
// wherever the child is in its next call. The last count heard (0, with a failure, if it never came).
int32_t count_until_killed(const std::string& path, int32_t first, int heard,
                           const std::function<void(ProgressStore&, int32_t)>& write_count) {
    int ack[2];
    if (pipe(ack) != 0) {
        ADD_FAILURE() << "pipe failed";
        return 0;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ack[0]);
        // Opened in the child, after the fork, because an SQLite connection must not be carried
        // across one.
        StoreOpenResult opened = open_sqlite_store(path);
        // _exit skips the exit handlers and buffered output inherited from the parent, which would
        // otherwise run or print twice.
        if (!opened.store) _exit(2);
        // The loop has no end of its own: the child runs until it is killed or its write to the
        // pipe fails.
        for (int32_t count = first;; ++count) {
            write_count(*opened.store, count);
            // Reached only after write_count has returned, so a count in the pipe stands for a
            // finished call. A write this small goes into a pipe whole, never as part of a count.
            if (::write(ack[1], &count, sizeof count) != static_cast<ssize_t>(sizeof count)) _exit(3);
        }
    }
    // While the parent held its own copy of the write end, a child that died early would leave the
    // read below waiting forever instead of seeing end of file.
    close(ack[1]);
    int32_t acknowledged = 0;
    // False when fork failed, which skips the reading here and the kill and wait below.
    bool got = child > 0;
    // Each pass overwrites the last count: with first = 4 and heard = 3 it reads 4, 5, 6 and keeps
    // 6, while the child may already be further on.
    for (int i = 0; i < heard && got; ++i)
        got = ::read(ack[0], &acknowledged, sizeof acknowledged) == sizeof acknowledged;
    int status = 0;
    if (child > 0) {
        kill(child, SIGKILL);
        EXPECT_EQ(waitpid(child, &status, 0), child);
        // Fails when the child ended by itself, for instance with status 2 because the store did
        // not open.
        EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
    }
    close(ack[0]);
    EXPECT_TRUE(got) << "the child stopped before count " << heard << ", status " << status;
    return got ? acknowledged : 0;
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
        const int32_t first = next;
        const int32_t acknowledged =
            count_until_killed(path, first, 1, [first](ProgressStore& store, int32_t count) {
                // Written once per round and before the counter, so hearing the first count means
                // that both keys were saved.
                if (count == first) store.write("rewadedScore", 77);
                store.write("counter", count);
            });
        const auto store = open_store(path);
        ASSERT_TRUE(store);
        // At least, not equal: the child may have finished another write between its report and
        // the kill. With 1 heard, finding 2 is just as right.
        EXPECT_GE(store->read("counter"), acknowledged);
        EXPECT_EQ(store->read("rewadedScore"), 77);
        // The next round starts above what is on disk, so a counter left from this round cannot
        // pass for one written in the next.
        next = store->read("counter") + 1;
    }
}

// Capping file growth at the log's current size makes the next commit fail the way a full disk would.
class FullDisk {
  public:
    explicit FullDisk(uintmax_t size) {
        struct sigaction ignore {};
        // Growing a file past the limit raises SIGXFSZ, which ends the process by default.
        // Ignored, it lets the write fail with an error instead, so this has to be in place before
        // the limit is.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous_);
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit capped = saved_;
        // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft
        // one again without special rights.
        capped.rlim_cur = static_cast<rlim_t>(size);
        setrlimit(RLIMIT_FSIZE, &capped);
    }
    ~FullDisk() {
        // Undone in reverse order: with the signal's default action back first, a write over the
        // cap could still end the process. Both settings cover the whole process, so the object
        // should live only around the call under test.
        setrlimit(RLIMIT_FSIZE, &saved_);
        sigaction(SIGXFSZ, &previous_, nullptr);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    struct sigaction previous_ {};
    rlimit saved_{};
};

TEST(SqliteStore, FailedWriteOfSeveralKeysChangesNone) {
    const TempFolder folder;
    const std::string path = folder.file("progress.db");
    const auto store = open_store(path);
    ASSERT_TRUE(store);
    const StoreEntry before[] = {{"Coins", 500}, {"UnlockBtns6", 0}};
    ASSERT_TRUE(store->write_all(before));
    // Room in the log for a few one-key commits, and far too little for this change: a write that saved
    // its keys one by one would land the first ones and then fail.
    std::vector<std::string> keys;
    // Each key is 10 + 3 + 100 = 113 characters, so the 300 of them come to 33900 bytes before any
    // overhead.
    for (int i = 0; i < 300; ++i)
        keys.push_back("UnlockBtns" + std::to_string(100 + i) + std::string(100, 'x'));
    std::vector<StoreEntry> purchase = {{"Coins", 200}, {"UnlockBtns6", 1}};
    for (const std::string& key : keys)
        purchase.push_back({key, 1});
    bool saved = true;
    testing::internal::CaptureStderr();
    {
        // A frame in SQLite's log is a 24-byte header and one page, here 4096 bytes. Three frames
        // leave 12360 bytes of room, well under what the keys alone need.
        const FullDisk full(fs::file_size(path + "-wal") + 3 * (4096 + 24));
        saved = store->write_all(purchase);
    }
    const std::string logged = testing::internal::GetCapturedStderr();

    EXPECT_FALSE(saved);
    EXPECT_NE(logged.find("'Coins' = 200, 'UnlockBtns6' = 1"), std::string::npos) << logged;
    const std::map<std::string, int32_t> unchanged = {{"Coins", 500}, {"UnlockBtns6", 0}};
    EXPECT_EQ(store->all(), unchanged);
    // A second store on the same file, opened while the first is still in use, so the answer does
    // not come from the first one's own state.
    EXPECT_EQ(open_store(path)->all(), unchanged) << "nor on disk";
    // The cap ended with the block above, so the same 302 entries now have to go through.
    EXPECT_TRUE(store->write_all(purchase)) << "the store works again once there is room";
    EXPECT_EQ(store->read("Coins"), 200);
}

// As above with a three-key write: whenever the kill lands, the keys are all of one write or all of the one
// before, never a mix.
TEST(SqliteStore, MultiKeyWriteLandsWholeOrNotAtAllThroughKill) {
    const TempFolder folder;
    const std::string path = folder.file("progress.db");
    int32_t next = 1;
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Later rounds let more batches land first, so the kill falls at other points of a later one.
        const int32_t acknowledged =
            count_until_killed(path, next, round + 1, [](ProgressStore& store, int32_t count) {
                // All three values come from one count, so a mix cannot go unnoticed: count 4
                // gives 200, 4 and -4, and Coins from batch 5 beside them would read 250.
                store.write_all({{"Coins", count * 50}, {"RewardOnCoins", count}, {"Reward", -count}});
            });
        const auto store = open_store(path);
        ASSERT_TRUE(store);
        const int32_t count = store->read("RewardOnCoins");
        EXPECT_GE(count, acknowledged);
        EXPECT_EQ(store->read("Coins"), count * 50);
        EXPECT_EQ(store->read("Reward"), -count);
        next = count + 1;
    }
}

// A full disk under a write: reported, and the old value stays.
TEST(SqliteStore, FailedWriteIsReportedAndKeepsOldValue) {
    const TempFolder folder;
    const std::string path = folder.file("progress.db");
    const auto store = open_store(path);
    ASSERT_TRUE(store);
    store->write("rewadedScore", 10);
    testing::internal::CaptureStderr();
    {
        // The cap is exactly the log's present size, so not even one more frame fits. The "-wal"
        // file can be measured because the store is still open; SQLite normally removes it when
        // the last connection closes.
        const FullDisk full(fs::file_size(path + "-wal"));
        // This call's result is not looked at, so the failure has to show in the captured log,
        // which must name both the file and the key.
        store->write("rewadedScore", 11);
    }
    const std::string logged = testing::internal::GetCapturedStderr();

    EXPECT_NE(logged.find(path), std::string::npos) << logged;
    EXPECT_NE(logged.find("rewadedScore"), std::string::npos) << logged;
    EXPECT_EQ(store->read("rewadedScore"), 10);
    EXPECT_EQ(store->all(), (std::map<std::string, int32_t>{{"rewadedScore", 10}}));

    store->write("rewadedScore", 12);
    EXPECT_EQ(store->read("rewadedScore"), 12);
}

TEST(SqliteStore, RefusesBadFilesAndLeavesThemUntouched) {
    struct Case {
        const char* name;
        const char* file;
        std::function<void(const std::string& path)> prepare;
        // A part of the expected error text. It ties each case to its own cause, so a file refused
        // for some other reason still fails the test.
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
            // A linear congruential generator with a fixed seed gives the same bytes on every run.
            // Unsigned arithmetic wraps by design, and the top eight bits are used because the low
            // ones repeat after short cycles.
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
             // The length 16 takes in the terminating zero, which is part of SQLite's file
             // signature. With 8176 bytes of noise the file comes to 8192.
             write_bytes(path, std::string("SQLite format 3", 16) + noise(8176));
         },
         "SQLite"},
        {"another program's database", "progress.db", other_program, "no progress table"},
        {"a progress table of another shape", "progress.db",
         [](const std::string& path) {
             // The table has the expected name but other columns, so a check of the name alone
             // would let it through.
             run_sql(path, "CREATE TABLE progress (k TEXT, v TEXT); INSERT INTO progress VALUES ('a', 'b');");
         },
         "layout"},
        {"a database with no tables", "progress.db",
         [](const std::string& path) { run_sql(path, "CREATE TABLE t (x); DROP TABLE t;"); },
         "no progress table"},
        {"our layout under another program's id", "progress.db",
         [](const std::string& path) {
             make_full_store(path);
             // Everything else is a complete store of ours, so the changed id has to be what gets
             // it refused.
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
             // The first page survives the cut, so the file still starts like a sound database and
             // the loss has to be found by looking further.
             fs::resize_file(path, fs::file_size(path) / 2);
         },
         "corrupt"},
        {"a store with a scribbled page", "progress.db",
         [](const std::string& path) {
             make_full_store(path);
             std::string bytes = read_bytes(path);
             ASSERT_GT(bytes.size(), 4u * 4096);
             // Overwrites the third page with the same number of bytes. The file size and the
             // first page stay as they were, so neither gives the damage away.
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
        // An ASSERT that fails inside `prepare` or run_sql leaves only that function, so the test
        // has to stop itself here.
        if (testing::Test::HasFatalFailure()) return;
        const auto before = snapshot(folder.path());

        const StoreOpenResult result = open_sqlite_store(path);

        EXPECT_FALSE(result.store);
        EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        // Also catches anything the refused open left beside the file, such as a log or a
        // half-made folder.
        EXPECT_EQ(snapshot(folder.path()), before);
    }
}

// Opens the store at `path` as an ordinary user would: directly when the tests run as one, else in a child
// that gives up root first, since file permissions do not bind root. The refusal, or "opened".
std::string open_as_ordinary_user(const std::string& path) {
    const auto attempt = [&path] {
        const StoreOpenResult result = open_sqlite_store(path);
        return result.store ? std::string("opened") : result.error;
    };
    // Without root there is nothing to give up, so the attempt runs in this process.
    if (geteuid() != 0) return attempt();
    int out[2];
    if (pipe(out) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        const uid_t nobody = 65534;
        // Groups go first and the user id last, since without root the process may no longer
        // change its groups. Setting the real, effective and saved ids together leaves no way
        // back, and any failure skips the attempt.
        const std::string said = setgroups(0, nullptr) == 0 && setresgid(nobody, nobody, nobody) == 0 &&
                                         setresuid(nobody, nobody, nobody) == 0
                                     ? attempt()
                                     : "cannot give up root";
        const bool sent = ::write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(sent ? 0 : 1);
    }
    // The loop below ends only when no write end is left open, the parent's own included.
    close(out[1]);
    std::string said;
    char buffer[512];
    // Collects the text in pieces until end of file: 1300 bytes would arrive as 512, 512 and 276
    // if each read filled the buffer. Reading before waitpid keeps the child from blocking on a
    // full pipe.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return said;
}

// A file or folder the player may not read or write is refused with the real reason, and nothing appears
// beside it: no log files, no half-made store.
TEST(SqliteStore, RefusesFilesAndFoldersItMayNotReadOrWrite) {
    using fs::perms;
    const perms everyone_rw = perms::owner_read | perms::owner_write | perms::group_read |
                              perms::group_write | perms::others_read | perms::others_write;
    const perms everyone_r = perms::owner_read | perms::group_read | perms::others_read;
    struct Case {
        const char* name;
        bool store_exists;
        perms file;
        perms folder;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"unreadable file", true, perms::none, perms::all, "cannot read it: Permission denied"},
        {"read-only file", true, everyone_r, perms::all, "the file is read-only: Permission denied"},
        {"read-only folder", true, everyone_rw,
         perms::all & ~(perms::owner_write | perms::group_write | perms::others_write),
         "is read-only, and the store keeps its log there: Permission denied"},
        {"new file in a read-only folder", false, perms::none,
         perms::all & ~(perms::owner_write | perms::group_write | perms::others_write),
         "cannot create it: Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFolder folder;
        const fs::path saves = folder.path() / "saves";
        const std::string path = (saves / "progress.db").string();
        fs::create_directory(saves);
        // Where no store exists the row's `file` value is unused, since there is nothing to set it
        // on.
        if (c.store_exists) {
            make_full_store(path);
            fs::permissions(path, c.file);
        }
        // mkdtemp makes a folder only its owner can enter. Without this the child, now another
        // user, would be stopped here and never reach the permissions under test.
        fs::permissions(folder.path(), perms::all);
        fs::permissions(saves, c.folder);
        const auto before = snapshot(saves);

        const std::string said = open_as_ordinary_user(path);

        // TempFolder restores rights on the top folder only, so a read-only "saves" would keep an
        // ordinary user from deleting what is in it.
        fs::permissions(saves, perms::all);
        if (c.store_exists) fs::permissions(path, everyone_rw);
        EXPECT_NE(said.find("progress store '" + path + "': "), std::string::npos) << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        const auto after = snapshot(saves);
        std::string names;
        for (const auto& [name, bytes] : after)
            names += name + " ";
        // Compared inside EXPECT_TRUE so that a failure prints the file names and not the bytes of
        // whole databases.
        EXPECT_TRUE(after == before) << "the folder now holds: " << names;
    }
}

TEST(DefaultStorePath, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg_data_home;  // nullptr: unset
        const char* expected;
    };
    // A trailing slash must not be doubled. An empty or relative XDG_DATA_HOME counts as unset, in
    // line with the XDG rule that such paths be absolute, and falls back to HOME.
    const std::vector<Case> cases = {
        {"/data/xdg", "/data/xdg/morvane/progress.db"},
        {"/data/xdg/", "/data/xdg/morvane/progress.db"},
        {nullptr, "/home/player/.local/share/morvane/progress.db"},
        {"", "/home/player/.local/share/morvane/progress.db"},
        {"relative/data", "/home/player/.local/share/morvane/progress.db"},
    };
    // Copies the value, because the pointer from getenv may not outlive a later setenv. Null means
    // unset, which restore keeps apart from set but empty.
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
    // A fixed HOME keeps the expected paths the same whoever runs the tests.
    setenv("HOME", "/home/player", 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xdg_data_home != nullptr ? c.xdg_data_home : "(unset)");
        if (c.xdg_data_home != nullptr) {
            setenv("XDG_DATA_HOME", c.xdg_data_home, 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
        // An EXPECT, so that a mismatch does not leave the test before the variables are put back;
        // the environment is shared with the other tests in this process.
        EXPECT_EQ(default_store_path(), c.expected);
    }
    restore("HOME", saved_home);
    restore("XDG_DATA_HOME", saved_xdg);
}

}  // namespace
}  // namespace engine
