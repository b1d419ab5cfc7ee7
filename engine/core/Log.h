// The debug log: plain lines, printf-style, to stderr and to a short in-memory history that tests read.
#pragma once

#include <cstdarg>
#include <string>
#include <vector>

namespace engine::log {

enum class Level { info, warning, error };

void info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void write(Level level, const char* fmt, va_list args);

// The most recent lines (at most a few thousand), oldest first.
std::vector<std::string> recent();
// True when some recent line contains `text`.
bool contains(const std::string& text);
void clear_history();
// Silences stderr output (history is still kept); returns the previous setting.
bool set_quiet(bool quiet);

// Called with every error line as it is written, quiet or not, by tools that watch a run for faults (the
// monkey); null for none. Returns the previous one.
using ErrorWatcher = void (*)(const char* line);
ErrorWatcher set_error_watcher(ErrorWatcher watcher);

}  // namespace engine::log
