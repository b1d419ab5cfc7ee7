#include "game/player/WeaponRotator.h"

#include "engine/core/Transform.h"

// Per frame, not per second: the display spins faster at higher frame rates.
void WeaponRotator::update() {
    transform().rotate({xx, yy, zz});
}

void WeaponRotator::reflect(engine::TypeBuilder<WeaponRotator>& t) {
    t.field("xx", &WeaponRotator::xx).field("yy", &WeaponRotator::yy).field("zz", &WeaponRotator::zz);
}
