// The leak checker's suppressions this test program adds to the shared ones (tests/support): what the Java
// VM keeps until the process ends (the same list as lsan-jvm.supp, which the programs the tests start are
// given).
#if defined(__SANITIZE_ADDRESS__)
extern "C" {
extern const char* const kobalMoreLeakSuppressions;
const char* const kobalMoreLeakSuppressions =
    "leak:libjvm.so\nleak:libjava.so\nleak:libzip.so\nleak:libz.so.1\n";
}
#endif
