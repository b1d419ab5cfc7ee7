// Every class-wide field of the game as it stands, so a second run in the same test process can start
// where the first did.
#pragma once

#include <vector>

#include "engine/core/TypeRegistry.h"

namespace engine::test {

class StaticsSnapshot {
  public:
    StaticsSnapshot() {
        for (const StaticFieldInfo& s : registry().statics())
            values_.push_back(s.get());
    }
    void restore() const {
        for (size_t i = 0; i < values_.size(); ++i)
            registry().statics()[i].set(values_[i]);
    }

  private:
    std::vector<FieldValue> values_;
};

}  // namespace engine::test
