// The rules page of a machine, opened by its information button: the happy slot ("layer/HintHappySlot.csb"),
// the three-cats game ("layer/HintCat.csb") or the line slot ("layer/HintLine.csb"). Each page is the art
// of its layout; the pop-up fills in the happy slot's ten three-of-a-kind numbers (111 ... 999 and 000, in
// every language) and, in Chinese, the rule texts of the cats and the line slot (the English texts are the
// layouts' own).
//
// The page's "container" springs open in about 0.4 s; a tap during the opening does nothing, the first tap
// after it shrinks the page away (0.3 s) and the pop-up removes itself. The lucky wheel has no page: asked
// for one (or for any other kind), the pop-up opens empty and closes on a tap like the others.
#pragma once

#include "GameData.h"
#include "PopLayer.h"

#include <string>

class HintLayer : public PopLayer {
public:
    static constexpr const char* HAPPY_SLOT_LAYOUT = "layer/HintHappySlot.csb";
    static constexpr const char* CAT_LAYOUT = "layer/HintCat.csb";
    static constexpr const char* LINE_LAYOUT = "layer/HintLine.csb";
    static constexpr const char* NUMBER_FONT = "fonts/bmfont_3.fnt";
    static constexpr const char* TEXT_FONT = "Arail";
    static constexpr int HAPPY_SLOT_ENTRIES = 10;
    static constexpr float OPEN_DURATION = 0.4f;  // the elastic opening
    static constexpr float CLOSE_DURATION = 0.3f; // the shrink

    static HintLayer* create(KIND_GAME game);

    using PopLayer::init;
    virtual bool init(KIND_GAME game);
    const char* getTypeName() const override { return "HintLayer"; }

    // One page each; initLuckySpin builds nothing.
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

    KIND_GAME game = GAME_HAPPYSLOT;
    bool canClose = false;
    ke::Node* container = nullptr; // the page's part that scales

private:
    // Loads a page's layout, adds it and finds its "container"; false (logged) when either is missing.
    bool loadPage(const char* layoutFile);
};
