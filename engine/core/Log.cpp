// Debug log implementation: a fixed-size ring of lines plus stderr.
#include "engine/core/Log.h"

#include <array>
#include <cstdio>

namespace engine::log {
namespace {

// Formats each line once and keeps it in a fixed ring of strings that later calls can search or
// copy out. The three printf-style calls all pass through write(), which stores the line, hands
// errors to the watcher and then echoes to stderr unless quiet. Readers rely on g_next, the slot
// to overwrite next, and g_count, which stops growing at k_history.
constexpr size_t k_history = 4096;
std::array<std::string, k_history> g_history;
size_t g_next = 0;
size_t g_count = 0;
bool g_quiet = false;
ErrorWatcher g_error_watcher = nullptr;

}  // namespace

void write(Level level, const char* fmt, va_list args) {
    char buffer[1024];
    // Text beyond 1023 characters is cut here, so history, watcher and stderr all see the same
    // shortened line.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    std::string& slot = g_history[g_next];
    slot.assign(buffer);
    g_next = (g_next + 1) % k_history;
    if (g_count < k_history) ++g_count;
    if (level == Level::error && g_error_watcher) g_error_watcher(buffer);
    if (!g_quiet) {
        const char* prefix = level == Level::error ? "error: " : level == Level::warning ? "warning: " : "";
        std::fprintf(stderr, "%s%s\n", prefix, buffer);
    }
}

// A macro because va_start has to run in the variadic function itself, on its own last named
// parameter.
#define MORVANE_LOG_BODY(level) \
    va_list args;               \
    va_start(args, fmt);        \
    write(level, fmt, args);    \
    va_end(args)

void info(const char* fmt, ...) {
    MORVANE_LOG_BODY(Level::info);
}
void warning(const char* fmt, ...) {
    MORVANE_LOG_BODY(Level::warning);
}
void error(const char* fmt, ...) {
    MORVANE_LOG_BODY(Level::error);
}

std::vector<std::string> recent() {
    std::vector<std::string> out;
    out.reserve(g_count);
    // Until the ring is full this is slot 0; after 4100 lines g_next is 4 and g_count 4096, so
    // reading starts at slot 4, the oldest line.
    size_t start = (g_next + k_history - g_count) % k_history;
    for (size_t i = 0; i < g_count; ++i)
        out.push_back(g_history[(start + i) % k_history]);
    return out;
}

bool contains(const std::string& text) {
    for (size_t i = 0; i < g_count; ++i)
        if (g_history[i].find(text) != std::string::npos) return true;
    return false;
}

// The strings stay in place but become unreachable. g_next must return to 0 along with the count,
// because contains() scans from slot 0 up to g_count.
void clear_history() {
    g_next = 0;
    g_count = 0;
}

ErrorWatcher set_error_watcher(ErrorWatcher watcher) {
    const ErrorWatcher old = g_error_watcher;
    g_error_watcher = watcher;
    return old;
}

bool set_quiet(bool quiet) {
    bool old = g_quiet;
    g_quiet = quiet;
    return old;
}

}  // namespace engine::log
