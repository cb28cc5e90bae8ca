// Leak checking in the sanitizer build. The system's GL driver and SDL load libraries at run time and
// unload them again; what those libraries still held at exit then looks like a leak the checker cannot
// even name. The test programs keep every shared library loaded (dlclose does nothing), so allocations the
// libraries keep stay reachable and every leak report points at real code.
#if defined(__SANITIZE_ADDRESS__)

extern "C" {

int dlclose(void*) {
    return 0;
}

// Pulled in by the linker (-Wl,--undefined) so that every test program gets this file.
int kobalSanitizerHooksLinked = 1;
}

#else
extern "C" {
int kobalSanitizerHooksLinked = 0;
}
#endif
