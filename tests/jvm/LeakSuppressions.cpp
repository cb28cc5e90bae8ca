// The leak checker's suppressions for this test program: what the Java VM keeps until the process ends
// (the same list as lsan-jvm.supp, which the programs the tests start are given).
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libzip.so\nleak:libz.so.1\n";
}
#endif
