// LocalizationReader: the parsing rules on small documents, lookups by language, the language choice
// through the host, malformed and missing files, and the shipped localization file.
#include "LocalizationReader.h"
#include "RecordingHost.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/Host.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Feeds small XML documents to the reader and asks for the texts back by key and language, then
// does the same with the shipped file. In the reader a TextBlock opens an entry, text goes into
// the field whose element was opened last, and a lookup is answered by the first entry with that
// name. A document counts only as a whole, so a parse error must leave the earlier entries as they
// were. Some rules show only in the log, which is why both fixtures capture it.
class LocalizationReaderTest : public ::testing::Test {
protected:
    // The last argument is only a label for messages; the malformed cases below find theirs again
    // in the log.
    bool read(const std::string& xml) { return reader.readData(xml.data(), xml.size(), "fixture.xml"); }
    const char* ch(const char* key) { return reader.readerFromLocalizationXML(key, LOCALIZATION_CH); }
    const char* en(const char* key) { return reader.readerFromLocalizationXML(key, LOCALIZATION_EN); }

    LocalizationReader reader;
    ke::LogCapture logs;
};

// Lets a lookup that found nothing be compared and printed as text: building a std::string from
// null is undefined, and comparing two char pointers would compare addresses.
std::string str(const char* s) {
    return s ? s : "(none)";
}

TEST_F(LocalizationReaderTest, LooksKeysUpInEitherLanguage) {
    ASSERT_TRUE(read(R"(<?xml version="1.0" encoding="UTF-8"?>
<texts lang="both">
    <TextBlock id="1">
        <name>greeting</name>
        <ch>你好，世界</ch>
        <en>Hello, world</en>
    </TextBlock>
    <TextBlock>
        <name>bye</name>
        <en>Bye</en>
        <ch>再见</ch>
    </TextBlock>
</texts>)"));
    EXPECT_EQ(str(ch("greeting")), "你好，世界");
    EXPECT_EQ(str(en("greeting")), "Hello, world");
    // This block has its English before its Chinese, so the order of the fields inside a block
    // does not matter.
    EXPECT_EQ(str(ch("bye")), "再见");
    EXPECT_EQ(str(en("bye")), "Bye");
    EXPECT_EQ(ch("Greeting"), nullptr); // keys are case-sensitive
    EXPECT_EQ(en("missing"), nullptr);
    // Numbers on either side of the two languages, and a null key, are answered with null like an
    // unknown key.
    EXPECT_EQ(reader.readerFromLocalizationXML("greeting", 2), nullptr);
    EXPECT_EQ(reader.readerFromLocalizationXML("greeting", -1), nullptr);
    EXPECT_EQ(reader.readerFromLocalizationXML(nullptr, LOCALIZATION_EN), nullptr);

    // The form without a language reads this field at the time of the call, so changing it takes
    // effect at once without reading the file again.
    reader.language = LOCALIZATION_CH;
    EXPECT_EQ(str(reader.readerFromLocalizationXML("bye")), "再见");
    reader.language = LOCALIZATION_EN;
    EXPECT_EQ(str(reader.readerFromLocalizationXML("bye")), "Bye");
    // The layout of the file (line breaks, indentation) is never taken for text.
    EXPECT_FALSE(logs.contains("currentStartElement is null")) << logs.dump();
    EXPECT_EQ(reader.entries.size(), 2u);
}

// The repeat is shadowed in both languages, yet the file is accepted; the shipped file is checked
// for duplicates separately.
TEST_F(LocalizationReaderTest, TheFirstBlockWithAKeyWins) {
    read("<r><TextBlock><name>k</name><ch>一</ch><en>one</en></TextBlock>"
         "<TextBlock><name>k</name><ch>二</ch><en>two</en></TextBlock></r>");
    EXPECT_EQ(str(ch("k")), "一");
    EXPECT_EQ(str(en("k")), "one");
}

TEST_F(LocalizationReaderTest, ABlockWithoutEnglishYieldsNoneInEnglishOnly) {
    read("<r><TextBlock><name>k</name><ch>只有中文</ch></TextBlock>"
         "<TextBlock><name>k</name><ch>后来的</ch><en>later</en></TextBlock></r>");
    EXPECT_EQ(str(ch("k")), "只有中文");
    EXPECT_EQ(en("k"), nullptr); // the first block answers, even without the language
}

TEST_F(LocalizationReaderTest, TextGoesToTheLastOpenedElement) {
    read("<r><TextBlock><name>old</name>new<ch>中</ch><en>en</en></TextBlock>"
         "<TextBlock><name>a</name><ch>甲</ch><en>first</en>second</TextBlock></r>");
    // Text after a closed element still belongs to it, and a later text replaces the earlier one.
    EXPECT_EQ(ch("old"), nullptr);
    // "new" stands after the closed name element and so replaces "old" as the key. In the second
    // block "second" replaces "first" in the same way.
    EXPECT_EQ(str(ch("new")), "中");
    EXPECT_EQ(str(en("a")), "second");
}

TEST_F(LocalizationReaderTest, TextOutsideTheThreeFieldsIsLoggedAndIgnored) {
    read("<r>loose<TextBlock>inside<name>k</name><ch>中</ch><en>e</en><note>x</note></TextBlock></r>");
    // One message for each stray text: "loose" under the root, "inside" directly under the block,
    // and "x" in an element that is none of the three fields.
    EXPECT_EQ(logs.countExact("currentStartElement is null"), 3) << logs.dump();
    EXPECT_EQ(str(en("k")), "e");
}

TEST_F(LocalizationReaderTest, FieldsBeforeTheFirstBlockHaveNoEntryAndAreIgnored) {
    read("<r><name>orphan</name><en>lost</en><TextBlock><name>k</name><en>kept</en></TextBlock></r>");
    // The orphan pair is dropped for good: it neither makes an entry of its own nor leaks into the
    // block that follows, whose Chinese stays unset.
    ASSERT_EQ(reader.entries.size(), 1u);
    EXPECT_EQ(en("orphan"), nullptr);
    EXPECT_EQ(str(en("k")), "kept");
    EXPECT_EQ(ch("k"), nullptr);
}

// A parser may hand over one text in pieces around entities and line breaks, such as "Cats ", "&"
// and " dogs". The pieces have to be joined, although a separate later text replaces the earlier
// one; keeping the last piece alone would leave " dogs".
TEST_F(LocalizationReaderTest, TextSplitByTheParserIsKeptWhole) {
    read("<r><TextBlock><name>k</name><ch>猫&amp;狗\n第二行</ch><en>Cats &amp; dogs&#10;line &lt;2&gt;</en>"
         "</TextBlock></r>");
    EXPECT_EQ(str(ch("k")), "猫&狗\n第二行");
    EXPECT_EQ(str(en("k")), "Cats & dogs\nline <2>");
}

// A document that is not well-formed anywhere leaves no texts: neither the blocks before the error nor a
// text cut off in the middle. Texts read from an earlier document stay.
TEST_F(LocalizationReaderTest, MalformedXmlIsLoggedAndLeavesNoneOfItsTexts) {
    const struct {
        const char* what;
        std::string xml;
    } cases[] = {
        {"a mismatched tag after a whole block",
         "<r><TextBlock><name>good</name><en>ok</en></TextBlock>"
         "<TextBlock><name>bad</name><en>broken</ch></TextBlock></r>"},
        {"cut off inside a text", "<r><TextBlock><name>good</name><en>ok</en></TextBlock>"
                                  "<TextBlock><name>luck</name><en>Good lu"},
        {"cut off after a whole block", "<r><TextBlock><name>good</name><en>ok</en></TextBlock>"},
        {"junk", "\x01\x02 not xml at all <<<"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new reader and a new capture for each case, so neither entries nor messages of an
        // earlier document can satisfy the checks.
        LocalizationReader fresh;
        ke::LogCapture captured;
        EXPECT_FALSE(fresh.readData(c.xml.data(), c.xml.size(), "broken.xml"));
        EXPECT_TRUE(captured.contains("broken.xml is not well-formed, none of its texts are used"))
            << captured.dump();
        EXPECT_TRUE(fresh.entries.empty());
        EXPECT_EQ(fresh.readerFromLocalizationXML("good", LOCALIZATION_EN), nullptr);
        // The cut-off text had already begun as "Good lu"; half a sentence must not be served as
        // if it were the whole one.
        EXPECT_EQ(fresh.readerFromLocalizationXML("luck", LOCALIZATION_EN), nullptr);
    }

    ASSERT_TRUE(read("<r><TextBlock><name>kept</name><en>yes</en></TextBlock></r>"));
    // Read into the same reader that already holds "kept": the failure may cost only the failed
    // document's own entry, not the list built before it.
    EXPECT_FALSE(read("<r><TextBlock><name>late</name><en>half"));
    EXPECT_EQ(str(en("kept")), "yes");
    EXPECT_EQ(en("late"), nullptr);
}

TEST_F(LocalizationReaderTest, AMissingFileIsLoggedAndLeavesNoTexts) {
    EXPECT_FALSE(reader.readFile("no/such/localization.xml"));
    EXPECT_TRUE(logs.contains("no/such/localization.xml not found")) << logs.dump();
    EXPECT_TRUE(reader.entries.empty());
}

// The keys the game's own code asks for.
const char* const kGameKeys[] = {"guide_0",  "guide_1", "guide_2", "guide_3", "luckyspin_wish_luck",
                                 "fromlevel"};

bool hasNonAscii(const std::string& s) {
    // The bytes must be taken as unsigned. Where plain char is signed, bytes from 0x80 up are
    // negative and the comparison would never be true.
    for (unsigned char c : s) {
        if (c >= 0x80) {
            return true;
        }
    }
    return false;
}

// Points the file lookup at the content folder of the source tree, so these tests fail when the
// shipped texts themselves are incomplete.
class ShippedLocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FileUtils is shared by the whole process, so the old paths are kept and put back for the
        // tests that follow.
        saved_ = ke::FileUtils::getInstance()->getSearchPaths();
        ke::FileUtils::getInstance()->setSearchPaths({std::string(KOBAL_SOURCE_DIR) + "/content/"});
    }
    void TearDown() override {
        ke::FileUtils::getInstance()->setSearchPaths(saved_);
        ke::Host::setEnvironment(nullptr);
    }
    std::vector<std::string> saved_;
    ke::LogCapture logs;
};

TEST_F(ShippedLocalizationTest, HasEveryKeyTheGameAsksForInBothLanguages) {
    LocalizationReader reader;
    ASSERT_TRUE(reader.readFile("localization.xml")) << logs.dump();
    EXPECT_FALSE(logs.contains("currentStartElement is null")) << logs.dump();
    for (const char* key : kGameKeys) {
        const char* chText = reader.readerFromLocalizationXML(key, LOCALIZATION_CH);
        const char* enText = reader.readerFromLocalizationXML(key, LOCALIZATION_EN);
        // ASSERT rather than EXPECT, because the checks below build a std::string from the pointer
        // and a null must not get that far.
        ASSERT_NE(chText, nullptr) << key;
        ASSERT_NE(enText, nullptr) << key;
        // A cheap test for swapped or untranslated texts: Chinese characters in UTF-8 consist of
        // bytes above 0x7F. The English side is strict, so even a curly quote or a long dash there
        // fails.
        EXPECT_TRUE(hasNonAscii(chText)) << key << ": " << chText;
        EXPECT_FALSE(hasNonAscii(enText)) << key << ": " << enText;
    }
    // Every block is complete and every key appears once.
    std::set<std::string> keys;
    for (const auto& entry : reader.entries) {
        // A field the block did not give is unset, so this must hold before the name is
        // dereferenced in the next line.
        ASSERT_TRUE(entry->name && entry->ch && entry->en);
        // insert() reports false for a name already in the set. A repeated key matters because its
        // later block could never be reached by a lookup.
        EXPECT_TRUE(keys.insert(*entry->name).second) << "duplicate key " << *entry->name;
    }
}

TEST_F(ShippedLocalizationTest, InitChoosesTheLanguageFromTheHostAndReadsTheFile) {
    struct Case {
        bool installHost;
        bool systemChinese;
        LOCALIZATION_KIND language;
        const char* logLine;
    };
    const Case cases[] = {
        {true, true, LOCALIZATION_CH, "LocalizationReader ch"},
        {true, false, LOCALIZATION_EN, "LocalizationReader en"},
        {false, false, LOCALIZATION_EN, "LocalizationReader en"}, // a host that cannot be asked
    };
    for (const Case& c : cases) {
        logs.clear();
        // Removes the host of the previous case, so that the last case really runs with none.
        ke::Host::setEnvironment(nullptr);
        if (c.installHost) {
            RecordingHost::install()->systemChinese = c.systemChinese;
        }
        LocalizationReader reader;
        reader.init();
        EXPECT_EQ(reader.language, c.language);
        EXPECT_EQ(logs.countExact(c.logLine), 1) << logs.dump();
        // Uses the lookup without a language, so it succeeds only if the text exists in the
        // language just chosen.
        EXPECT_NE(reader.readerFromLocalizationXML("guide_0"), nullptr);
    }
}

TEST_F(ShippedLocalizationTest, WithoutTheFileTheLanguageIsStillSet) {
    ke::FileUtils::getInstance()->setSearchPaths({"/nonexistent/"});
    // Chinese on purpose: English also comes out when no host can be asked, so only this answer
    // proves that the host was heard.
    RecordingHost::install()->systemChinese = true;
    LocalizationReader reader;
    reader.init();
    EXPECT_EQ(reader.language, LOCALIZATION_CH);
    EXPECT_EQ(reader.readerFromLocalizationXML("guide_0"), nullptr);
}

} // namespace
