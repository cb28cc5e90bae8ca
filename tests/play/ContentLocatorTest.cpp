// Where the program finds its content: the folder given, the build tree's Resources/, the installed
// share/games/kobal-slots beside games/ under any prefix (through a symbolic link to the program too);
// and the real program, copied into an installed layout, starting from there with no --resources.
#include "ContentLocator.h"
#include "ProgramChild.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Creates a folder with its parents, as `mkdir -p` does. The search starts at index 1 to skip the
// leading slash, so "/t/a/b" makes "/t", "/t/a" and, after the loop, "/t/a/b". Results of `mkdir`
// are ignored because the upper folders usually exist already; a real failure only shows in a
// later step.
void makeDirs(const std::string& path) {
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        ::mkdir(path.substr(0, at).c_str(), 0755);
    }
    ::mkdir(path.c_str(), 0755);
}

// The path must contain a slash: without one, `find_last_of` gives npos, the whole path is taken
// as the parent, and a folder is made under the file's name.
void makeFile(const std::string& path) {
    makeDirs(path.substr(0, path.find_last_of('/')));
    kt::writeFile(path, "");
}

// Resolves links and ".." so that an expected folder can be compared as a string with what `find`
// returns. A path that does not exist gives a readable text instead, which matches no real folder.
std::string realFolder(const std::string& path) {
    char real[PATH_MAX];
    return ::realpath(path.c_str(), real) ? real : "(" + path + " does not exist)";
}

TEST(ContentLocator, FindsTheContentOfTheBuildTreeAndOfAnInstall) {
    EXPECT_STREQ(ContentLocator::installedFromProgram(), "../share/games/kobal-slots");

    struct Case {
        const char* what;
        const char* program; // made as an empty file (or, with `linkTo`, a symbolic link to that file)
        const char* linkTo;
        const char* content; // made as a folder; "" for none
        const char* found;   // "" when nothing is found
    };
    // In the link case, bin/../share/games/kobal-slots does not exist; the content is found only
    // by following the link to opt/games and going from there to opt/share/games/kobal-slots.
    const Case cases[] = {
        {"the build tree", "build/proj.linux/kobal-slots", nullptr, "build/Resources", "build/Resources"},
        {"an install under /usr", "usr/games/kobal-slots", nullptr, "usr/share/games/kobal-slots",
         "usr/share/games/kobal-slots"},
        {"an install under /usr/local", "usr/local/games/kobal-slots", nullptr,
         "usr/local/share/games/kobal-slots", "usr/local/share/games/kobal-slots"},
        {"a link to the installed program", "bin/kobal-slots", "opt/games/kobal-slots",
         "opt/share/games/kobal-slots", "opt/share/games/kobal-slots"},
        {"Resources/ beside the program", "portable/kobal-slots", nullptr, "portable/Resources",
         "portable/Resources"},
        {"nothing installed", "usr/games/kobal-slots", nullptr, "", ""},
        {"another game's content", "usr/games/kobal-slots", nullptr, "usr/share/games/other", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory for each case: with a shared one, the usr/share/games/kobal-slots of
        // an earlier case would be found by "nothing installed".
        kt::TempDir dir;
        std::string program = dir.file(c.program);
        if (c.linkTo) {
            makeFile(dir.file(c.linkTo));
            makeDirs(program.substr(0, program.find_last_of('/')));
            ASSERT_EQ(::symlink(dir.file(c.linkTo).c_str(), program.c_str()), 0);
        } else {
            makeFile(program);
        }
        if (*c.content) {
            makeDirs(dir.file(c.content));
        }
        std::string error;
        std::string found = ContentLocator::find("", program, error);
        if (*c.found) {
            EXPECT_EQ(found, realFolder(dir.file(c.found))) << error;
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(found, "");
            EXPECT_NE(error.find("no content beside the program (looked in "), std::string::npos) << error;
            // The path is reported unresolved, with its "..". This text fits only programs placed
            // in a games/ folder, as both cases that find nothing are.
            EXPECT_NE(error.find("/games/../share/games/kobal-slots"), std::string::npos) << error;
            EXPECT_NE(error.find("pass --resources"), std::string::npos) << error;
        }
    }
}

TEST(ContentLocator, AFolderGivenWinsAndMustBeAFolder) {
    kt::TempDir dir;
    makeFile(dir.file("usr/games/kobal-slots"));
    // Installed content is present throughout, so the results below show that the given folder is
    // preferred and that a bad one does not fall back to it.
    makeDirs(dir.file("usr/share/games/kobal-slots"));
    makeDirs(dir.file("mine"));
    makeFile(dir.file("file"));
    const std::string program = dir.file("usr/games/kobal-slots");
    std::string error;
    // The given folder comes back as it was written, so it is compared without `realFolder`.
    EXPECT_EQ(ContentLocator::find(dir.file("mine"), program, error), dir.file("mine"));
    EXPECT_EQ(ContentLocator::find(dir.file("file"), program, error), "");
    EXPECT_EQ(error, "the content folder given with --resources, " + dir.file("file") + ", is not a folder");
    EXPECT_EQ(ContentLocator::find(dir.file("none"), program, error), "");
    EXPECT_NE(error.find(dir.file("none")), std::string::npos) << error;
}

// The program itself, installed by copying: games/kobal-slots beside share/games/kobal-slots (the built
// content, linked), started from another folder with no --resources: it starts and plays; --version
// answers before anything starts.
TEST(ContentLocator, TheProgramInstalledElsewhereFindsItsContent) {
    kt::TempDir dir;
    makeDirs(dir.file("prefix/games"));
    makeDirs(dir.file("prefix/share/games"));
    const std::string program = dir.file("prefix/games/kobal-slots");
    {
        std::ifstream from(KOBAL_SLOTS_PROGRAM, std::ios::binary);
        std::ofstream to(program, std::ios::binary);
        to << from.rdbuf();
    }
    // A file made by `ofstream` has no execute permission.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(KOBAL_RESOURCES_DIR, dir.file("prefix/share/games/kobal-slots").c_str()), 0);

    kt::ProgramChild::Options options;
    // Neither the program nor its content lies directly in this working folder, so the content
    // must be found from the program's own path.
    options.cwd = dir.path();
    options.env = {{"KOBAL_LOG_LEVEL", "info"}};
    kt::ProgramChild version(program, dir, {"--version"}, options);
    EXPECT_EQ(version.finish(), 0) << version.output();
    EXPECT_EQ(version.out(), "kobal-slots " KOBAL_PROJECT_VERSION "\n") << "the version is the project's";

    kt::ProgramChild run(program, dir,
                         {"--headless", "--mute", "--seconds", "3", "--data-dir", dir.file("save")}, options);
    EXPECT_EQ(run.finish(), 0) << run.output();
    EXPECT_NE(run.output().find("the game has started"), std::string::npos) << run.output();
    struct stat st {};
    EXPECT_EQ(::stat(dir.file("save/KobalDataBaseFile/slotMachine.db").c_str(), &st), 0) << run.output();

    // Without the content the program says where it looked, and does not start.
    ASSERT_EQ(::unlink(dir.file("prefix/share/games/kobal-slots").c_str()), 0);
    // No --seconds here: the program is expected to end by itself with status 1.
    kt::ProgramChild lost(program, dir, {"--headless", "--mute", "--data-dir", dir.file("save")}, options);
    EXPECT_EQ(lost.finish(), 1) << lost.output();
    EXPECT_NE(lost.err().find("no content beside the program"), std::string::npos) << lost.output();
    EXPECT_EQ(lost.output().find("the game has started"), std::string::npos) << lost.output();
}

} // namespace
