// Warnings said once: set-up faults met on every frame or call are logged the first time only.
//   if (no_agent_.first()) log::warning(...);     once for the object holding it (or, as a static, the run)
//   if (missing_.first(name)) log::warning(...);  once per key: per clip name, per list entry, per cause
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class WarnOnce {
  public:
    // True the first time it is asked: the caller logs then.
    bool first() { return !std::exchange(said_, true); }
    bool said() const { return said_; }

  private:
    bool said_ = false;
};

// Keys are kept only once warned about, so asking about one already said (every frame, say) compares it
// with the few kept and allocates nothing; only a key's first warning stores it.
template <class Key = std::string>
class WarnOncePerKey {
  public:
    // True the first time `key` is asked about. Any type comparable with Key serves (a string_view for
    // string keys), and is turned into a Key only then.
    template <class K>
    bool first(const K& key) {
        if (said(key)) return false;
        keys_.emplace_back(key);
        return true;
    }
    template <class K>
    bool said(const K& key) const {
        for (const Key& k : keys_)
            if (k == key) return true;
        return false;
    }
    size_t size() const { return keys_.size(); }

  private:
    std::vector<Key> keys_;
};

}  // namespace engine
