// Must not compile: core sees nothing above it.
#include "engine/render/Camera.h"
