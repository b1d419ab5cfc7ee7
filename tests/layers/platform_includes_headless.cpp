// Must not compile: platform and headless never include each other.
#include "engine/headless/ScenarioRunner.h"
