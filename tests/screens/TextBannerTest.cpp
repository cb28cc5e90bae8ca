// The news banner on the virtual clock: its window and lamp, the runs of each message by language, the
// invented names, the show cycle (fade in, one message after another, fade out) and the scroll times.
#include "TextBanner.h"
#include "EngineTest.h"
#include "LocalizationReader.h"
#include "RandomCreator.h"
#include "RecordingHost.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "render/ClippingNode.h"
#include "render/DrawNode.h"
#include "render/Sprite.h"
#include "text/Label.h"

#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace ke;

// One label reduced to its text and colour, so expected messages can be written as plain tables
// and compared run by run.
struct TextRun {
    std::string text;
    Color3B color;
};

// Each test starts with a banner on a hidden background in the scene, queues messages through the
// insert methods and steps virtual frames of 1/60 s. Progress is read from the queue bannerEvents,
// the flags isBgShowing, isBgShown and isUpdating, and the position and parent of each message's
// node. A node without a parent means that its message has finished scrolling.
class TextBannerTest : public kt::EngineTest {
protected:
    void SetUp() override {
        kt::EngineTest::SetUp();
        // The search path must be set before the first Sprite::create, which loads its picture
        // through it.
        FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        host = RecordingHost::install();
        // Scripted draws and the language are shared by the whole process, so both are reset here
        // and again in TearDown. A test that stops halfway then leaves nothing behind for the next
        // one.
        RandomCreator::clearScriptedResults();
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
        bg = Sprite::create("image/option/banner_message_bg.png");
        bg->setPosition(320.f, 1000.f);
        scene->addChild(bg);
        banner = TextBanner::create(bg);
        ASSERT_NE(banner, nullptr);
        step();
    }
    void TearDown() override {
        RandomCreator::clearScriptedResults();
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
        kt::EngineTest::TearDown();
        // The host is detached after the base teardown, so whatever is destroyed there can still
        // reach it.
        Host::setEnvironment(nullptr);
    }

    // The runs of a queued message, in drawing order, each with the pen position it was laid at.
    static std::vector<TextRun> runsOf(const event_text_spin& event) {
        std::vector<TextRun> runs;
        for (Node* child : event.node->getChildren()) {
            // Children that are not labels are skipped, so the result holds the visible text only.
            auto* label = dynamic_cast<Label*>(child);
            if (label) {
                runs.push_back({label->getString(), label->getColor()});
            }
        }
        return runs;
    }
    static std::vector<std::string> textsOf(const event_text_spin& event) {
        std::vector<std::string> texts;
        for (const TextRun& run : runsOf(event)) {
            texts.push_back(run.text);
        }
        return texts;
    }

    // Steps until `done` holds, at most `limit` frames; the number of frames stepped, -1 if never.
    template <class F> int stepUntil(F done, int limit) {
        // A frame is stepped before the condition is tested, so the smallest result is 1 even if
        // the condition held at the start. Callers can therefore treat any value above 0 as
        // success.
        for (int i = 1; i <= limit; ++i) {
            step();
            if (done()) {
                return i;
            }
        }
        return -1;
    }

    RecordingHost* host = nullptr;
    Sprite* bg = nullptr;
    TextBanner* banner = nullptr;
};

// White is used for the fixed wording. Names are yellow and the amount and machine red in
// announcements, while both numbers of a free-spin report are yellow.
const Color3B kWhite(255, 255, 255);
const Color3B kYellow(255, 255, 0);
const Color3B kRed(255, 0, 0);

TEST_F(TextBannerTest, SitsOnItsBackgroundWithACentredWindowAndADarkLamp) {
    EXPECT_EQ(banner->getParent(), bg);
    EXPECT_EQ(bg->getOpacity(), 0);
    const Size size = bg->getContentSize();
    // The numbers below depend on this size, so the test stops here if the art changes. The 504 x
    // 47 window is centred at ((577 - 504) / 2, (96 - 47) / 2) = (36.5, 24.5), and the lamp at
    // (288.5, 48).
    ASSERT_EQ(size.width, 577.f) << "the banner art is made for a 577 x 96 background";
    EXPECT_FLOAT_EQ(banner->textRectOrigin.x, (size.width - 504.f) / 2.f);
    EXPECT_FLOAT_EQ(banner->textRectOrigin.y, (size.height - 47.f) / 2.f);
    EXPECT_FLOAT_EQ(banner->textRectEnd.x - banner->textRectOrigin.x, 504.f);
    EXPECT_FLOAT_EQ(banner->textRectEnd.y - banner->textRectOrigin.y, 47.f);
    ASSERT_NE(banner->clipNode, nullptr);
    EXPECT_EQ(banner->clipNode->getParent(), banner);
    auto* stencil = dynamic_cast<DrawNode*>(banner->clipNode->getStencil());
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->getParent(), nullptr) << "the stencil is no child";
    // The stencil is probed one unit inside two opposite corners and one unit outside the upper
    // right one, which shows that it covers the window without spilling over there.
    EXPECT_TRUE(stencil->containsPoint(banner->textRectOrigin + Vec2(1.f, 1.f)));
    EXPECT_TRUE(stencil->containsPoint(banner->textRectEnd - Vec2(1.f, 1.f)));
    EXPECT_FALSE(stencil->containsPoint(banner->textRectEnd + Vec2(1.f, 1.f)));
    ASSERT_NE(banner->lightSprite, nullptr);
    EXPECT_EQ(banner->lightSprite->getParent(), bg);
    EXPECT_EQ(banner->lightSprite->getImagePath(), "image/option/info_light.png");
    EXPECT_EQ(banner->lightSprite->getPosition(), Vec2(288.5f, 48.f));
    EXPECT_FALSE(banner->lightSprite->isVisible());
    EXPECT_EQ(TextBanner::create(nullptr), nullptr);
}

TEST_F(TextBannerTest, MessagesAreLaidOutRunByRunInTheirLanguage) {
    struct Case {
        const char* what;
        LOCALIZATION_KIND language;
        bool spin;
        std::vector<TextRun> runs;
    };
    // The values in a message differ from each other (700 and 777, 5000 and 15), so a swapped pair
    // shows up. The order matters because Chinese names the machine before the amount and the spin
    // count before the coins, the reverse of English.
    const std::vector<Case> cases = {
        {"English announcement",
         LOCALIZATION_EN,
         false,
         {{"Ann", kYellow},
          {" win ", kWhite},
          {"700", kRed},
          {" in ", kWhite},
          {"777", kRed},
          {", congratulations to ", kWhite},
          {"Ann", kYellow},
          {" !", kWhite}}},
        {"Chinese announcement",
         LOCALIZATION_CH,
         false,
         {{"Ann", kYellow},
          {" 在 ", kWhite},
          {"777", kRed},
          {" 中获得了 ", kWhite},
          {"700", kRed},
          {" 金币, 恭喜 ", kWhite},
          {"Ann", kYellow},
          {" !", kWhite}}},
        {"English free-spin report",
         LOCALIZATION_EN,
         true,
         {{"Congratulations!You win ", kWhite},
          {"5000", kYellow},
          {" coins in ", kWhite},
          {"15", kYellow},
          {" free spins!", kWhite}}},
        {"Chinese free-spin report",
         LOCALIZATION_CH,
         true,
         {{"恭喜！您在 ", kWhite},
          {"15", kYellow},
          {" 局免费旋转中共获得 ", kWhite},
          {"5000", kYellow},
          {" 金币!", kWhite}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LocalizationReader::getInstance()->language = c.language;
        // The queue is emptied for each case so that it holds just one message. No frame is
        // stepped inside the loop, so the positions checked below are those from the layout,
        // before any scrolling.
        banner->bannerEvents.clear();
        if (c.spin) {
            banner->insertSpinEvent(5000, 15);
        } else {
            banner->insertMessageEvent("Ann", 700, "777");
        }
        ASSERT_EQ(banner->bannerEvents.size(), 1u);
        const event_text_spin& event = *banner->bannerEvents.back();
        EXPECT_EQ(event.kind, c.spin ? EVENT_BANNER_SPIN : EVENT_BANNER_MESSAGE);
        EXPECT_FLOAT_EQ(event.duration, c.spin ? 15.f : 20.f);
        EXPECT_EQ(event.node->getParent(), banner->clipNode);
        std::vector<TextRun> runs = runsOf(event);
        ASSERT_EQ(runs.size(), c.runs.size());
        // Each label starts where the one before ended, the first just right of the window.
        float pen = banner->textRectEnd.x;
        // The pen starts at the window's right edge, 36.5 + 504 = 540.5. If the first label is 60
        // wide, the second must stand at 600.5.
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].text) << "run " << i;
            EXPECT_EQ(runs[i].color, c.runs[i].color) << "run " << i;
            // The run index serves as the child index too, which relies on the labels being the
            // node's first children, without other nodes between them.
            auto* label = dynamic_cast<Label*>(event.node->getChildren()[i]);
            EXPECT_EQ(label->getSystemFontName(), "Arail");
            EXPECT_FLOAT_EQ(label->getSystemFontSize(), 34.f);
            // With the anchor at the lower left corner, a label's position is the pen position
            // itself and needs no correction for its width.
            EXPECT_EQ(label->getAnchorPoint(), Vec2(0.f, 0.f));
            EXPECT_FLOAT_EQ(label->getPositionX(), pen) << "run " << i;
            EXPECT_FLOAT_EQ(label->getPositionY(), banner->textRectOrigin.y);
            EXPECT_GT(label->getContentSize().width, 0.f) << "run " << i;
            pen += label->getContentSize().width;
        }
        // The message width is the sum of its label widths. The scroll distance is built on it, so
        // it must not include the starting offset.
        EXPECT_FLOAT_EQ(event.width, pen - banner->textRectEnd.x);
    }
}

TEST_F(TextBannerTest, AnAnnouncementWithoutANameTakesAListNameOrMadeUpLetters) {
    // This must stop the test on failure, because the set below is filled through a pointer range
    // of exactly 100 entries.
    ASSERT_EQ(TextBanner::INVENTED_NAME_COUNT, 100);
    EXPECT_STREQ(TextBanner::invented_name_list[0], "Derrick");
    EXPECT_STREQ(TextBanner::invented_name_list[21], "Edwiin");
    EXPECT_STREQ(TextBanner::invented_name_list[71], "Hamiltion");
    EXPECT_STREQ(TextBanner::invented_name_list[99], "Kyle");
    std::set<std::string> distinct(TextBanner::invented_name_list, TextBanner::invented_name_list + 100);
    EXPECT_EQ(distinct.size(), 100u);

    struct Case {
        std::vector<int> draws;
        std::string name;
    };
    // The first draw picks the source: 0 takes a list name, and the next draw is its index. Any
    // other value shown here makes up a name: a length, then two draws per letter, case (0 upper,
    // 1 lower) and character. So {3, 1, 1, 'q'} means not the list, one letter, lower case, q.
    const Case cases[] = {
        {{0, 42}, TextBanner::invented_name_list[42]},
        {{0, 99}, "Kyle"},
        // not the list (1 of 4): 3 letters, upper H, lower i, upper Z
        {{1, 3, 0, 'H', 1, 'i', 0, 'Z'}, "HiZ"},
        {{3, 1, 1, 'q'}, "q"},
        {{2, 10, 0, 'A', 0, 'B', 0, 'C', 0, 'D', 0, 'E', 1, 'f', 1, 'g', 1, 'h', 1, 'i', 1, 'j'},
         "ABCDEfghij"},
    };
    for (const Case& c : cases) {
        banner->bannerEvents.clear();
        // The draws are queued before the insert because the name is chosen inside
        // insertMessageEvent when it is given null.
        RandomCreator::pushScriptedResults(c.draws);
        banner->insertMessageEvent(nullptr, 888000, "3Cats");
        // Nothing left over shows that the name was drawn once and reused for both runs, with no
        // further draws taken.
        EXPECT_EQ(RandomCreator::scriptedResultsLeft(), 0u) << c.name;
        ASSERT_EQ(banner->bannerEvents.size(), 1u);
        std::vector<std::string> texts = textsOf(*banner->bannerEvents.front());
        ASSERT_EQ(texts.size(), 8u);
        EXPECT_EQ(texts[0], c.name);
        EXPECT_EQ(texts[6], c.name) << "both name runs show the same name";
    }

    // Unscripted, over many draws: a list name or 1 to 10 letters of A-Z / a-z.
    std::set<std::string> names(TextBanner::invented_name_list, TextBanner::invented_name_list + 100);
    // With three in four names made up, about 300 of the 400 are expected. The limits of 200 and
    // 380 are wide enough for real random draws. A made-up name that happens to equal a list name
    // is counted as a list name.
    int madeUp = 0;
    for (int i = 0; i < 400; ++i) {
        std::string name = TextBanner::inventPlayerName();
        if (names.count(name)) {
            continue;
        }
        ++madeUp;
        EXPECT_GE(name.size(), 1u);
        EXPECT_LE(name.size(), 10u);
        for (char ch : name) {
            EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(ch))) << name;
        }
    }
    EXPECT_GT(madeUp, 200) << "three in four names are made up";
    EXPECT_LT(madeUp, 380);
}

TEST_F(TextBannerTest, WithoutNetworkAnnouncementsAreDroppedButSpinReportsStay) {
    // The recording host answers the network question, so clearing this flag takes the banner
    // offline without touching a real connection.
    host->netOk = false;
    banner->insertMessageEvent("Ann", 700, "777");
    EXPECT_TRUE(banner->bannerEvents.empty());
    EXPECT_TRUE(log.contains("net is useless"));
    // A dropped announcement must not start the fade-in either, or an empty background would
    // appear.
    EXPECT_FALSE(banner->isBgShowing);
    banner->insertSpinEvent(100, 3);
    EXPECT_EQ(banner->bannerEvents.size(), 1u);
    EXPECT_TRUE(banner->isBgShowing);
}

TEST_F(TextBannerTest, TwoAnnouncementsScrollOneAfterTheOtherAndTheBackgroundFadesInAndOut) {
    banner->insertMessageEvent("Ann", 700, "777");
    banner->insertMessageEvent("Bob", 12345, "LuckySpin");
    ASSERT_EQ(banner->bannerEvents.size(), 2u);
    // The references keep the nodes alive after the banner lets go of them, so their parent and
    // last position can still be read.
    RefPtr<Node> first = banner->bannerEvents[0]->node; // kept to look at after they have left
    RefPtr<Node> second = banner->bannerEvents[1]->node;
    const Vec2 start = first->getPosition();
    // To clear the window, a message must travel its own width plus the 504 of the window. A text
    // 300 wide moves 804.
    const float firstDistance = banner->bannerEvents[0]->width + 504.f;

    // Fading in: 1 s, nothing scrolls yet.
    EXPECT_TRUE(banner->isBgShowing);
    EXPECT_FALSE(banner->isBgShown);
    int shown = stepUntil([&] { return banner->isBgShown; }, 120);
    // One second is 60 frames, with one frame of tolerance for where the fade starts and ends.
    EXPECT_NEAR(shown, 60, 1);
    EXPECT_EQ(bg->getOpacity(), 255);
    // The message has not moved although it was queued a full second ago, so its 20 s begin after
    // the fade-in and not at the insert.
    EXPECT_EQ(first->getPosition(), start);
    EXPECT_TRUE(banner->isUpdating);

    // The first scrolls 20 s by its width plus the window's; the second waits at the right edge.
    int moved = stepUntil([&] { return first->getPosition() != start; }, 5);
    ASSERT_GT(moved, 0);
    int firstFrames = stepUntil([&] { return first->getParent() == nullptr; }, 20 * 60 + 10);
    // The wait above already used up the frame of the first movement, so one is added back to get
    // the full 1200.
    EXPECT_EQ(firstFrames + 1, 20 * 60) << "20 s, counting the frame it first moved";
    // Both messages are laid out at the same start, so the second must stay there until the first
    // has gone, or the texts would overlap.
    EXPECT_EQ(second->getPosition(), start);
    EXPECT_EQ(banner->bannerEvents.size(), 1u);
    EXPECT_EQ(bg->getOpacity(), 255) << "the background stays between two messages";
    EXPECT_TRUE(banner->isUpdating);
    EXPECT_NEAR(start.x - first->getPositionX(), firstDistance, 0.01f) << "its last letter has left";

    // The second starts on the next frame and also takes 20 s.
    step();
    EXPECT_LT(second->getPositionX(), start.x);
    int secondFrames = stepUntil([&] { return second->getParent() == nullptr; }, 20 * 60 + 10);
    EXPECT_EQ(secondFrames + 1, 20 * 60);

    // The first frame that finds the queue empty fades the background out over 1 s.
    EXPECT_EQ(log.countExact("openUpdate"), 1);
    int closed = stepUntil([&] { return !banner->isUpdating; }, 5);
    EXPECT_GT(closed, 0);
    EXPECT_FALSE(banner->isBgShowing);
    EXPECT_FALSE(banner->isBgShown);
    // The queue update is unscheduled once the queue has run dry. It takes a new insert to start
    // it again.
    EXPECT_FALSE(banner->isScheduled(&TextBanner::updateQueueLogic));
    int faded = stepUntil([&] { return bg->getOpacity() == 0; }, 120);
    EXPECT_NEAR(faded, 60, 1);
}

TEST_F(TextBannerTest, EveryMessageOfAKindTakesTheSameTimeSoLongerOnesScrollFaster) {
    struct Case {
        const char* what;
        bool spin;
        int win;
        float seconds;
    };
    const Case cases[] = {
        {"short spin report", true, 5, 15.f},
        {"long spin report", true, 123456789, 15.f},
        {"short announcement", false, 1, 20.f},
        {"long announcement", false, 2000000000, 20.f},
    };
    // Index 0 holds the short message of a kind and index 1 the long one, in the order of the
    // cases above.
    float spinSpeeds[2] = {0, 0};
    float messageSpeeds[2] = {0, 0};
    int spinIndex = 0;
    int messageIndex = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.spin) {
            banner->insertSpinEvent(c.win, 10);
        } else {
            banner->insertMessageEvent("Somebody", c.win, "777");
        }
        const event_text_spin& event = *banner->bannerEvents.back();
        // The node and the distance are taken now because the event leaves the queue when its
        // message ends, and both are needed until then.
        RefPtr<Node> node = event.node;
        const float distance = event.width + 504.f;
        const Vec2 start = node->getPosition();
        // The limit of 200 frames leaves room for the fade-in of about 60 frames that comes before
        // any movement.
        ASSERT_GT(stepUntil([&] { return node->getPosition() != start; }, 200), 0);
        // Halfway through, it has covered half the distance.
        advance(c.seconds / 2.f - 1.f / 60.f);
        EXPECT_NEAR(start.x - node->getPositionX(), distance / 2.f, distance / 60.f);
        // With a fixed time the speed grows with the width: a report 96 wide moves (96 + 504) / 15
        // = 40 units a second, and one 396 wide moves 60.
        const float speed = distance / c.seconds;
        (c.spin ? spinSpeeds[spinIndex++] : messageSpeeds[messageIndex++]) = speed;
        int left = stepUntil([&] { return node->getParent() == nullptr; }, static_cast<int>(c.seconds * 60));
        // Half of the time is left, which is 30 frames per second of duration: 450 frames for a
        // report and 600 for an announcement.
        EXPECT_NEAR(left, c.seconds * 30.f, 2.f);
        // Waiting for the background to vanish brings the banner back to rest, so the next case
        // goes through its own fade-in and scroll.
        stepUntil([&] { return bg->getOpacity() == 0; }, 200);
    }
    EXPECT_GT(spinSpeeds[1], spinSpeeds[0]);
    EXPECT_GT(messageSpeeds[1], messageSpeeds[0]);
}

TEST_F(TextBannerTest, TheLampBlinksOnlyWhileAnAnnouncementScrolls) {
    Sprite* lamp = banner->lightSprite;
    banner->insertSpinEvent(5000, 15);
    banner->insertMessageEvent("Ann", 700, "777");
    RefPtr<Node> spin = banner->bannerEvents[0]->node;
    RefPtr<Node> message = banner->bannerEvents[1]->node;

    // The free-spin report: 15 s without the lamp.
    int lit = 0;
    // The limit of 17 s covers the fade-in of 1 s and the report's 15 s. Each frame in which the
    // lamp is visible adds one to lit.
    ASSERT_GT(stepUntil(
                  [&] {
                      if (spin->getParent() == nullptr) {
                          return true; // the announcement may already have lit the lamp
                      }
                      lit += lamp->isVisible();
                      return false;
                  },
                  17 * 60),
              0);
    EXPECT_EQ(lit, 0);

    // The announcement: the lamp blinks (2 blinks in the first 2 s) until the message has left.
    step();
    // The announcement must already be moving, or the blinks counted below would not belong to its
    // scroll.
    ASSERT_LT(message->getPositionX(), banner->textRectEnd.x);
    EXPECT_GT(lamp->getNumberOfRunningActions(), 0u);
    int toggles = 0;
    bool was = lamp->isVisible();
    // Two blinks in 120 frames make four changes of visibility. The last one may fall just outside
    // the counted frames, so three are accepted as well.
    for (int i = 0; i < 120; ++i) {
        step();
        toggles += lamp->isVisible() != was;
        was = lamp->isVisible();
    }
    EXPECT_GE(toggles, 3);
    EXPECT_LE(toggles, 4);
    ASSERT_GT(stepUntil([&] { return message->getParent() == nullptr; }, 20 * 60), 0);
    EXPECT_FALSE(lamp->isVisible()) << "dark as soon as the announcement has left";
    // No action may be left on the lamp. A blink that was merely hidden would light it again,
    // which the extra 2 s below would show.
    EXPECT_EQ(lamp->getNumberOfRunningActions(), 0u);
    step(120);
    EXPECT_FALSE(lamp->isVisible());
}

TEST_F(TextBannerTest, OnlyTheBackgroundFadesTheMessagesAndTheLampKeepTheirOpacity) {
    banner->insertMessageEvent("Ann", 700, "777");
    step(30); // halfway through the fade-in
    EXPECT_GT(bg->getOpacity(), 0);
    EXPECT_LT(bg->getOpacity(), 255);
    // Cascading is off on the background, so its half-faded opacity stays its own. With it on, the
    // label and the lamp would show about half opacity here instead of 255.
    EXPECT_FALSE(bg->isCascadeOpacityEnabled());
    EXPECT_FALSE(bg->isCascadeColorEnabled());
    Node* node = banner->bannerEvents.front()->node;
    auto* label = dynamic_cast<Label*>(node->getChildren().front());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDisplayedOpacity(), 255);
    EXPECT_EQ(banner->lightSprite->getDisplayedOpacity(), 255);
}

TEST_F(TextBannerTest, AMessageDuringTheFadeOutFadesBackInAndOneWhileRunningOnlyQueues) {
    banner->insertSpinEvent(5000, 15);
    // The queue empties when the report has left. The banner notices this on a following frame, so
    // the start of the fade-out is waited for separately.
    ASSERT_GT(stepUntil([&] { return banner->bannerEvents.empty(); }, 17 * 60), 0);
    ASSERT_GT(stepUntil([&] { return !banner->isUpdating; }, 5), 0);
    step(30); // halfway through the fade-out
    // The value is kept to tell the direction of the fade: one frame after the new message the
    // opacity must be higher, whereas a fade-out still running would have lowered it.
    const uint8_t faded = bg->getOpacity();
    EXPECT_GT(faded, 0);
    EXPECT_LT(faded, 255);

    banner->insertSpinEvent(10, 3);
    // The flag is set by the insert itself, before a frame has run.
    EXPECT_TRUE(banner->isBgShowing);
    step();
    EXPECT_GT(bg->getOpacity(), faded) << "the fade-out stopped, a fade-in runs";
    ASSERT_GT(stepUntil([&] { return banner->isBgShown; }, 70), 0);
    EXPECT_EQ(bg->getOpacity(), 255);

    // While running, a new message joins the queue and changes nothing else.
    step(2);
    banner->insertMessageEvent("Ann", 700, "777");
    // The message being scrolled stays in the queue until it has left, so the new one makes two.
    EXPECT_EQ(banner->bannerEvents.size(), 2u);
    EXPECT_TRUE(banner->isBgShown);
    // No running action means that the insert did not fade in a background that is already shown.
    EXPECT_EQ(bg->getNumberOfRunningActions(), 0u);
}

} // namespace
