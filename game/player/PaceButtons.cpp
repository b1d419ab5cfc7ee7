// PaceButtons: the two faces' colours, from the player's pace, every frame.
#include "game/player/PaceButtons.h"

#include "game/player/MyPlayer.h"

void PaceButtons::update() {
    const bool running = MyPlayer::runContr == 1;
    if (engine::Image* r = run.get()) r->set_color(running ? on : off);
    if (engine::Image* w = walk.get()) w->set_color(running ? off : on);
}

void PaceButtons::reflect(engine::TypeBuilder<PaceButtons>& t) {
    t.field("run", &PaceButtons::run)
        .field("walk", &PaceButtons::walk)
        .field("on", &PaceButtons::on)
        .field("off", &PaceButtons::off);
}
