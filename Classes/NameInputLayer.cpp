/*
 * Leads a new player through guide texts and a name field, with guideStep as the only record of
 * progress. init builds both groups and shows the first text; from then on nextStep alone
 * advances, called by onTouchEnded for a tap on the arrow and by buttonCallBackOk for an accepted
 * name. The bubble (textBg) and the input group (nodeInput) take turns being visible, and each way
 * forward belongs to one of them. A refused name leaves the step as it is and only runs the
 * warning, guarded by isShowingWrong.
 */
#include "NameInputLayer.h"

#include "Kobal_Sqlite.h"
#include "LanguageHelper.h"
#include "LocalizationReader.h"
#include "PopLayer.h"
#include "SoundManager.h"
#include "StartMenuLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "input/EventDispatcher.h"
#include "input/EventListener.h"
#include "input/Touch.h"
#include "layout/CSBLoader.h"
#include "render/Sprite.h"
#include "scene/Director.h"
#include "text/Label.h"
#include "ui/Button.h"
#include "ui/TextField.h"

namespace {

const char* const kLayout = "layer/NameInputLayer.csb";

constexpr int kTouchEnded = static_cast<int>(ke::ui::Widget::TouchEventType::ENDED);

void logMissing(const char* name, const char* where) {
    ke::logAt(ke::LogLevel::Warning, "game", "%s: no %s in %s", kLayout, name, where);
}

} // namespace

NameInputLayer* NameInputLayer::create() {
    return ke::createRef<NameInputLayer>();
}

NameInputLayer::~NameInputLayer() = default;

// The length is counted in bytes, which equals letters only because everything outside ASCII is
// refused below. "Ann" passes, while "Ann1" fails at the digit and "A b" at the blank. The
// explicit ranges keep the result independent of the locale.
bool NameInputLayer::isNameAccepted(const std::string& text) {
    if (text.empty() || text.size() > static_cast<size_t>(Kobal_Sqlite::kMaxNameLetters)) {
        return false;
    }
    for (unsigned char c : text) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!letter) {
            return false;
        }
    }
    return true;
}

bool NameInputLayer::init() {
    if (!ke::LayerColor::initWithColor(ke::Color4B(0, 0, 0, 200))) {
        return false;
    }
    // Step 0 is the first guide text, which init shows itself through showGuide("guide_0"); the
    // first call of nextStep therefore goes to "guide_1".
    guideStep = 0;
    isShowingWrong = false;

    ke::Node* root = ke::CSBLoader::createNodeFromFile(kLayout);
    if (!root) {
        root = ke::Node::create(); // logged by the loader
    }
    addChild(root);

    // The guide bubble with its nudging arrow and the guide text.
    textBg = root->getChildByName("text_bg");
    if (!textBg) {
        logMissing("node \"text_bg\"", "the root");
        textBg = ke::Node::create();
        root->addChild(textBg);
    }
    spriteNext = textBg->getChildByName<ke::Sprite*>("sprite_next");
    if (spriteNext) {
        // The moves are relative and must add up to zero (-5 + 10 - 5), or the arrow would drift
        // further away with every 0.8 s cycle.
        spriteNext->runAction(ke::RepeatForever::create(ke::Sequence::create(
            ke::MoveBy::create(0.2f, ke::Vec2(-5.f, 0.f)), ke::MoveBy::create(0.4f, ke::Vec2(10.f, 0.f)),
            ke::MoveBy::create(0.2f, ke::Vec2(-5.f, 0.f)))));
    } else if (!PopLayer::hasWayOut(nullptr, kLayout, "sprite \"sprite_next\" in \"text_bg\"")) {
        return false; // the guide could never be moved on
    }
    positionLabel = textBg->getChildByName("position_label");
    if (!positionLabel) {
        logMissing("node \"position_label\"", "\"text_bg\"");
        positionLabel = ke::Node::create();
        textBg->addChild(positionLabel);
    }
    labelGuide = ke::Label::createWithSystemFont("", "Arail", GUIDE_FONT_SIZE, ke::Size::ZERO,
                                                 ke::TextHAlignment::LEFT);
    labelGuide->setName("label_guide");
    // With the top left corner as anchor, texts of different lengths all start at position_label
    // and grow to the right and downward.
    labelGuide->setAnchorPoint(ke::Vec2(0.f, 1.f));
    labelGuide->enableOutline(ke::Color4B::BLACK);
    labelGuide->enableShadow(ke::Color4B::BLACK, ke::Size(2.f, -2.f), 0);
    positionLabel->addChild(labelGuide);
    showGuide("guide_0");

    // The input group, hidden until the third tap on the arrow.
    nodeInput = root->getChildByName("node_input");
    if (!nodeInput) {
        logMissing("node \"node_input\"", "the root");
        nodeInput = ke::Node::create();
        root->addChild(nodeInput);
    }
    nodeInput->setVisible(false);
    textWarningEn = nodeInput->getChildByName("text_warning_en");
    textWarningCh = nodeInput->getChildByName("text_warning_ch");
    ke::Node* titleEn = nodeInput->getChildByName("title_en");
    ke::Node* titleCh = nodeInput->getChildByName("title_ch");
    // These four are only reported when absent; the guide can be finished without them, so init
    // goes on.
    for (auto [node, name] :
         {std::pair{textWarningEn, "node \"text_warning_en\""},
          std::pair{textWarningCh, "node \"text_warning_ch\""}, std::pair{titleEn, "node \"title_en\""},
          std::pair{titleCh, "node \"title_ch\""}}) {
        if (!node) {
            logMissing(name, "\"node_input\"");
        }
    }
    if (auto* ok = nodeInput->getChildByName<ke::ui::Button*>("button_ok")) {
        LanguageHelper::showLanguageChildren(ok); // its caption
        ok->addTouchEventListener([this](ke::Ref* sender, ke::ui::Widget::TouchEventType type) {
            buttonCallBackOk(sender, static_cast<int>(type));
        });
    } else if (!PopLayer::hasWayOut(nullptr, kLayout, "button \"button_ok\" in \"node_input\"")) {
        return false; // no name could ever be confirmed
    }
    inputName = nodeInput->getChildByName<ke::ui::TextField*>("input_name");
    if (inputName) {
        inputName->setTextHorizontalAlignment(ke::TextHAlignment::CENTER);
        inputName->setTextVerticalAlignment(ke::TextVAlignment::TOP);
        // A player's name, not a text: letters past the limit are not taken.
        inputName->setMaxLengthEnabled(true);
        inputName->setMaxLength(Kobal_Sqlite::kMaxNameLetters);
        if (const char* hint =
                LocalizationReader::getInstance()->readerFromLocalizationXML("guide_name_hint")) {
            inputName->setPlaceHolder(hint);
        }
        inputName->addEventListener([this](ke::Ref* sender, ke::ui::TextField::EventType type) {
            textFieldEvent(sender, static_cast<int>(type));
        });
    } else if (!PopLayer::hasWayOut(nullptr, kLayout, "text field \"input_name\" in \"node_input\"")) {
        return false; // no name could ever be typed
    }

    LanguageHelper::showLanguagePair(textWarningCh, textWarningEn);
    LanguageHelper::showLanguagePair(titleCh, titleEn);
    return true;
}

void NameInputLayer::onEnterTransitionDidFinish() {
    ke::LayerColor::onEnterTransitionDidFinish();
    auto* listener = ke::EventListenerTouchOneByOne::create();
    // Swallowing works only for touches that onTouchBegan claims by returning true; the same
    // answer is what makes onTouchEnded arrive, where the arrow's tap is handled.
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](ke::Touch* touch, ke::Event* event) {
        return onTouchBegan(touch, event);
    };
    listener->onTouchMoved = [this](ke::Touch* touch, ke::Event* event) { onTouchMoved(touch, event); };
    listener->onTouchEnded = [this](ke::Touch* touch, ke::Event* event) { onTouchEnded(touch, event); };
    ke::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
}

bool NameInputLayer::onTouchBegan(ke::Touch* /*touch*/, ke::Event* /*event*/) {
    return true; // every touch is ours: nothing beneath can be touched
}

void NameInputLayer::onTouchMoved(ke::Touch* /*touch*/, ke::Event* /*event*/) {}

void NameInputLayer::onTouchEnded(ke::Touch* touch, ke::Event* /*event*/) {
    // The visibility test matters while the name field shows: the hidden bubble's arrow still has
    // its bounding box, and a tap there would otherwise move the guide on to step 4 without a
    // name.
    if (spriteNext && textBg->isVisible()) {
        // The arrow's bounding box is given in the coordinates of its parent, textBg, so the touch
        // is converted into that space. The box follows the nudging movement.
        const ke::Vec2 inBubble = textBg->convertToNodeSpace(touch->getLocation());
        if (spriteNext->getBoundingBox().containsPoint(inBubble)) {
            SoundManager::playEffect(EFFECT_BUTTON, false);
            nextStep();
            // Nothing may use the layer after nextStep here, since the last step removes it from
            // its parent and can destroy it. That is also why the sound is played before the call.
            return;
        }
    }
    ke::log("onTouchEnded");
}

void NameInputLayer::showGuide(const char* key) {
    const char* text = LocalizationReader::getInstance()->readerFromLocalizationXML(key);
    // A missing text becomes an empty one, so the label never receives a null pointer and the
    // arrow still works.
    if (!text) {
        ke::logAt(ke::LogLevel::Warning, "game", "NameInputLayer: no text \"%s\"", key);
        text = "";
    }
    labelGuide->setString(text);
}

// guideStep after the step: 1, 2 the second and third guide texts; 3 the name field (the arrow hides with
// the bubble); 4 the last guide text (reached by an accepted name); 5 the lobby goes on.
void NameInputLayer::nextStep() {
    guideStep += 1;
    switch (guideStep) {
    case 1:
        showGuide("guide_1");
        break;
    case 2:
        showGuide("guide_2");
        break;
    case STEP_INPUT:
        textBg->setVisible(false);
        nodeInput->setVisible(true);
        if (inputName) {
            inputName->attachWithIME(); // the keyboard is ready for the name at once
        }
        break;
    case STEP_LAST:
        showGuide("guide_3");
        break;
    case STEP_DONE: {
        // The parent is asked for before removeFromParent, which cuts the link to it. The lobby is
        // told first, while this layer is still its child.
        if (auto* lobby = dynamic_cast<StartMenuLayer*>(getParent())) {
            lobby->removeNameInputLayer();
        } else {
            ke::logAt(ke::LogLevel::Warning, "game", "NameInputLayer: not over the lobby; nothing to resume");
        }
        removeFromParent();
        break;
    }
    default:
        break;
    }
}

void NameInputLayer::buttonCallBackOk(ke::Ref* /*sender*/, int type) {
    if (type != kTouchEnded) {
        return;
    }
    // Without a text field the name is empty, which isNameAccepted refuses, so the record is never
    // given a blank name.
    const std::string text = inputName ? inputName->getString() : std::string();
    if (!isNameAccepted(text)) {
        SoundManager::playEffect(EFFECT_TAP_FAIL, false);
        inputIsNotCorrect();
        if (inputName) {
            inputName->attachWithIME(); // the press on OK took the keyboard; the player types on
        }
        return;
    }
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    // The name has to be set before the save, which writes the record as it then stands.
    record->setName(text.c_str());
    record->saveUserData(); // a failed save is logged there; the name stays for this run
    if (inputName) {
        inputName->detachWithIME();
    }
    // The bubble comes back and the input group goes before nextStep moves from 3 to 4, whose case
    // changes only the text. With the input group hidden, the OK button cannot be pressed a second
    // time and advance the guide again.
    textBg->setVisible(true);
    nodeInput->setVisible(false);
    nextStep();
    SoundManager::playEffect(EFFECT_BUTTON, false);
}

void NameInputLayer::textFieldEvent(ke::Ref* /*sender*/, int type) {
    switch (type) {
    case static_cast<int>(ke::ui::TextField::EventType::ATTACH_WITH_IME):
        ke::log("ATTACH_WITH_IME");
        break;
    case static_cast<int>(ke::ui::TextField::EventType::DETACH_WITH_IME):
        ke::log("DETACH_WITH_IME");
        break;
    case static_cast<int>(ke::ui::TextField::EventType::INSERT_TEXT):
        ke::log("INSERT_TEXT");
        break;
    case static_cast<int>(ke::ui::TextField::EventType::DELETE_BACKWARD):
        ke::log("DELETE_BACKWARD");
        break;
    default:
        break;
    }
}

void NameInputLayer::inputIsNotCorrect() {
    if (isShowingWrong) {
        return;
    }
    ke::Node* warning = LanguageHelper::isChinese() ? textWarningCh : textWarningEn;
    if (!warning) {
        return; // logged when the layer was built
    }
    // Set only once a warning is known to exist: showWrongOver, run at the end of the animation,
    // is what clears the flag, and without an animation it would stay set and block later
    // warnings.
    isShowingWrong = true;
    warning->setColor(ke::Color3B::RED);
    // One pulse takes 0.4 s, so the two repeats keep the warning red for 0.8 s.
    ke::FiniteTimeAction* pulse =
        ke::Sequence::create(ke::ScaleTo::create(0.2f, 1.2f), ke::ScaleTo::create(0.2f, 1.0f));
    warning->runAction(
        ke::Sequence::create(ke::Repeat::create(pulse, 2),
                             ke::CallFuncN::create([this](ke::Node* node) { showWrongOver(node); })));
}

// Receives the node that was animated rather than asking for the language again, so the colour is
// restored on the same warning that was turned red.
void NameInputLayer::showWrongOver(ke::Node* warning) {
    isShowingWrong = false;
    if (warning) {
        warning->setColor(ke::Color3B::WHITE);
    }
}
