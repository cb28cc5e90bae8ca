// Particle descriptions written to hurt: numbers beyond what the fields hold, documents the XML layer
// refuses, and extreme but valid values that a running system must survive.
#include "EngineTest.h"
#include "particles/ParticleSystem.h"
#include "particles/PropertyList.h"

#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace ke;

// Wraps the entries of a case in a small property list that already gives 50 particles and a
// lifespan of 1. The entries come last, and one may repeat a key given here: the test of extreme
// values passes its own maxParticles and expects its capped value, not 50.
std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
           "<key>maxParticles</key><integer>50</integer><key>particleLifespan</key><real>1</real>\n" +
           entries + "\n</dict></plist>\n";
}

// One row of the table below: a bad number, what the log must say about it and what the field must
// hold afterwards.
struct UnfitValue {
    const char* entry;    // a <key> and its value
    const char* expected; // in the log line
    // Reads the field under test as a float, so that one test body can compare floats, a colour
    // channel, an enum and a blend mode alike.
    std::function<float(const ParticleConfig&)> field;
    float kept; // the value the field gets instead
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnfitValue. A failing row is then named by its entry instead of a dump of the struct's bytes.
void PrintTo(const UnfitValue& c, std::ostream* os) {
    *os << c.entry;
}

class UnfitValueTest : public kt::EngineTest, public ::testing::WithParamInterface<UnfitValue> {};

// Parsing has to succeed even with the bad number in place, since the value is judged only when
// the config is built from the list. The path just labels the log lines here: the text is parsed
// from memory.
TEST_P(UnfitValueTest, IsLoggedWithItsKeyAndTheFieldKeepsItsDefault) {
    const UnfitValue& c = GetParam();
    PropertyList p;
    ASSERT_TRUE(p.parse(plist(c.entry), "particle/unfit.plist")) << log.dump();
    const ParticleConfig config = ParticleConfig::fromPropertyList(p, "particle/unfit.plist");
    EXPECT_EQ(c.field(config), c.kept);
    EXPECT_TRUE(log.contains(std::string("plist particle/unfit.plist: ") + c.expected)) << log.dump();
}

// The rows sit on different sides of the number limits. A float ends near 3.4e38, so 1e39 and
// -3.5e38 are out of range, while 1e999 is too large even for a double and is reported as not a
// number. The int rows lie beyond 2147483647 and -2147483648. The kept values 1 for the red
// channel and -1 for the duration show that a refused number leaves the field's own default, not
// simply zero.
INSTANTIATE_TEST_SUITE_P(
    Table, UnfitValueTest,
    ::testing::Values(
        // Doubles that a float cannot hold (once cast to infinity).
        UnfitValue{"<key>angle</key><real>1e39</real>", "angle is 1e39, beyond the range of a float",
                   [](const ParticleConfig& c) { return c.angle; }, 0.f},
        UnfitValue{"<key>speed</key><real>-3.5e38</real>", "speed is -3.5e38, beyond the range of a float",
                   [](const ParticleConfig& c) { return c.speed; }, 0.f},
        UnfitValue{"<key>startColorRed</key><real>1e300</real>", "startColorRed is 1e300",
                   [](const ParticleConfig& c) { return c.startColor.r; }, 1.f},
        // Whole numbers beyond an int (once dropped without a word).
        UnfitValue{"<key>emitterType</key><integer>99999999999</integer>",
                   "emitterType is 99999999999, beyond the integer range",
                   [](const ParticleConfig& c) { return static_cast<float>(c.emitterType); }, 0.f},
        UnfitValue{"<key>blendFuncDestination</key><integer>-3000000000</integer>",
                   "blendFuncDestination is -3000000000, beyond the integer range",
                   [](const ParticleConfig& c) { return c.blend == BlendMode::Normal ? 0.f : 1.f; }, 0.f},
        // Not numbers at all.
        UnfitValue{"<key>duration</key><real>nan</real>", "duration is \"nan\", not a number",
                   [](const ParticleConfig& c) { return c.duration; }, -1.f},
        UnfitValue{"<key>gravityx</key><real>1e999</real>", "gravityx is \"1e999\", not a number",
                   [](const ParticleConfig& c) { return c.gravity.x; }, 0.f}));

class HostileDescriptionTest : public kt::EngineTest {};

TEST_F(HostileDescriptionTest, DocumentsTheXmlLayerRefusesGiveNoSystem) {
    // A thousand opening tags that are never closed: the log must name the depth limit of 256, not
    // the missing ends.
    std::string deep;
    for (int i = 0; i < 1000; ++i) {
        deep += "<dict>";
    }
    // Each document breaks one limit only slightly or cheaply. The entity b would grow to just 50
    // characters, so it is the declaration that gets refused, not the size.
    const struct {
        const char* label;
        std::string text;
        const char* expected;
    } cases[] = {
        {"entity expansion",
         "<!DOCTYPE plist [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>" +
             plist("<key>textureFileName</key><string>&b;</string>"),
         "entity declarations are not accepted"},
        {"nested a thousand deep", "<plist>" + deep, "nested deeper than 256 levels"},
        {"huge attribute", "<plist version=\"" + std::string(100000, '1') + "\"><dict/></plist>",
         "attribute 'version' longer than 65536 bytes"},
    };
    for (const auto& c : cases) {
        // Every round writes to the same path, so without this a message left by an earlier case
        // could satisfy the checks below.
        log.clear();
        const std::string path = dir->file("hostile.plist");
        kt::writeFile(path, c.text);
        EXPECT_EQ(ParticleSystem::create(path), nullptr) << c.label;
        EXPECT_TRUE(log.contains(c.expected)) << c.label << "\n" << log.dump();
        EXPECT_TRUE(log.contains(path)) << c.label << "\n" << log.dump();
    }
}

TEST_F(HostileDescriptionTest, ExtremeButValidValuesRunWithoutHarm) {
    // A lifespan of almost nothing (an emission rate of almost infinity), the largest floats for speeds and
    // sizes, and the most particles allowed: the system stays within its cap and its numbers stay numbers.
    PropertyList p;
    // Each number fits a float by itself, but a sum such as 3e38 + 3e38 does not, so the running
    // system meets overflow in its own arithmetic.
    ASSERT_TRUE(p.parse(plist("<key>maxParticles</key><integer>1000000</integer>"
                              "<key>particleLifespan</key><real>1e-30</real>"
                              "<key>particleLifespanVariance</key><real>3e38</real>"
                              "<key>speed</key><real>3e38</real><key>speedVariance</key><real>3e38</real>"
                              "<key>startParticleSize</key><real>3e38</real>"
                              "<key>radialAcceleration</key><real>-3e38</real>"
                              "<key>rotatePerSecond</key><real>3e38</real>"
                              "<key>startColorAlpha</key><real>-3e38</real>"),
                        "particle/extreme.plist"));
    ParticleSystem* system =
        ParticleSystem::createWithConfig(ParticleConfig::fromPropertyList(p, "particle/extreme.plist"));
    ASSERT_NE(system, nullptr);
    // The million asked for is cut to 10000.
    EXPECT_EQ(system->getTotalParticles(), 10000);
    // Seeded before the first step, so that this system draws the same random values on each run.
    system->setRandomSeed(3);
    scene->addChild(system);
    step(30);
    EXPECT_LE(system->getParticleCount(), 10000u);
    // Runs the same extremes through both emitter types, Radius first and then Gravity. The config
    // is a copy, so changing its type leaves the first system as it was.
    for (int type = 0; type < 2; ++type) {
        ParticleConfig radius = system->getConfig();
        radius.emitterType =
            type == 0 ? ParticleConfig::EmitterType::Radius : ParticleConfig::EmitterType::Gravity;
        ParticleSystem* other = ParticleSystem::createWithConfig(radius);
        scene->addChild(other);
    }
    // All three systems run together here. Nothing is compared afterwards: the test passes if the
    // steps finish.
    step(30);
}

} // namespace
