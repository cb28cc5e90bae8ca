// Files, preferences and the SAX parser.
#include "EngineTest.h"
#include "io/FileUtils.h"
#include "io/SAXParser.h"
#include "io/UserDefault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace {

using kt::EngineTest;
using namespace ke;

// Checks the preference store, the writable directory, content lookup and the SAX parser by
// working on real files and reading the captured log. The preference tests change the file at
// getFilePath() or the values in memory, call reload() so that the next reads come from disk, then
// look at the values, isWritable() and the log. UserDefault and FileUtils are single shared
// instances, so tests that swap the search paths put the old ones back. The parser tests feed text
// to SAXParser and compare what Recorder collected from its callbacks.
class IoTest : public EngineTest {};

TEST_F(IoTest, PreferencesSurviveARestart) {
    auto* prefs = UserDefault::getInstance();
    // Read before anything is written: an unset key gives false when no default is passed, and
    // otherwise the default itself.
    EXPECT_FALSE(prefs->getBoolForKey("key_777"));
    EXPECT_TRUE(prefs->getBoolForKey("key_3Cats", true));
    prefs->setBoolForKey("key_777", true);
    prefs->setBoolForKey("key_LuckySpin", false);
    // The key holds characters that XML reserves; unless they are escaped on writing and decoded
    // on reading, the reload below would not find it.
    prefs->setBoolForKey("odd <&\"> key", true);

    prefs->reload(); // as a new process would find the file
    EXPECT_TRUE(prefs->getBoolForKey("key_777"));
    // The default of true tells a stored false from a missing key, which would read as true here.
    EXPECT_FALSE(prefs->getBoolForKey("key_LuckySpin", true));
    EXPECT_TRUE(prefs->getBoolForKey("odd <&\"> key"));
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(prefs->getFilePath()));
}

// Whole numbers live beside the booleans, under the same keys if need be; an entry whose text is no whole
// number in range reads as unset and says so, the rest of the file still counts.
TEST_F(IoTest, WholeNumbersSurviveARestartBesideTheBooleans) {
    auto* prefs = UserDefault::getInstance();
    EXPECT_EQ(prefs->getIntegerForKey("spend_limit", -1), -1);
    prefs->setIntegerForKey("spend_limit", 20);
    // The smallest 64-bit value is built by a subtraction because 9223372036854775808, the literal
    // without its sign, does not fit a signed 64-bit type.
    prefs->setIntegerForKey("spend_cents", -9223372036854775807LL - 1);
    // The same key now holds 20 as a number and true as a boolean; the reads after the reload show
    // that neither replaced the other.
    prefs->setBoolForKey("spend_limit", true);
    prefs->setIntegersForKeys({{"a", 1}, {"b", 2}});
    const std::string written = kt::readFile(prefs->getFilePath());
    // With the file gone, any write would bring it back, so its absence after the second,
    // identical call shows that the store compared the values first. The saved text is then put
    // back for the reload.
    std::remove(prefs->getFilePath().c_str());
    prefs->setIntegersForKeys({{"a", 1}, {"b", 2}});
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(prefs->getFilePath()))
        << "nothing changed, nothing written";
    kt::writeFile(prefs->getFilePath(), written);
    prefs->reload();
    EXPECT_EQ(prefs->getIntegerForKey("b"), 2);
    EXPECT_EQ(prefs->getIntegerForKey("spend_limit"), 20);
    EXPECT_EQ(prefs->getIntegerForKey("spend_cents"), -9223372036854775807LL - 1);
    EXPECT_TRUE(prefs->getBoolForKey("spend_limit"));

    // Three entries are bad in different ways: digits followed by a letter, no text, and a number
    // too large for 64 bits. The entries after them must still be read.
    kt::writeFile(prefs->getFilePath(), "<preferences><int key=\"a\">12x</int><int key=\"b\"></int>"
                                        "<int key=\"c\">99999999999999999999</int><int key=\"d\">-7</int>"
                                        "<bool key=\"key_777\">true</bool></preferences>");
    prefs->reload();
    for (const char* key : {"a", "b", "c"}) {
        SCOPED_TRACE(key);
        // The default 5 differs from the 12 that a partial parse of "12x" would give, and from the
        // 1 and 2 that a and b held before the reload, so old values must not linger.
        EXPECT_EQ(prefs->getIntegerForKey(key, 5), 5);
        EXPECT_TRUE(log.contains(std::string("\"") + key + "\" is no whole number")) << log.dump();
    }
    EXPECT_EQ(prefs->getIntegerForKey("d"), -7);
    EXPECT_TRUE(prefs->getBoolForKey("key_777"));
    EXPECT_TRUE(prefs->isWritable()) << "a bad entry is no unreadable file";
}

// A preference file that is there but cannot be read is the player's, not ours to replace: whatever could be
// read is kept, the rest are defaults, changes live in memory and the file stays byte for byte as it was.
TEST_F(IoTest, APreferenceFileThatCannotBeReadIsLeftAsItIsAndNotWritten) {
    const std::string good =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n"
        "  <bool key=\"key_LuckySpin\">true</bool>\n  <bool key=\"key_777\">true</bool>\n"
        "</preferences>\n";
    struct Case {
        const char* what;
        std::string content;
        bool luckySpinRead; // the entry before the damage survives in memory
        const char* reason;
    };
    // The first row ends inside the second entry's key, after the key_LuckySpin entry is complete,
    // so that one value is kept. The last row is well-formed XML and is refused for its root
    // element, which the logged reason names.
    const Case cases[] = {
        {"cut short", good.substr(0, good.find("key_777") + 3), true, "XML"},
        {"cut inside the first entry", "<preferences><bool key=", false, "XML"},
        {"garbage", "\x89PNG\r\n\x1a\n\x01\x02", false, "XML"},
        {"another document", "<plist><bool key=\"key_777\">true</bool></plist>", false, "<plist>"},
    };
    auto* prefs = UserDefault::getInstance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        kt::writeFile(prefs->getFilePath(), c.content);
        prefs->reload();
        // The first row leaves this key true in memory, so the false expected in the following
        // rows also shows that reload() starts from nothing.
        EXPECT_EQ(prefs->getBoolForKey("key_LuckySpin"), c.luckySpinRead);
        EXPECT_FALSE(prefs->isWritable());
        EXPECT_EQ(log.count("preferences in " + prefs->getFilePath() + " could not be read"), 1)
            << log.dump();
        EXPECT_TRUE(log.contains(c.reason)) << log.dump();

        prefs->setBoolForKey("key_3Cats", true);
        prefs->setBoolForKey("key_DailyBonus", true);
        EXPECT_FALSE(prefs->flush());
        EXPECT_TRUE(prefs->getBoolForKey("key_3Cats")) << "the change holds for this run";
        // Two changes and a flush each fail to save, yet only one line is logged. As the log is
        // cleared for each row, this also requires the notice to be given anew after a reload.
        EXPECT_EQ(log.count("preferences not saved"), 1) << "one line, not one per change";
        EXPECT_EQ(kt::readFile(prefs->getFilePath()), c.content) << "the file is untouched";
    }

    // Once the file can be read again (the player mended it), the store writes again.
    kt::writeFile(prefs->getFilePath(), good);
    prefs->reload();
    EXPECT_TRUE(prefs->isWritable());
    prefs->setBoolForKey("key_3Cats", true);
    // Reading from disk again shows that the new key was saved and that the entries already in the
    // mended file were kept with it.
    prefs->reload();
    EXPECT_TRUE(prefs->getBoolForKey("key_3Cats"));
    EXPECT_TRUE(prefs->getBoolForKey("key_LuckySpin"));
}

TEST_F(IoTest, APreferencePathThatIsNoFileIsNotReplaced) {
    auto* prefs = UserDefault::getInstance();
    // A directory takes the place of the preference file, so the path exists but can be neither
    // read nor replaced as a file.
    ASSERT_TRUE(FileUtils::getInstance()->createDirectory(prefs->getFilePath()));
    prefs->reload();
    EXPECT_FALSE(prefs->getBoolForKey("key_777"));
    prefs->setBoolForKey("key_777", true);
    EXPECT_TRUE(log.contains("not a regular file")) << log.dump();
    EXPECT_EQ(log.count("preferences not saved"), 1);
    EXPECT_TRUE(FileUtils::getInstance()->isDirectoryExist(prefs->getFilePath()));
}

TEST_F(IoTest, AnEmptyOrMissingPreferenceFileIsAStoreWithNothingSavedYet) {
    auto* prefs = UserDefault::getInstance();
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "empty" : "missing");
        // In the second pass this removes the file saved by the first, so key_777 cannot be left
        // over from it.
        std::remove(prefs->getFilePath().c_str());
        if (empty) {
            kt::writeFile(prefs->getFilePath(), "");
        }
        prefs->reload();
        EXPECT_TRUE(prefs->isWritable());
        prefs->setBoolForKey("key_777", true);
        prefs->reload();
        EXPECT_TRUE(prefs->getBoolForKey("key_777"));
    }
    EXPECT_FALSE(log.contains("could not be read")) << log.dump();
}

// A relative writable directory is taken from the current directory when it is set, so the preferences
// are read from there and not looked up among the content.
TEST_F(IoTest, ARelativeWritableDirectoryIsMadeAbsoluteAndKeepsThePreferences) {
    auto* files = FileUtils::getInstance();
    // Given a null buffer, getcwd allocates one itself, which is why the result is released with
    // std::free below.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_NE(cwd, nullptr);
    ASSERT_EQ(::chdir(dir->path().c_str()), 0);
    ASSERT_TRUE(files->createDirectory("saves"));
    kt::writeFile("saves/UserDefault.xml",
                  "<preferences><bool key=\"key_LuckySpin\">true</bool></preferences>");
    auto saved = files->getSearchPaths();
    files->setSearchPaths({dir->path() + "content"});

    // The dot parts must be folded away: the path reads back as the test directory followed by
    // "saves/".
    files->setWritablePath("./saves/../saves");
    const std::string path = files->getWritablePath();
    auto* prefs = UserDefault::getInstance();
    prefs->reload();
    const bool luckySpin = prefs->getBoolForKey("key_LuckySpin");
    prefs->setBoolForKey("key_777", true);
    EXPECT_EQ(::chdir(cwd), 0) << "the directory is fixed when set, not when used";
    std::free(cwd);
    // The current directory is now the old one, so a path still kept as relative would miss the
    // file and key_777 would read as false.
    prefs->reload();
    EXPECT_TRUE(prefs->getBoolForKey("key_777"));
    files->setSearchPaths(saved);

    EXPECT_EQ(path, dir->path() + "saves/");
    EXPECT_TRUE(luckySpin) << log.dump();
    EXPECT_NE(kt::readFile(dir->path() + "saves/UserDefault.xml").find("key_LuckySpin"), std::string::npos);
    // "." is dropped and "b/.." cancels out, leaving a/c under the current directory.
    EXPECT_EQ(FileUtils::absolutePath("a/./b/../c"), FileUtils::absolutePath("a") + "/c");
}

TEST_F(IoTest, WritableDirectoryFollowsTheOverrideAndEndsWithASlash) {
    auto* files = FileUtils::getInstance();
    // Neither "deeper" nor "still" exists yet, so setting the path has to create both levels.
    files->setWritablePath(dir->path() + "deeper/still");
    EXPECT_EQ(files->getWritablePath(), dir->path() + "deeper/still/");
    EXPECT_TRUE(files->isDirectoryExist(dir->path() + "deeper/still"));
    EXPECT_TRUE(files->createDirectory(dir->path() + "a/b/c"));
    EXPECT_TRUE(files->isDirectoryExist(dir->path() + "a/b/c/"));
}

// Without a folder given, the save goes under the environment's folders, else under the user's home as
// the system knows it; never into a shared folder another user could make first.
TEST(WritableDefault, FollowsTheEnvironmentAndOtherwiseTheUsersOwnHome) {
    // Holds the environment as it was. The value is copied because later changes to the
    // environment may invalidate the pointer from getenv, and the flag tells a variable set to
    // empty text from one not set.
    struct Saved {
        const char* name;
        std::string value;
        bool set;
    } saved[] = {{"KOBAL_DATA_DIR", "", false}, {"XDG_DATA_HOME", "", false}, {"HOME", "", false}};
    for (Saved& v : saved) {
        if (const char* now = std::getenv(v.name)) {
            v.value = now;
            v.set = true;
        }
        ::unsetenv(v.name);
    }
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    // A slash is added only where the home has none: "/root" becomes "/root/", while "/" stays as
    // it is.
    const std::string home = std::string(user->pw_dir) + (std::string(user->pw_dir).back() == '/' ? "" : "/");
    EXPECT_EQ(ke::FileUtils::defaultWritablePath(), home + ".local/share/kobal-slots/");
    ::setenv("HOME", "/home/someone", 1);
    // From here each variable is added while the earlier ones stay set, so every new result shows
    // which one wins: XDG_DATA_HOME over HOME, and KOBAL_DATA_DIR over both. The last is used as
    // the folder itself, without "kobal-slots" added.
    EXPECT_EQ(ke::FileUtils::defaultWritablePath(), "/home/someone/.local/share/kobal-slots/");
    ::setenv("XDG_DATA_HOME", "/data/xdg", 1);
    EXPECT_EQ(ke::FileUtils::defaultWritablePath(), "/data/xdg/kobal-slots/");
    ::setenv("KOBAL_DATA_DIR", "/data/kobal", 1);
    EXPECT_EQ(ke::FileUtils::defaultWritablePath(), "/data/kobal/");
    for (const Saved& v : saved) {
        if (v.set) {
            ::setenv(v.name, v.value.c_str(), 1);
        } else {
            ::unsetenv(v.name);
        }
    }
}

TEST_F(IoTest, SearchPathsFindContentInOrder) {
    auto* files = FileUtils::getInstance();
    auto saved = files->getSearchPaths();
    files->createDirectory(dir->path() + "first/image");
    files->createDirectory(dir->path() + "second/image");
    // The contents name the directory they lie in. b.png exists in both, so reading "1" shows that
    // the earlier search path wins, while a.png is found only by going on to the second.
    kt::writeFile(dir->path() + "second/image/a.png", "2");
    kt::writeFile(dir->path() + "first/image/b.png", "1");
    kt::writeFile(dir->path() + "second/image/b.png", "2");
    // One path is given without its final slash and one with it; both must join to a file name
    // with exactly one.
    files->setSearchPaths({dir->path() + "first", dir->path() + "second/"});
    EXPECT_EQ(files->fullPathForFilename("image/a.png"), dir->path() + "second/image/a.png");
    EXPECT_EQ(files->fullPathForFilename("image/b.png"), dir->path() + "first/image/b.png");
    EXPECT_EQ(files->fullPathForFilename("image/none.png"), "");
    EXPECT_EQ(files->getStringFromFile("image/b.png"), "1");
    files->setSearchPaths(saved);
}

// Flattens the parser's callbacks into one list of strings in the order they came, so a whole
// document can be compared at once.
struct Recorder : SAXDelegator {
    std::vector<std::string> events;
    void startElement(void*, const char* name, const char** atts) override {
        std::string e = std::string("<") + name;
        // The array alternates names and values and ends with a null, hence the step of two;
        // id="7" becomes " id=7".
        for (int i = 0; atts && atts[i]; i += 2) {
            e += std::string(" ") + atts[i] + "=" + atts[i + 1];
        }
        events.push_back(e + ">");
    }
    void endElement(void*, const char* name) override { events.push_back(std::string("</") + name + ">"); }
    void textHandler(void*, const char* s, int len) override {
        std::string t(s, static_cast<size_t>(len));
        // Pieces of nothing but white space, such as line breaks between elements, are not
        // recorded.
        if (t.find_first_not_of(" \n\t") == std::string::npos) {
            return;
        }
        if (!events.empty() && events.back().rfind("text:", 0) == 0) {
            events.back() += t; // text may come in pieces
        } else {
            events.push_back("text:" + t);
        }
    }
};

TEST(SAXParser, DeliversElementsAttributesAndUtf8ChineseText) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<root><TextBlock id=\"7\"><name>key_ok</name><ch>确定 &amp; 领取</ch>"
                            "<en>OK</en></TextBlock></root>";
    Recorder r;
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(&r);
    ASSERT_TRUE(parser.parse(xml.data(), xml.size()));
    // The entity &amp; arrives decoded as a plain &, within a single text event, and the Chinese
    // characters come through unchanged.
    EXPECT_EQ(r.events, (std::vector<std::string>{"<root>", "<TextBlock id=7>", "<name>", "text:key_ok",
                                                  "</name>", "<ch>", "text:确定 & 领取", "</ch>", "<en>",
                                                  "text:OK", "</en>", "</TextBlock>", "</root>"}));
}

TEST(SAXParser, MalformedXmlIsReportedWithPlaceAndReasonWithoutCrashing) {
    // In order: crossed end tags, an element left open, empty input, an attribute value without
    // its closing quote, bytes that cannot occur in UTF-8, and a second root element.
    const std::vector<std::string> broken = {"<a><b></a>",    "<a>",          "",
                                             "<a x=\"1></a>", "\xff\xfe<a/>", "<a/><b/>"};
    for (const auto& xml : broken) {
        SCOPED_TRACE(xml);
        // A new capture for each input, so the count of one below belongs to this input alone.
        LogCapture log;
        Recorder r;
        SAXParser parser;
        parser.setDelegator(&r);
        EXPECT_FALSE(parser.parse(xml.data(), xml.size(), "broken.xml"));
        ASSERT_EQ(log.count("XML error in broken.xml at line"), 1) << log.dump();
    }
    LogCapture log;
    Recorder r;
    SAXParser parser;
    parser.setDelegator(&r);
    // This overload takes a path and reads the file itself; a missing file gives false and a log
    // line with its name.
    EXPECT_FALSE(parser.parse(std::string("no/such/file.xml")));
    EXPECT_TRUE(log.contains("no/such/file.xml not found"));
}

} // namespace
