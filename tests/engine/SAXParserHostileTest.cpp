// The SAX layer against hostile documents: entity expansion, external entities, nesting, huge attributes
// and huge documents are refused with one line naming the source and the reason; nothing is expanded,
// loaded or walked past the limits.
#include "base/Log.h"
#include "io/SAXParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ke;

// Counts what reaches the delegate.
struct Counter : SAXDelegator {
    int elements = 0;
    std::size_t textBytes = 0;
    void startElement(void*, const char*, const char**) override { ++elements; }
    void endElement(void*, const char*) override {}
    void textHandler(void*, const char*, int len) override { textBytes += static_cast<std::size_t>(len); }
};

std::string repeat(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Ten entities, each ten times the one before: a thousand million "lol"s from a few hundred bytes.
std::string billionLaughs() {
    std::string doc = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        // Entity i is ten references to entity i - 1: lol1 stands for 10 copies, lol2 for 100 and
        // lol9 for 10^9, about 3 GB of text if it were expanded.
        doc += " <!ENTITY lol" + std::to_string(i) + " \"" +
               repeat("&lol" + std::to_string(i - 1) + ";", 10) + "\">\n";
    }
    return doc + "]>\n<lolz>&lol9;</lolz>\n";
}

struct HostileXml {
    const char* label;
    std::string text;
    const char* reason; // after "XML error in hostile.xml at line "
};

// GoogleTest finds this by overload and prints the label; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const HostileXml& c, std::ostream* os) {
    *os << c.label;
}

class HostileXmlTest : public ::testing::TestWithParam<HostileXml> {};

// Runs once per table row. The delegate's counters show how far the parser got before it refused,
// and the log shows what it said.
TEST_P(HostileXmlTest, IsRefusedWithOneLineAndNothingExpanded) {
    const HostileXml& c = GetParam();
    LogCapture log;
    Counter counter;
    SAXParser parser;
    parser.setDelegator(&counter);
    EXPECT_FALSE(parser.parse(c.text.data(), c.text.size(), "hostile.xml"));
    // Holds for the oversized document too: its 32 MB of spaces must be refused before they reach
    // the delegate as text.
    EXPECT_LE(counter.textBytes, 1000u) << "entities must not be expanded";
    // With 100 000 nested elements, no more than the permitted depth may be delivered before
    // parsing stops.
    EXPECT_LE(counter.elements, SAXParser::kMaxDepth);
    int lines = 0;
    for (const std::string& m : log.messages()) {
        // Adds one for a message that starts with the prefix and also holds the reason, so an
        // error for another reason does not count.
        lines += m.rfind("XML error in hostile.xml", 0) == 0 && m.find(c.reason) != std::string::npos;
    }
    EXPECT_EQ(lines, 1) << log.dump();
}

// The declaration of an entity is enough for refusal, however small the entity is and whether or
// not it is used. The depth case sits just past its limit: "<a>" is three characters, so the 257th
// tag ends at column 257 * 3 = 771. The oversized document has 32 * 1024 * 1024 spaces, and its
// tags take it over 32 MB.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileXmlTest,
    ::testing::Values(
        HostileXml{"billion laughs", billionLaughs(),
                   "at line 3, column 15: entity declarations are not accepted ('lol0')"},
        HostileXml{"one small entity", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
                   "entity declarations are not accepted"},
        HostileXml{"external entity", "<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>",
                   "entity declarations are not accepted ('e')"},
        HostileXml{"parameter entity", "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><a>&e;</a>",
                   "entity declarations are not accepted ('p')"},
        HostileXml{"100 000 nested elements", repeat("<a>", 100000) + repeat("</a>", 100000),
                   "nested deeper than 256 levels"},
        HostileXml{"one level past the limit", repeat("<a>", 257) + repeat("</a>", 257),
                   "at line 1, column 771: elements nested deeper than 256 levels"},
        HostileXml{"a 1 MB attribute", "<a key=\"" + std::string(1 << 20, 'k') + "\"/>",
                   "attribute 'key' longer than 65536 bytes"},
        HostileXml{"a document over 32 MB", "<a>" + std::string(32u << 20, ' ') + "</a>", "too large"}));

// Sits exactly on the limits: 255 <a> elements and one <b> make 256 levels, and the attribute is
// 65536 bytes long. A DOCTYPE that declares no entities is accepted, and so are &amp; and a
// numeric character reference, which need no declaration.
TEST(SAXParserLimits, DocumentsWithinTheLimitsStillParse) {
    const std::string doc = "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">" +
                            repeat("<a>", 255) + "<b key=\"" + std::string(65536, 'k') +
                            "\">&amp;&#x4e2d;</b>" + repeat("</a>", 255);
    LogCapture log;
    Counter counter;
    SAXParser parser;
    parser.setDelegator(&counter);
    EXPECT_TRUE(parser.parse(doc.data(), doc.size(), "fine.xml")) << log.dump();
    EXPECT_EQ(counter.elements, SAXParser::kMaxDepth);
    EXPECT_EQ(log.count("XML error"), 0) << log.dump();
}

} // namespace
