/*
 * Runs the slot screen frame by frame with repeatable draws. While a test runs, drawFor() is the
 * thread's draw source: it notes each range asked for, then answers from the forced queue if
 * drawingResult() finds a spin with emptied reels, and from the generator otherwise. Results must
 * therefore be queued before the spin starts. openLine() has to come before the helpers that read
 * the reels, and the stepping helpers poll the screen's state against the run's own clock.
 */
#include "LineFixture.h"

#include "Kobal_Sqlite.h"
#include "RandomCreator.h"
#include "TextBanner.h"
#include "TitleLayer.h"
#include "text/Label.h"

#include <functional>

namespace kt {

void LineTest::SetUp() {
    FrameTest::SetUp();
    RandomCreator::setThreadDrawSource(&LineTest::drawFor, this);
}

void LineTest::TearDown() {
    // The source holds a pointer to this fixture, so it is removed before anything else is torn
    // down.
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    line = nullptr;
    FrameTest::TearDown();
}

int LineTest::drawFor(void* context, int low, int high) {
    auto* self = static_cast<LineTest*>(context);
    self->drawsAsked.emplace_back(low, high);
    if (!self->forced.empty() && self->drawingResult()) {
        // A forced value is returned as it is, whatever low and high were, so a test must queue
        // values that fit the draw.
        const int value = self->forced.front();
        self->forced.pop_front();
        return value;
    }
    // xorshift64*: fixed, so every run of a test sees the same strips and particles.
    uint64_t& x = self->generator;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    const uint64_t value = x * 0x2545F4914F6CDD1Dull;
    // Both ends are included: for low 0 and high 1 the remainder is taken by 2, giving 0 or 1.
    return low + static_cast<int>((value >> 33) % static_cast<uint64_t>(high - low + 1));
}

bool LineTest::drawingResult() const {
    // Between clearing the reels and building their strips a spin makes only the draws of its result.
    if (!line || !line->isSpinning) {
        return false;
    }
    for (const scroll_struct& reel : line->scrollLines) {
        if (!reel.sprites.empty()) {
            return false;
        }
    }
    return true;
}

void LineTest::openLine(int money, LOCALIZATION_KIND language) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = money;
    record->saveUserData();
    // The language is set before create(), since the layer is built in it.
    LocalizationReader::getInstance()->language = language;
    line = LineLayer::create();
    ASSERT_NE(line, nullptr) << log.dump();
    scene->addChild(line);
    step();
}

void LineTest::force(const int (&cells)[3][3], const std::vector<int>& before) {
    for (int value : before) {
        forced.push_back(value);
    }
    for (const auto& row : cells) {
        for (int cell : row) {
            forced.push_back(cell);
        }
    }
}

void LineTest::forceNothing() {
    // The rows are 0 1 2, 3 4 5 and 7 0 1, and the diagonals 0 4 1 and 7 4 2, so no line holds two
    // equal cells.
    const int nothing[3][3] = {{0, 1, 2}, {3, 4, 5}, {7, 0, 1}};
    force(nothing);
}

ke::Node* LineTest::layoutNode(const std::string& path) const {
    return line ? find(line->root, path) : nullptr;
}

void LineTest::tapButton(const std::string& path) {
    ke::Node* node = layoutNode(path);
    ASSERT_NE(node, nullptr) << path;
    tapNode(node);
}

bool LineTest::reelsRunning() const {
    for (const scroll_struct& reel : line->scrollLines) {
        if (reel.movedDistance < reel.totalDistance) {
            return true;
        }
    }
    return false;
}

bool LineTest::stepUntil(const std::function<bool()>& done, double seconds) {
    const double start = run.time();
    // The condition is asked before the first step, so one that already holds costs no frame.
    while (!done()) {
        if (run.time() - start >= seconds) {
            return false;
        }
        step();
    }
    return true;
}

double LineTest::runUntilIdle(double seconds) {
    const double start = run.time();
    while (line->isSpinning && run.time() - start < seconds) {
        step();
    }
    return run.time() - start;
}

double LineTest::runUntilReelsStop(double seconds) {
    const double start = run.time();
    while (reelsRunning() && run.time() - start < seconds) {
        step();
    }
    return run.time() - start;
}

std::vector<std::string> LineTest::spinBannerTexts() const {
    std::vector<std::string> texts;
    TextBanner* banner = line && line->titleLayer ? line->titleLayer->spinBanner : nullptr;
    if (!banner) {
        return texts;
    }
    for (const auto& event : banner->bannerEvents) {
        std::string text;
        // A std::function, because the lambda has to call itself for the children.
        std::function<void(ke::Node*)> collect = [&](ke::Node* node) {
            if (auto* label = dynamic_cast<ke::Label*>(node)) {
                text += label->getString();
            }
            for (ke::Node* child : node->getChildren()) {
                collect(child);
            }
        };
        collect(event->node);
        texts.push_back(text);
    }
    return texts;
}

} // namespace kt
