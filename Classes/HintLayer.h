// The rules page of a machine, opened by its information button: the happy slot ("layer/HintHappySlot.csb"),
// the three-cats game ("layer/HintCat.csb") or the line slot ("layer/HintLine.csb"). Each page is the art
// of its layout; the pop-up fills in the happy slot's ten three-of-a-kind numbers (111 ... 999 and 000, in
// every language), the line slot's pay table (each symbol with the reels' own picture and the multiplier
// the line rules pay, in every language) and, in Chinese, the rule texts of the cats and the line slot (the
// English texts are the layouts' own). A page is built group by group (the line slot's "pays", "wild",
// "scatter", "odds"), so a new block is a group of the layout and one more step of its page.
//
// The lucky wheel's page ("layer/HintLuckySpin.csb") lists the wheel's multipliers, highest first, with
// their chances, from the wheel's rules.
//
// Under every page its odds block ("layer/HintOdds.csb", on the page's "odds" node): the return to player,
// how often a play pays and how often the big-win pop-up opens, from the game's odds table (GameOdds.h);
// the 777 page also says that a losing visit is steered towards winning results and what that does to a
// short and a long visit.
//
// The page's "container" springs open in about 0.4 s; a tap during the opening does nothing, the first tap
// after it shrinks the page away (0.3 s) and the pop-up removes itself. Asked for any other kind, the
// pop-up opens empty and closes on a tap like the others.
#pragma once

#include "GameData.h"
#include "PopLayer.h"

#include <string>
#include <vector>

class HintLayer : public PopLayer {
public:
    static constexpr const char* HAPPY_SLOT_LAYOUT = "layer/HintHappySlot.csb";
    static constexpr const char* CAT_LAYOUT = "layer/HintCat.csb";
    static constexpr const char* LINE_LAYOUT = "layer/HintLine.csb";
    static constexpr const char* LUCKY_SPIN_LAYOUT = "layer/HintLuckySpin.csb";
    static constexpr const char* ODDS_LAYOUT = "layer/HintOdds.csb";
    static constexpr int LUCKY_SPIN_ROWS = 5;
    static constexpr const char* NUMBER_FONT = "fonts/bmfont_3.fnt";
    static constexpr const char* TEXT_FONT = "Arail";
    static constexpr int HAPPY_SLOT_ENTRIES = 10;
    static constexpr float OPEN_DURATION = 0.4f;  // the elastic opening
    static constexpr float CLOSE_DURATION = 0.3f; // the shrink

    static HintLayer* create(KIND_GAME game);

    using PopLayer::init;
    virtual bool init(KIND_GAME game);
    const char* getTypeName() const override { return "HintLayer"; }

    // One page each.
    void initHappySLot();
    void initCat();
    void initLine();
    void initLuckySpin();

    // Swallows every touch; after the opening, a touch closes the page.
    bool onTouchBegan(ke::Touch* touch, ke::Event* event) override;
    void openOver();
    void leaveOver();

    // The text of the happy slot's entry i (1 ... 10): "111" ... "999", and "000" for the tenth.
    static std::string happySlotEntryText(int entry);
    // The odds block's text of a machine in the current language; "" for a kind with no machine.
    static std::string oddsText(KIND_GAME game);
    // A share as the pages print it: "39.4%" (decimals 1), "107%" (decimals 0); a trailing ".0" is dropped.
    static std::string percentText(double share, int decimals = 1);
    // The wheel's multipliers, highest first, with the chance of each (the sectors of one multiplier
    // together).
    struct WheelRow {
        float rate;
        double chance;
    };
    static std::vector<WheelRow> wheelRows();
    // The line slot's printed multiplier of three of a symbol: "×8" for the bell.
    static std::string linePayText(int symbol);

    KIND_GAME game = GAME_HAPPYSLOT;
    bool canClose = false;
    ke::Node* container = nullptr; // the page's part that scales

private:
    // Loads a page's layout, adds it and finds its "container"; false (logged) when either is missing.
    bool loadPage(const char* layoutFile);
    // The odds block on the page's "odds" node (logged when the page has none).
    void addOdds(const char* layoutFile);
    // The line slot page's parts: the pay table (the reels' pictures, the rules' multipliers) in every
    // language, and the Chinese rule texts.
    void fillLinePayTable();
    void replaceLineTexts();
};
