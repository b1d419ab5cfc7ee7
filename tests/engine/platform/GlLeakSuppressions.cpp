// Under LeakSanitizer (./test): what the GL driver stack allocates and keeps for the life of the process is
// not ours to free. Its libraries are loaded and unloaded with each window, and a leak in an unloaded
// library cannot be told apart from one of ours, so they are pinned here (loaded once, never unloaded)
// and their own allocations are left out of the leak report. Nothing here matters outside sanitized builds.
// Linked into the programs that open a GL context: the tests and the drawing benchmark.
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

// The GL driver (swrast_dri.so) is loaded with dlopen and has thread-local data, so glibc gives each thread
// that touches it a malloc'd block of it. GCC 12's sanitizer runtime guesses from such a block's address
// alone whether it carries the header of glibc 2.19-2.24: a block that happens to start 16 bytes into a
// page is taken for one, the two words before it (the allocator's own bookkeeping) are read as a range to
// scan, and LeakSanitizer's tracer faults on it at exit ("Tracer caught signal 11") after every test
// passed. Which block lands there depends on all allocations before it, hence about one run in 256.
// glibc 2.36 has no such header, and nothing of ours is in dynamic thread-local storage (the game and
// engine are linked into this executable), so the guess is switched off for the processes that load the
// driver: this test program and the drawing benchmark. tools/lsan_tracer_check.sh shows the fault.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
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
