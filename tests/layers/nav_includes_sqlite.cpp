// Must not compile: only the store talks to SQLite.
#include <sqlite3.h>
