// Under LeakSanitizer (./test): what the GL driver stack allocates and keeps for the life of the process is
// not ours to free. Its libraries are loaded and unloaded with each window, and a leak in an unloaded
// library cannot be told apart from one of ours, so they are pinned here (loaded once, never unloaded)
// and their own allocations are left out of the leak report. Nothing here matters outside sanitized builds.
#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:kms_swrast_dri.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libEGL.so\n"
           "leak:libGLESv2.so\n"
           "leak:libGLdispatch.so\n"
           "leak:libglapi.so\n"
           "leak:libLLVM\n"
           "leak:libgbm.so\n"
           "leak:libdrm.so\n";
}

namespace {

const bool g_gl_libraries_pinned = [] {
    for (const char* library :
         {"libEGL.so.1", "libEGL_mesa.so.0", "libGLESv2.so.2", "libGLdispatch.so.0", "libglapi.so.0",
          "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so"})
        dlopen(library, RTLD_LAZY | RTLD_NODELETE);  // absent on some machines: nothing to pin then
    return true;
}();

}  // namespace
