// Strings between the game and the VM: the game's UTF-8 becomes exactly the Java string of the same
// characters (Chinese, emoji outside the basic plane, an embedded NUL), and back byte for byte; every key of
// the localization file comes back through nativeGetLocalizationText, called from Java, in both languages.
#include "JvmFixture.h"
#include "LocalizationReader.h"
#include "io/FileUtils.h"

#include <cstring>
#include <string>

namespace {

using JvmStringsTest = JvmFixture;
using namespace std::string_literals;

TEST_F(JvmStringsTest, TextPassesToJavaAsItsCodePointsAndComesBackByteForByte) {
    struct Case {
        std::string utf8;
        const char* codePoints; // as Java sees them
        bool wellFormed;
    };
    const Case cases[] = {
        // Well-formed text of every length of sequence.
        {"", "", true},
        {"coins", "U+0063 U+006F U+0069 U+006E U+0073", true},
        {"金币", "U+91D1 U+5E01", true},
        {"é€", "U+00E9 U+20AC", true},
        {"😀🀄", "U+1F600 U+1F004", true},
        {"a\0b"s, "U+0061 U+0000 U+0062", true},
        {"\xF4\x8F\xBF\xBF", "U+10FFFF", true},
        // Ill-formed: one replacement character for each broken piece, the rest kept.
        {"\x80x", "U+FFFD U+0078", false},
        {"\xE9\x87z", "U+FFFD U+007A", false},
        {"\xC0\xAF", "U+FFFD", false},         // an overlong '/'
        {"\xED\xA0\x80", "U+FFFD", false},     // an encoded surrogate
        {"\xF4\x90\x80\x80", "U+FFFD", false}, // beyond U+10FFFF
        {"\xF0\x9F\x98", "U+FFFD", false},     // cut short at the end
    };
    for (const Case& c : cases) {
        jstring s = javaString(c.utf8);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(callString("codePoints", "(Ljava/lang/String;)Ljava/lang/String;", s).value_or("?"),
                  c.codePoints)
            << c.codePoints;
        if (c.wellFormed) {
            EXPECT_EQ(ke::JniHost::stringText(env, s).value_or("?"), c.utf8) << c.codePoints;
        }
        env->DeleteLocalRef(s);
    }
    EXPECT_EQ(ke::JniHost::stringText(env, nullptr), std::nullopt);

    // A Java string with a surrogate missing its other half comes back with a replacement character.
    jcharArray units = env->NewCharArray(3);
    const jchar lone[] = {0x41, 0xD83D, 0x42};
    env->SetCharArrayRegion(units, 0, 3, lone);
    EXPECT_EQ(callString("fromUnits", "([C)Ljava/lang/String;", units).value_or("?"), "A\xEF\xBF\xBD"
                                                                                      "B");
    env->DeleteLocalRef(units);
}

TEST_F(JvmStringsTest, EveryLocalizationKeyRoundTripsThroughJavaInBothLanguages) {
    LocalizationReader* reader = LocalizationReader::getInstance();
    ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
    reader->entries.clear();
    ASSERT_TRUE(reader->readFile(ke::FileUtils::getInstance()->fullPathForFilename("localization.xml")));
    ASSERT_GT(reader->entries.size(), 10u);
    int checked = 0;
    for (LOCALIZATION_KIND kind : {LOCALIZATION_CH, LOCALIZATION_EN}) {
        reader->language = kind;
        for (const auto& entry : reader->entries) {
            if (!entry->name) {
                continue;
            }
            const char* expected = reader->readerFromLocalizationXML(entry->name->c_str());
            jstring key = javaString(*entry->name);
            std::optional<std::string> got =
                callString("localizationText", "(Ljava/lang/String;)Ljava/lang/String;", key);
            if (!expected) {
                EXPECT_EQ(got, std::nullopt) << *entry->name;
            } else {
                EXPECT_EQ(got.value_or("<null>"), expected) << *entry->name;
                // Java holds the same characters as a decoder of the file's UTF-8 makes of it.
                jbyteArray bytes = env->NewByteArray(static_cast<jsize>(std::strlen(expected)));
                env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(std::strlen(expected)),
                                        reinterpret_cast<const jbyte*>(expected));
                EXPECT_TRUE(callBoolean("localizationTextIs", "(Ljava/lang/String;[B)Z", key, bytes))
                    << *entry->name;
                env->DeleteLocalRef(bytes);
                ++checked;
            }
            env->DeleteLocalRef(key);
        }
    }
    EXPECT_GT(checked, 20);
    jstring unknown = javaString("no_such_key");
    EXPECT_EQ(callString("localizationText", "(Ljava/lang/String;)Ljava/lang/String;", unknown),
              std::nullopt);
    env->DeleteLocalRef(unknown);
    EXPECT_EQ(callString("localizationText", "(Ljava/lang/String;)Ljava/lang/String;", nullptr),
              std::nullopt);
}

TEST_F(JvmStringsTest, ChangeBgFromJavaIsTakenAndIgnored) {
    callVoid("changeBackground", "(Ljava/lang/String;)V", javaString("后台 🌙"));
    callVoid("changeBackground", "(Ljava/lang/String;)V", nullptr);
    frame();
    EXPECT_FALSE(ThirdPartyManager::getInstance()->isCoinQueueHasEvent());
    EXPECT_EQ(takeCalls(), "");
}

} // namespace
