// The on-disk progress store: one small SQLite table, every write (or batch of writes) its own durable
// transaction, and a refusal to touch any file that is not a healthy store of ours.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/store/ProgressStore.h"

namespace engine {
namespace {

// Opening compares the stored table definition with this exact text, so a layout change needs a new
// k_schema_version and a migration, not just an edit here.
constexpr const char* k_create_table =
    "CREATE TABLE progress (k TEXT NOT NULL PRIMARY KEY, "
    "v INTEGER NOT NULL CHECK (v BETWEEN -2147483648 AND 2147483647)) STRICT, WITHOUT ROWID";
constexpr int32_t k_application_id = 0x4D525650;  // "MRVP", so other programs' tools can tell it is ours
constexpr int k_schema_version = 1;
constexpr int k_busy_timeout_ms = 2000;  // a state-dump tool reading the file must not fail our writes

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Returns a reused statement to its idle state whichever way the call leaves, so the next use starts clean
// and a failed write never holds the transaction open.
class StatementUse {
  public:
    explicit StatementUse(sqlite3_stmt* statement) : statement_(statement) {}
    ~StatementUse() {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

  private:
    sqlite3_stmt* statement_;
};

std::string errno_text(int error) {
    return std::generic_category().message(error);
}

std::string describe_failure(sqlite3* db, int rc) {
    if (rc == SQLITE_READONLY_ROLLBACK) {
        return "it has an unfinished rollback journal (another program's interrupted write); refusing to "
               "recover it";
    }
    const std::string detail = sqlite3_errmsg(db);
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
            return "it is not an SQLite database (" + detail + ")";
        case SQLITE_CORRUPT:
            return "the database is corrupt (" + detail + ")";
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            if (const int error = sqlite3_system_errno(db); error != 0) {
                return "cannot open it: " + errno_text(error);
            }
            return "cannot open it (" + detail + ")";
        default:
            return "cannot read it (" + detail + ")";
    }
}

// Opens a connection; on failure `reason` says why and nothing is returned.
Db open_connection(const std::string& path, int flags, std::string& reason) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    Db db(raw);  // a handle comes back even when opening fails, and it must still be closed
    if (rc != SQLITE_OK) {
        reason = db ? describe_failure(db.get(), rc) : "cannot open it (out of memory)";
        return nullptr;
    }
    return db;
}

// Runs a single-row query; `rc` is SQLITE_ROW with the first column in `text`, or SQLITE_DONE, or an error.
int query_text(sqlite3* db, const char* sql, std::string& text) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    const Statement statement(raw);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(statement.get());
    if (rc == SQLITE_ROW) {
        const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 0));
        text = value != nullptr ? value : "";
    }
    return rc;
}

// Why the file at `path` is not a healthy store of ours, or empty when it is. Only a read-only connection
// is used, so nothing here can change the file, however foreign or broken it is.
std::string check_store_file(const std::string& path) {
    std::string reason;
    const Db db = open_connection(path, SQLITE_OPEN_READONLY, reason);
    if (!db) return reason;
    // Closing the last connection to a WAL database folds the log into the file; not ours to do for a file
    // we may be about to reject.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string text;
    // The first statement is where a file of garbage bytes shows itself, so it must be the integrity check.
    int rc = query_text(db.get(), "PRAGMA quick_check(1)", text);
    if (rc != SQLITE_ROW) return describe_failure(db.get(), rc);
    if (text != "ok") return "the database is corrupt (" + text + ")";

    rc = query_text(db.get(), "PRAGMA application_id", text);
    if (rc != SQLITE_ROW) return describe_failure(db.get(), rc);
    if (const long id = std::strtol(text.c_str(), nullptr, 10); id != 0 && id != k_application_id) {
        return "it is another program's database (application id " + text + ")";
    }

    rc = query_text(db.get(), "PRAGMA user_version", text);
    if (rc != SQLITE_ROW) return describe_failure(db.get(), rc);
    if (std::strtol(text.c_str(), nullptr, 10) > k_schema_version) {
        return "it was written by a newer version of the game (layout version " + text + ")";
    }

    rc = query_text(db.get(), "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = 'progress'",
                    text);
    if (rc == SQLITE_DONE) return "it has no progress table (another program's database?)";
    if (rc != SQLITE_ROW) return describe_failure(db.get(), rc);
    if (text != k_create_table) return "its progress table has an unexpected layout";
    return {};
}

void remove_sidecars(const std::string& path) {
    std::error_code ignored;
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        std::filesystem::remove(path + suffix, ignored);
}

// Makes the rename of a new file survive power loss too; best effort, as some file systems refuse to sync
// folders and a SIGKILL does not need it.
void sync_folder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Builds a new store next to `path` and renames it into place, so a crash during the first run leaves
// either no store or a complete one, never a half-made file the next run would have to refuse.
std::string create_store_file(const std::string& path) {
    const std::string staging = path + ".new";
    std::error_code ignored;
    std::filesystem::remove(staging, ignored);
    remove_sidecars(staging);
    // Made here first, so a folder we may not write in is reported as such: SQLite's own failure leaves
    // the errno of a later probe ("No such file or directory").
    const int fd = open(staging.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot create it: " + errno_text(errno);
    close(fd);
    {
        std::string reason;
        const Db db = open_connection(staging, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, reason);
        if (!db) {
            std::filesystem::remove(staging, ignored);
            return "cannot create it: " + reason;
        }
        const std::string script = std::string("PRAGMA synchronous = FULL; BEGIN; ") + k_create_table +
                                   "; PRAGMA application_id = " + std::to_string(k_application_id) +
                                   "; PRAGMA user_version = " + std::to_string(k_schema_version) +
                                   "; COMMIT; PRAGMA journal_mode = WAL;";
        char* message = nullptr;
        if (sqlite3_exec(db.get(), script.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            std::string failure = "cannot create it: ";
            failure += message != nullptr ? message : sqlite3_errmsg(db.get());
            sqlite3_free(message);
            std::filesystem::remove(staging, ignored);
            return failure;
        }
    }
    // Sidecars of a missing or empty file are leftovers of a deleted database; SQLite would replay a stale
    // log onto the new file if it were left there.
    remove_sidecars(path);
    if (std::rename(staging.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::filesystem::remove(staging, ignored);
        return "cannot create it: " + errno_text(error);
    }
    sync_folder(path);
    return {};
}

class SqliteStore final : public ProgressStore {
  public:
    // Opens a file that check_store_file accepted.
    static std::unique_ptr<SqliteStore> open(const std::string& path, std::string& reason) {
        // No CREATE: the file exists and is ours, and a vanished file must not be silently recreated empty.
        Db db = open_connection(path, SQLITE_OPEN_READWRITE, reason);
        if (!db) return nullptr;
        if (sqlite3_db_readonly(db.get(), "main") == 1) {
            reason = "the file is read-only";
            return nullptr;
        }
        std::string mode;
        if (query_text(db.get(), "PRAGMA journal_mode = WAL", mode) != SQLITE_ROW || mode != "wal") {
            reason =
                "cannot switch it to write-ahead logging (" + std::string(sqlite3_errmsg(db.get())) + ")";
            return nullptr;
        }
        // FULL makes each commit sync the log, so a returned write survives power loss, not only a crash.
        if (sqlite3_exec(db.get(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr) != SQLITE_OK) {
            reason = "cannot set synchronous writes (" + std::string(sqlite3_errmsg(db.get())) + ")";
            return nullptr;
        }
        sqlite3_busy_timeout(db.get(), k_busy_timeout_ms);

        Statement read_value = prepare(db.get(), "SELECT v FROM progress WHERE k = ?1", reason);
        Statement write_value = prepare(
            db.get(),
            "INSERT INTO progress (k, v) VALUES (?1, ?2) ON CONFLICT (k) DO UPDATE SET v = excluded.v",
            reason);
        Statement read_all = prepare(db.get(), "SELECT k, v FROM progress ORDER BY k", reason);
        // IMMEDIATE takes the write lock at the start, so a reader elsewhere cannot make the commit fail
        // half-way through with a busy error.
        Statement begin = prepare(db.get(), "BEGIN IMMEDIATE", reason);
        Statement commit = prepare(db.get(), "COMMIT", reason);
        Statement rollback = prepare(db.get(), "ROLLBACK", reason);
        if (!read_value || !write_value || !read_all || !begin || !commit || !rollback) return nullptr;
        // A header saying a newer SQLite wrote the file makes it read-only, known only once the schema has
        // been read (above): opened, every save would fail.
        if (sqlite3_db_readonly(db.get(), "main") == 1) {
            reason = "the file can be read but not written (its header asks for a newer SQLite)";
            return nullptr;
        }
        return std::unique_ptr<SqliteStore>(
            new SqliteStore(path, std::move(db),
                            Statements{std::move(read_value), std::move(write_value), std::move(read_all),
                                       std::move(begin), std::move(commit), std::move(rollback)}));
    }

    int32_t read(std::string_view key) override {
        if (const auto it = known_.find(key); it != known_.end()) return it->second;
        const StatementUse use(read_.get());
        if (!bind_key(read_.get(), key, "read")) return 0;
        const int rc = sqlite3_step(read_.get());
        int32_t value = 0;
        if (rc == SQLITE_ROW) {
            value = static_cast<int32_t>(sqlite3_column_int64(read_.get(), 0));
        } else if (rc != SQLITE_DONE) {
            report("could not read", key);
            return 0;
        }
        known_.emplace(std::string(key), value);
        return value;
    }

    void write(std::string_view key, int32_t value) override {
        // Outside a transaction the statement is its own one, committed and synced before step returns.
        if (!put(key, value)) {
            std::fprintf(stderr, "progress store '%s': could not save '%.*s' = %d, previous value kept: %s\n",
                         path_.c_str(), static_cast<int>(key.size()), key.data(), value,
                         sqlite3_errmsg(db_.get()));
            return;
        }
        remember(key, value);
    }

    using ProgressStore::write_all;
    bool write_all(std::span<const StoreEntry> entries) override {
        if (entries.empty()) return true;
        if (!run(begin_.get())) {
            report_group("could not start saving", entries);
            return false;
        }
        for (const StoreEntry& entry : entries) {
            if (!put(entry.key, entry.value)) {
                report_group("could not save", entries);
                run(rollback_.get());
                return false;
            }
        }
        // The commit syncs the log: when it returns, every entry is durable; when it fails, none is.
        if (!run(commit_.get())) {
            report_group("could not save", entries);
            if (sqlite3_get_autocommit(db_.get()) == 0) run(rollback_.get());
            return false;
        }
        for (const StoreEntry& entry : entries)
            remember(entry.key, entry.value);
        return true;
    }

    std::map<std::string, int32_t> all() override {
        std::map<std::string, int32_t> values;
        const StatementUse use(all_.get());
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(all_.get())) == SQLITE_ROW) {
            const auto* key = reinterpret_cast<const char*>(sqlite3_column_text(all_.get(), 0));
            const auto size = static_cast<size_t>(sqlite3_column_bytes(all_.get(), 0));
            values.emplace(std::string(key != nullptr ? key : "", size),
                           static_cast<int32_t>(sqlite3_column_int64(all_.get(), 1)));
        }
        if (rc != SQLITE_DONE) report("could not list", "all keys");
        return values;
    }

  private:
    struct Statements {
        Statement read, write, all, begin, commit, rollback;
    };

    SqliteStore(std::string path, Db db, Statements statements)
        : path_(std::move(path)),
          db_(std::move(db)),
          read_(std::move(statements.read)),
          write_(std::move(statements.write)),
          all_(std::move(statements.all)),
          begin_(std::move(statements.begin)),
          commit_(std::move(statements.commit)),
          rollback_(std::move(statements.rollback)) {}

    // Steps a statement without results; true when it ran.
    static bool run(sqlite3_stmt* statement) {
        const StatementUse use(statement);
        return sqlite3_step(statement) == SQLITE_DONE;
    }

    void report_group(const char* what, std::span<const StoreEntry> entries) {
        std::string keys;
        for (const StoreEntry& entry : entries) {
            if (!keys.empty()) keys += ", ";
            keys.append("'").append(entry.key).append("' = ").append(std::to_string(entry.value));
        }
        std::fprintf(stderr, "progress store '%s': %s %s together, previous values kept: %s\n", path_.c_str(),
                     what, keys.c_str(), sqlite3_errmsg(db_.get()));
    }

    // Stores one value (in the open transaction, or as its own); false on failure, nothing logged.
    bool put(std::string_view key, int32_t value) {
        const StatementUse use(write_.get());
        if (!bind_key(write_.get(), key, "save") || sqlite3_bind_int(write_.get(), 2, value) != SQLITE_OK)
            return false;
        return sqlite3_step(write_.get()) == SQLITE_DONE;
    }

    void remember(std::string_view key, int32_t value) {
        if (const auto it = known_.find(key); it != known_.end())
            it->second = value;
        else
            known_.emplace(std::string(key), value);
    }

    static Statement prepare(sqlite3* db, const char* sql, std::string& reason) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
            if (reason.empty())
                reason = "cannot prepare its statements (" + std::string(sqlite3_errmsg(db)) + ")";
        }
        return Statement(raw);
    }

    // The key is bound without a copy: every use clears its bindings before returning (StatementUse), while
    // the caller's key is still there. Reads happen every frame, and a copy would be an allocation each.
    bool bind_key(sqlite3_stmt* statement, std::string_view key, const char* action) {
        if (sqlite3_bind_text64(statement, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8) ==
            SQLITE_OK) {
            return true;
        }
        report((std::string("could not ") + action).c_str(), key);
        return false;
    }

    void report(const char* what, std::string_view key) {
        std::fprintf(stderr, "progress store '%s': %s '%.*s': %s\n", path_.c_str(), what,
                     static_cast<int>(key.size()), key.data(), sqlite3_errmsg(db_.get()));
    }

    std::string path_;
    // Declared before the statements so it is closed after they are finalised.
    Db db_;
    Statement read_;
    Statement write_;
    Statement all_;
    Statement begin_;
    Statement commit_;
    Statement rollback_;
    // Every value this connection has read or stored. Only this process writes the file (other programs
    // may read it), so these stay what the file holds, and a key read every frame costs a lookup rather
    // than a query (a query allocates inside SQLite).
    std::map<std::string, int32_t, std::less<>> known_;
};

}  // namespace

StoreOpenResult open_sqlite_store(const std::string& path) {
    const auto refuse = [&path](const std::string& reason) {
        return StoreOpenResult{nullptr, "progress store '" + path + "': " + reason};
    };
    if (path.empty()) return refuse("no path given");

    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        if (error)
            return refuse("cannot create its folder '" + file.parent_path().string() +
                          "': " + error.message());
    }

    struct stat info {};
    bool is_new = false;
    if (stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) return refuse("cannot inspect it: " + errno_text(errno));
        is_new = true;
    } else if (S_ISDIR(info.st_mode)) {
        return refuse("it is a directory, not a file");
    } else if (!S_ISREG(info.st_mode)) {
        return refuse("it is not a regular file");
    } else {
        is_new = info.st_size == 0;  // an empty file holds nothing to lose
    }

    if (is_new) {
        if (std::string reason = create_store_file(path); !reason.empty()) return refuse(reason);
    } else if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) {
        return refuse("cannot read it: " + errno_text(errno));
    } else if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        // Said before SQLite is asked, which would open it read-only and make its log files beside it.
        return refuse("the file is read-only: " + errno_text(errno));
    } else if (const std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
               faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        // Each run makes the write-ahead log and its index beside the file, and removes them at the end.
        return refuse("its folder '" + folder +
                      "' is read-only, and the store keeps its log there: " + errno_text(errno));
    }
    // A read-only look at a write-ahead-logged file still makes its log and index files; a file we refuse
    // must be left exactly as we found it, so those go again unless they were there before.
    std::vector<std::string> made_sidecars;
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ignored;
        if (!std::filesystem::exists(path + suffix, ignored)) made_sidecars.push_back(path + suffix);
    }
    const auto refuse_and_tidy = [&](const std::string& reason) {
        for (const std::string& sidecar : made_sidecars) {
            std::error_code ignored;
            std::filesystem::remove(sidecar, ignored);
        }
        return refuse(reason);
    };
    if (std::string reason = check_store_file(path); !reason.empty()) return refuse_and_tidy(reason);

    std::string reason;
    auto store = SqliteStore::open(path, reason);
    if (!store) return refuse_and_tidy(reason);
    return StoreOpenResult{std::move(store), {}};
}

}  // namespace engine
