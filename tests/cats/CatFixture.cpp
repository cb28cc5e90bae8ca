/*
 * Sets up the three-cats card for a test, feeds it chosen draws and reads back what it did. The
 * recorder is plugged in by beforeRecord, and openCard then stores the wallet and puts the card in
 * the scene. The card builders only return lists; deal queues them, which must happen before the
 * start that uses them.
 */
#include "CatFixture.h"

#include "CatCoverNode.h"
#include "Kobal_Sqlite.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "ui/Button.h"

namespace kt {

void CatScreenTest::beforeRecord() {
    RandomCreator::setThreadDrawSource(&DrawRecorder::draw, &draws);
}

void CatScreenTest::TearDown() {
    ke::Director::getInstance()->reset();
    cats = nullptr;
    // The source holds a pointer to this fixture's draws member, so it is unplugged before the
    // fixture dies.
    RandomCreator::setThreadDrawSource(nullptr, nullptr);
    GameScreenTest::TearDown();
}

void CatScreenTest::openCard(LOCALIZATION_KIND language, int money) {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    record->money = money;
    ASSERT_TRUE(record->saveUserData());
    LocalizationReader::getInstance()->language = language;
    cats = CatLayer::create();
    ASSERT_NE(cats, nullptr) << log.dump();
    scene->addChild(cats);
    step();
    advance(0.7); // the panel's pop-in
}

std::vector<int> CatScreenTest::winningCard(int r, int k, int d, int e) {
    return {1, r, k, d, e, 0, 1, 2, 3, 4, 5};
}

std::vector<int> CatScreenTest::jackpotCard(int d, int e) {
    return {0, d, e, 0, 1, 2, 3, 4, 5};
}

std::vector<int> CatScreenTest::losingCard(int a, int b, int c, int figure) {
    // The three indices count down the columns and skip what is already taken. With 0, 0, 6 the
    // first takes (0,0), the second the next cell (0,1), and the third entry 6 of the seven left,
    // which is (2,2).
    return {1, 50, figure, a, b, c, 0, 1, 2, 3, 4, 5};
}

void CatScreenTest::deal(const std::vector<int>& list) {
    draws.answers.insert(draws.answers.end(), list.begin(), list.end());
}

int CatScreenTest::storedMoney() const {
    return static_cast<int>(storedColumn("money"));
}

void CatScreenTest::pressStart() {
    tapNode(cats->buttonStart);
}

void CatScreenTest::tapCell(int column, int row) {
    ASSERT_NE(cell(column, row), nullptr);
    tapNode(cell(column, row)->headSprite);
}

ke::Node* CatScreenTest::layoutNode(const std::string& path) const {
    ke::Node* root = nullptr;
    for (ke::Node* child : cats->getChildren()) {
        if (child->getName() == "cat_root") {
            root = child;
        }
    }
    return findPath(root, path);
}

int CatScreenTest::uncovered() const {
    int n = 0;
    for (auto& column : cats->coverNodes) {
        for (CatCoverNode* c : column) {
            n += c && c->isErased ? 1 : 0;
        }
    }
    return n;
}

std::vector<ke::Node*> CatScreenTest::childrenOfType(const char* typeName) const {
    return GameScreenTest::childrenOfType(cats, typeName);
}

} // namespace kt
