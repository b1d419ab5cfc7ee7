// Must not compile: physics's Bullet-facing header is physics's own.
#include "engine/physics/detail/BulletWorld.h"
