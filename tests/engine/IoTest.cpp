// Files, preferences and the SAX parser.
#include "EngineTest.h"
#include "io/FileUtils.h"
#include "io/SAXParser.h"
#include "io/UserDefault.h"

#include <cstdlib>
#include <cstring>

namespace {

using kt::EngineTest;
using namespace ke;

class IoTest : public EngineTest {};

TEST_F(IoTest, PreferencesSurviveARestart) {
    auto* prefs = UserDefault::getInstance();
    EXPECT_FALSE(prefs->getBoolForKey("key_777"));
    EXPECT_TRUE(prefs->getBoolForKey("key_3Cats", true));
    prefs->setBoolForKey("key_777", true);
    prefs->setBoolForKey("key_LuckySpin", false);
    prefs->setBoolForKey("odd <&\"> key", true);

    prefs->reload(); // as a new process would find the file
    EXPECT_TRUE(prefs->getBoolForKey("key_777"));
    EXPECT_FALSE(prefs->getBoolForKey("key_LuckySpin", true));
    EXPECT_TRUE(prefs->getBoolForKey("odd <&\"> key"));
    EXPECT_TRUE(FileUtils::getInstance()->isFileExist(prefs->getFilePath()));
}

TEST_F(IoTest, ACorruptPreferenceFileIsLoggedAndTreatedAsEmpty) {
    kt::writeFile(UserDefault::getInstance()->getFilePath(), "<preferences><bool key=");
    UserDefault::getInstance()->reload();
    EXPECT_FALSE(UserDefault::getInstance()->getBoolForKey("key_777"));
    EXPECT_TRUE(log.contains("XML error"));
    UserDefault::getInstance()->setBoolForKey("key_777", true); // and the store works again
    UserDefault::getInstance()->reload();
    EXPECT_TRUE(UserDefault::getInstance()->getBoolForKey("key_777"));
}

TEST_F(IoTest, WritableDirectoryFollowsTheOverrideAndEndsWithASlash) {
    auto* files = FileUtils::getInstance();
    files->setWritablePath(dir->path() + "deeper/still");
    EXPECT_EQ(files->getWritablePath(), dir->path() + "deeper/still/");
    EXPECT_TRUE(files->isDirectoryExist(dir->path() + "deeper/still"));
    EXPECT_TRUE(files->createDirectory(dir->path() + "a/b/c"));
    EXPECT_TRUE(files->isDirectoryExist(dir->path() + "a/b/c/"));
}

TEST_F(IoTest, SearchPathsFindContentInOrder) {
    auto* files = FileUtils::getInstance();
    auto saved = files->getSearchPaths();
    files->createDirectory(dir->path() + "first/image");
    files->createDirectory(dir->path() + "second/image");
    kt::writeFile(dir->path() + "second/image/a.png", "2");
    kt::writeFile(dir->path() + "first/image/b.png", "1");
    kt::writeFile(dir->path() + "second/image/b.png", "2");
    files->setSearchPaths({dir->path() + "first", dir->path() + "second/"});
    EXPECT_EQ(files->fullPathForFilename("image/a.png"), dir->path() + "second/image/a.png");
    EXPECT_EQ(files->fullPathForFilename("image/b.png"), dir->path() + "first/image/b.png");
    EXPECT_EQ(files->fullPathForFilename("image/none.png"), "");
    EXPECT_EQ(files->getStringFromFile("image/b.png"), "1");
    files->setSearchPaths(saved);
}

struct Recorder : SAXDelegator {
    std::vector<std::string> events;
    void startElement(void*, const char* name, const char** atts) override {
        std::string e = std::string("<") + name;
        for (int i = 0; atts && atts[i]; i += 2) {
            e += std::string(" ") + atts[i] + "=" + atts[i + 1];
        }
        events.push_back(e + ">");
    }
    void endElement(void*, const char* name) override { events.push_back(std::string("</") + name + ">"); }
    void textHandler(void*, const char* s, int len) override {
        std::string t(s, static_cast<size_t>(len));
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
    EXPECT_EQ(r.events, (std::vector<std::string>{"<root>", "<TextBlock id=7>", "<name>", "text:key_ok",
                                                  "</name>", "<ch>", "text:确定 & 领取", "</ch>", "<en>",
                                                  "text:OK", "</en>", "</TextBlock>", "</root>"}));
}

TEST(SAXParser, MalformedXmlIsReportedWithPlaceAndReasonWithoutCrashing) {
    const std::vector<std::string> broken = {"<a><b></a>",    "<a>",          "",
                                             "<a x=\"1></a>", "\xff\xfe<a/>", "<a/><b/>"};
    for (const auto& xml : broken) {
        SCOPED_TRACE(xml);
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
    EXPECT_FALSE(parser.parse(std::string("no/such/file.xml")));
    EXPECT_TRUE(log.contains("no/such/file.xml not found"));
}

} // namespace
