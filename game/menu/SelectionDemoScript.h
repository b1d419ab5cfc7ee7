// The selection demo: the item chosen in the menu tried out on two stands with plenty of ammunition, the
// player moved between the stands behind a fade, and the way back to the menu, which undoes the try-out.
// The level components read its demo mode to play their demo behaviour.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Routine.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WarnOnce.h"

class CommonScript;

class SelectionDemoScript : public engine::Component {
  public:
    // Entries 0 and 1: the stands; 2 and 3: what carries the buttons of stand 0 and stand 1; 4 and 5:
    // optional objects shown at stand 0 and at stand 1.
    std::vector<engine::ObjectRef> setPlayerPos;

    // 0 normal play, 1 weapon demo, 2 torch demo. Written by the menu; carries over into the scene it loads.
    inline static int isWeaponDemo = 0;
    inline static int posCounter = 0;
    inline static int waitForASecond = 0;          // 1: a change of stand may start
    inline static int resetItemFromDemoScene = 0;  // 1: the menu restores the starting items at its start

    void start() override;

    void SwitchDemoPlayerPosition(int pasPosition);
    void BacToMenu();
    engine::Routine CallToAction();
    engine::Routine SetPlayerPosition();

    static void reflect(engine::TypeBuilder<SelectionDemoScript>& t);

  private:
    CommonScript* common();
    void set_interactable(int entry, bool on);
    void set_shown(int entry, bool on);

    engine::Ref<CommonScript> cmnScrpt;
    engine::WarnOnce warned_no_common_;
};
