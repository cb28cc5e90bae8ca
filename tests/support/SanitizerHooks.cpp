// Leak checking in the sanitizer build. The system's GL driver and SDL load libraries at run time and
// unload them again; what those libraries still held at exit then looks like a leak the checker cannot
// even name. The test programs keep every shared library loaded (dlclose does nothing), so allocations the
// libraries keep stay reachable and every leak report points at real code.
#if defined(__SANITIZE_ADDRESS__)

#include <string>

extern "C" {

// A test program that needs more suppressions of its own (the Java VM suite) defines this list.
extern const char* const kobalMoreLeakSuppressions __attribute__((weak));

int dlclose(void*) {
    return 0;
}

// Pulled in by the linker (-Wl,--undefined) so that every test program gets this file.
int kobalSanitizerHooksLinked = 1;

// D-Bus keeps its process-wide state until dbus_shutdown(), which SDL leaves to the program (another
// part of it may still use the bus) and nothing here calls: what SDL's X11 video made it allocate is
// reported at exit. Not ours to free.
const char* __lsan_default_suppressions() {
    static const std::string all =
        std::string("leak:libdbus-1.so\n") + (&kobalMoreLeakSuppressions ? kobalMoreLeakSuppressions : "");
    return all.c_str();
}
}

#else
extern "C" {
int kobalSanitizerHooksLinked = 0;
}
#endif
