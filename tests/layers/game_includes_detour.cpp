// Must not compile: game code never includes a third-party header, even one on the system path.
#include <recastnavigation/DetourNavMesh.h>
