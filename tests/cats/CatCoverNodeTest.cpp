// One scratch cell: its cover over the head, the break-up when uncovered, a whole cover again after a
// reset (now inside the head), the touch test on the head's box, and the lucky cat's celebration.
#include "CatCoverNode.h"
#include "CatRules.h"
#include "EngineTest.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "input/Touch.h"
#include "io/FileUtils.h"
#include "particles/ParticleSystem.h"
#include "render/Sprite.h"
#include "render/TextureCache.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ke;

class CatCoverNodeTest : public kt::EngineTest {
protected:
    // The resource search path is set after the base set-up and before the head is created, so its
    // picture can be found. AudioPlayer takes ownership of the backend. The audio member is only a
    // borrowed pointer, valid until TearDown sets the backend to null.
    void SetUp() override {
        kt::EngineTest::SetUp();
        FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        auto backend = std::make_unique<RecordingAudioBackend>();
        audio = backend.get();
        AudioPlayer::setBackend(std::move(backend));
        // A panel off the origin, with one head in it, as the card's layout has them.
        panel = Node::create();
        panel->setPosition(320.f, 500.f);
        scene->addChild(panel);
        head = Sprite::create(cat_plain_heads[0]);
        head->setPosition(-160.f, 135.f);
        panel->addChild(head);
    }
    // A test that builds its cell with make() holds one reference from new, given back here before
    // the engine goes down. The pointer stays null in a test that never calls make().
    void TearDown() override {
        if (cell) {
            cell->release();
        }
        kt::EngineTest::TearDown();
        TextureCache::getInstance()->removeAllTextures();
        AudioPlayer::setBackend(nullptr);
    }
    // Each test calls this itself instead of SetUp doing it, so a test can first change what the
    // cell will find, such as the search path.
    void make() { cell = new CatCoverNode(4, false, head, panel); }
    bool touches(const Vec2& world) {
        Touch touch(1, world);
        return cell->isTouchCover(&touch);
    }
    Vec2 headCentre() const { return head->convertToWorldSpace(Vec2(77.f, 76.f)); }
    std::vector<ParticleSystem*> sparks() const {
        std::vector<ParticleSystem*> out;
        for (Node* child : head->getChildren()) {
            if (auto* p = dynamic_cast<ParticleSystem*>(child)) {
                out.push_back(p);
            }
        }
        return out;
    }

    RecordingAudioBackend* audio = nullptr;
    Node* panel = nullptr;
    Sprite* head = nullptr;
    CatCoverNode* cell = nullptr;
};

TEST_F(CatCoverNodeTest, ANewCellCoversItsHeadFromThePanel) {
    make();
    EXPECT_EQ(cell->index, 4);
    EXPECT_EQ(cell->giftType, CAT_GIFT_PLAIN);
    EXPECT_FALSE(cell->isErased);
    ASSERT_NE(cell->coverNode, nullptr);
    EXPECT_EQ(cell->coverNode->getParent(), panel);
    EXPECT_EQ(cell->coverNode->getPosition(), head->getPosition());
    for (int i = 0; i < CatCoverNode::PART_COUNT; ++i) {
        Node* part = cell->coverNode->getChildByName("parts" + std::to_string(i));
        ASSERT_NE(part, nullptr) << i;
        EXPECT_EQ(part->getOpacity(), 255);
    }
    // The four pieces tile the head's box.
    step();
    // The cover's origin lies on the head's centre, so a head 154 wide reaches from -77 to 77 in
    // the cover's space. Piece 0 must touch the left edge and piece 3 the right one.
    EXPECT_NEAR(cell->coverNode->getChildByName("parts0")->getBoundingBox().getMinX(), -77.f, 0.6f);
    EXPECT_NEAR(cell->coverNode->getChildByName("parts3")->getBoundingBox().getMaxX(), 77.f, 0.6f);
}

TEST_F(CatCoverNodeTest, TouchesCountInsideTheHeadsBoxCoveredOrNot) {
    make();
    // The box is in the space of the head's parent, so the points built from it go through the
    // panel's conversion to reach the world. The box centre (-160, 135) becomes (160, 635) with
    // the panel at (320, 500).
    const Rect box = head->getBoundingBox(); // in the panel's space
    struct Case {
        const char* what;
        Vec2 inPanel;
        bool inside;
    };
    const Case cases[] = {
        {"the centre", Vec2(box.getMidX(), box.getMidY()), true},
        {"just inside the lower left corner", Vec2(box.getMinX() + 1.f, box.getMinY() + 1.f), true},
        {"just inside the upper right corner", Vec2(box.getMaxX() - 1.f, box.getMaxY() - 1.f), true},
        {"just left of it", Vec2(box.getMinX() - 1.f, box.getMidY()), false},
        {"just above it", Vec2(box.getMidX(), box.getMaxY() + 1.f), false},
        {"the next cell's centre", Vec2(box.getMidX() + 160.f, box.getMidY()), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(touches(panel->convertToWorldSpace(c.inPanel)), c.inside) << c.what;
    }
    cell->eraseCover();
    EXPECT_TRUE(touches(headCentre())) << "an uncovered head still answers; the card skips it itself";
}

TEST_F(CatCoverNodeTest, UncoveringBreaksTheCoverUpWithItsSound) {
    make();
    Node* cover = cell->coverNode;
    // The starting places are copied before the break-up, since the pieces themselves move and
    // cannot be asked for them afterwards.
    std::vector<Vec2> start;
    for (int i = 0; i < 4; ++i) {
        start.push_back(cover->getChildByName("parts" + std::to_string(i))->getPosition());
    }
    cell->eraseCover();
    EXPECT_TRUE(cell->isErased);
    EXPECT_EQ(audio->count("playEffect", "sound/3cats_scratch.mp3"), 1);
    advance(0.6);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Node* part = cover->getChildByName("parts" + std::to_string(i));
        const Vec2 moved = part->getPosition() - start[static_cast<size_t>(i)];
        EXPECT_GT(moved.length(), 60.f) << "each piece flies off";
        EXPECT_EQ(part->getOpacity(), 0) << "and fades out";
        // The product of the old and new x is positive only if both have the same sign. A piece
        // that starts left of the centre must therefore end left of it, and one on the right must
        // stay on the right.
        EXPECT_GT(part->getPosition().x * start[static_cast<size_t>(i)].x, 0.f) << "to its own side";
    }
}

TEST_F(CatCoverNodeTest, AResetHangsAWholeCoverInsideTheHead) {
    make();
    Node* broken = cell->coverNode;
    // The extra reference keeps the old cover alive once the reset detaches it. Without it the
    // parent check below could read a freed node.
    broken->retain();
    // A lucky cat is set by hand so that finding a plain one after the reset proves the reset
    // changed it.
    cell->giftType = CAT_GIFT_LUCKY;
    cell->eraseCover();
    advance(0.6);
    cell->resetCover();
    EXPECT_EQ(log.count("reset cover"), 1);
    EXPECT_EQ(broken->getParent(), nullptr) << "the broken cover is gone";
    broken->release();
    ASSERT_NE(cell->coverNode, nullptr);
    EXPECT_EQ(cell->coverNode->getParent(), head);
    EXPECT_EQ(cell->coverNode->getPosition(), Vec2(77.f, 76.f)) << "at the head's centre";
    // The two covers hang under different parents, so they are compared in world space. Both sides
    // come to (160, 635): the panel's (320, 500) plus the head's (-160, 135).
    EXPECT_EQ(cell->coverNode->convertToWorldSpace(Vec2::ZERO),
              panel->convertToWorldSpace(head->getPosition()))
        << "exactly where the first cover hung";
    EXPECT_FALSE(cell->isErased);
    EXPECT_EQ(cell->giftType, CAT_GIFT_PLAIN);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cell->coverNode->getChildByName("parts" + std::to_string(i))->getOpacity(), 255);
    }
    // And it breaks up again on the next card.
    cell->eraseCover();
    advance(0.6);
    EXPECT_EQ(cell->coverNode->getChildByName("parts1")->getOpacity(), 0);
}

TEST_F(CatCoverNodeTest, TheLuckyCatsSparkCirclesTheHeadTwiceWhileItPulses) {
    make();
    cell->showCatParticleEffect();
    ASSERT_EQ(sparks().size(), 1u);
    ParticleSystem* spark = sparks()[0];
    EXPECT_EQ(spark->getPosition(), Vec2(1.96f, 118.57f));
    advance(0.1);
    EXPECT_NEAR(spark->getPosition().x, 26.46f, 0.5f);
    EXPECT_NEAR(spark->getPosition().y, 148.95f, 0.5f);
    advance(0.6); // halfway round, at the bottom right
    // A lap takes 1.2 s, so 0.6 s later the spark is on the opposite side. The midpoint of (26.46,
    // 148.95) and (124.46, 1) is about (75.5, 75), close to the head's centre.
    EXPECT_NEAR(spark->getPosition().x, 124.46f, 0.5f);
    EXPECT_NEAR(spark->getPosition().y, 1.f, 0.5f);
    double elapsed = 0.7;
    bool shrank = false;
    // The scale is sampled frame by frame until it dips, for at most 60 frames, so the test does
    // not depend on the exact moment of a pulse. The time used is added up in elapsed.
    for (int frame = 0; frame < 60 && !shrank; ++frame) {
        step();
        elapsed += 1.0 / 60.0;
        shrank = head->getScale() < 0.95f;
    }
    EXPECT_TRUE(shrank) << "the head pulses";
    // Running only the remainder brings the clock to 2.35 s however early the loop stopped. That
    // is just short of the spark's end at 2.4 s, and the next 0.1 s passes it. The pulses ended at
    // 3 x 0.66 = 1.98 s.
    advance(2.35 - elapsed);
    EXPECT_EQ(sparks().size(), 1u) << "two laps of 1.2 s";
    advance(0.1);
    EXPECT_TRUE(sparks().empty()) << "the spark is gone after 2.4 s";
    EXPECT_FLOAT_EQ(head->getScale(), 1.f) << "three pulses of 0.66 s have ended";
}

TEST_F(CatCoverNodeTest, WithoutItsCoverFileTheCellStillPlays) {
    // The temp dir has no cover layout. The path changes after SetUp has loaded the head and
    // before the cell is made, so only the cover is missing and the head's box still answers
    // touches.
    FileUtils::getInstance()->setSearchPaths({dir->path()});
    make();
    EXPECT_EQ(cell->coverNode, nullptr);
    EXPECT_GT(log.count("anim/anim_cover.csb"), 0) << log.dump();
    EXPECT_TRUE(touches(headCentre()));
    cell->eraseCover();
    EXPECT_TRUE(cell->isErased);
    cell->resetCover();
    EXPECT_FALSE(cell->isErased);
    cell->showCatParticleEffect();
    advance(3.0);
}

TEST_F(CatCoverNodeTest, WithoutAHeadOrAPanelTheCellHasNoCover) {
    // The first pass gives a panel but no head, the second a head but no panel. The first cover
    // needs both, while a reset needs only the head, so coverNode stays null in the first pass and
    // is set in the second.
    for (bool withHead : {false, true}) {
        SCOPED_TRACE(withHead ? "no panel" : "no head");
        auto* bare = new CatCoverNode(0, false, withHead ? head : nullptr, withHead ? nullptr : panel);
        EXPECT_EQ(bare->coverNode, nullptr);
        step(); // a cover made and hung nowhere would be gone after this frame
        bare->eraseCover();
        bare->resetCover();
        EXPECT_EQ(bare->coverNode == nullptr, !withHead) << "a reset hangs a cover inside a head it has";
        bare->showCatParticleEffect();
        advance(3.0);
        bare->release();
    }
    EXPECT_TRUE(panel->getChildren().size() == 1u) << "nothing was hung in the panel";
}

} // namespace
