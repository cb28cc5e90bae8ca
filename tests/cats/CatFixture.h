// The three-cats card on the headless engine as a player finds it: the built content, a real player
// database in a temp dir, a recording host and audio player, and the card screen alone in the running
// scene. Draws come from a DrawRecorder, so a test deals exactly the card it wants.
#pragma once

#include "CatDraws.h"
#include "CatLayer.h"
#include "GameScreenTest.h"

#include <string>
#include <vector>

class CatCoverNode;

namespace kt {

class CatScreenTest : public GameScreenTest {
protected:
    void beforeRecord() override;
    void TearDown() override;

    // Stores the wallet, then opens the card in a language and lets its panel pop in.
    void openCard(LOCALIZATION_KIND language = LOCALIZATION_EN, int money = 50000);

    // The draws of one card, in the order the deal asks for them.
    static std::vector<int> winningCard(int r, int k, int d, int e);
    static std::vector<int> jackpotCard(int d, int e);
    // Lucky cats at A, B, C (indices into what is left, as the deal draws them) and a prize figure.
    static std::vector<int> losingCard(int a, int b, int c, int figure);
    // Next draws.
    void deal(const std::vector<int>& draws);

    // The wallet as stored in the database file (a fresh read, not the record's field).
    int storedMoney() const;

    CatCoverNode* cell(int column, int row) const { return cats->coverNodes[column][row]; }
    void tapCell(int column, int row);
    void pressStart();
    // A node of the layout by a path of names from its root ("panel/head_4").
    ke::Node* layoutNode(const std::string& path) const;
    int uncovered() const;
    int effects(const char* file) const { return audio->count("playEffect", file); }
    std::vector<ke::Node*> childrenOfType(const char* typeName) const;

    CatLayer* cats = nullptr;
    DrawRecorder draws;
};

} // namespace kt
