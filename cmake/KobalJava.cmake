# The Java side of the build: javac and jar for the Java host (UseJava's add_jar), and the JNI headers of
# the same JDK for the engine's JNI backend. The VM itself is not linked: the program loads it at run time.
find_package(Java 11 REQUIRED COMPONENTS Development)
include(UseJava)

# The JDK's home: JAVA_HOME when set, else the folder above the bin/ of javac (through its links).
if(DEFINED ENV{JAVA_HOME} AND EXISTS "$ENV{JAVA_HOME}/include/jni.h")
    set(KOBAL_JDK_HOME "$ENV{JAVA_HOME}")
else()
    file(REAL_PATH "${Java_JAVAC_EXECUTABLE}" kobal_javac)
    get_filename_component(kobal_jdk_bin "${kobal_javac}" DIRECTORY)
    get_filename_component(KOBAL_JDK_HOME "${kobal_jdk_bin}" DIRECTORY)
endif()
find_path(KOBAL_JNI_INCLUDE_DIR jni.h HINTS "${KOBAL_JDK_HOME}/include" NO_DEFAULT_PATH)
find_path(KOBAL_JNI_MD_INCLUDE_DIR jni_md.h HINTS "${KOBAL_JDK_HOME}/include/linux" NO_DEFAULT_PATH)
if(NOT KOBAL_JNI_INCLUDE_DIR OR NOT KOBAL_JNI_MD_INCLUDE_DIR)
    message(FATAL_ERROR "No JNI headers under ${KOBAL_JDK_HOME}/include: install openjdk-17-jdk-headless "
                        "(scripts/install-deps.sh), or point JAVA_HOME at a JDK")
endif()
add_library(kobal_jni_headers INTERFACE)
target_include_directories(kobal_jni_headers SYSTEM INTERFACE ${KOBAL_JNI_INCLUDE_DIR} ${KOBAL_JNI_MD_INCLUDE_DIR})
