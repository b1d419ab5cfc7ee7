// The bite duel's tap count on screen: the taps made (CommonScript.tabTabCounter) against the taps a win
// takes, e.g. "3 / 6", kept up to date while its object is shown with the stab button.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Widgets.h"

class DuelTapCounter : public engine::Component {
  public:
    engine::Ref<engine::Text> text;  // the Text on the same object when left empty

    void awake() override;
    void on_enable() override;
    void update() override;

    static void reflect(engine::TypeBuilder<DuelTapCounter>& t);

  private:
    void show();
    int shown_ = -1;  // the count the text holds; -1: none yet
};
