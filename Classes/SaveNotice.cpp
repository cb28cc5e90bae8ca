/*
 * Shows a warning band for as long as the record cannot be saved. A tick every half second
 * compares the record's state with what is shown and, once enough time has passed, calls retry().
 * text() is the single source for both wording and visibility: an empty string hides the band. A
 * retry may also replace the whole running scene, so its callers have to heed the answer.
 */
#include "SaveNotice.h"

#include "Kobal_Sqlite.h"
#include "LocalizationReader.h"
#include "StartMenuLayer.h"
#include "action/Actions.h"
#include "base/Log.h"
#include "render/LayerColor.h"
#include "scene/Director.h"
#include "scene/Scene.h"
#include "text/Label.h"

namespace {

constexpr float kBandWidth = 640.f;
constexpr float kBandHeight = 120.f;
constexpr float kBandY = 820.f; // below the title bar, above the machines' reels
constexpr float kFontSize = 26.f;

const char* reasonKey(Kobal_Sqlite::SaveProblem problem) {
    switch (problem) {
    case Kobal_Sqlite::SaveProblem::Busy:
        return "save_reason_busy";
    case Kobal_Sqlite::SaveProblem::Full:
        return "save_reason_full";
    case Kobal_Sqlite::SaveProblem::ReadOnly:
        return "save_reason_readonly";
    case Kobal_Sqlite::SaveProblem::Damaged:
        return "save_reason_damaged";
    case Kobal_Sqlite::SaveProblem::Missing:
        return "save_reason_missing";
    // These two, and any value without a case, share the general reason below.
    case Kobal_Sqlite::SaveProblem::Failed:
    case Kobal_Sqlite::SaveProblem::None:
        break;
    }
    return "save_reason_failed";
}

std::string localized(const char* key) {
    const char* text = LocalizationReader::getInstance()->readerFromLocalizationXML(key);
    if (!text) {
        ke::logAt(ke::LogLevel::Warning, "game", "localization.xml has no text \"%s\"", key);
        // The key itself stands in for the missing text, so the band still has something to show.
        return key;
    }
    return text;
}

} // namespace

SaveNotice* SaveNotice::create() {
    return ke::createRef<SaveNotice>();
}

bool SaveNotice::init() {
    if (!ke::Node::init()) {
        return false;
    }
    band = ke::LayerColor::create(ke::Color4B(90, 0, 0, 220), kBandWidth, kBandHeight);
    band->setPosition(0.f, kBandY);
    addChild(band);
    label = ke::Label::createWithSystemFont("", "Arail", kFontSize, ke::Size(kBandWidth - 40.f, kBandHeight),
                                            ke::TextHAlignment::CENTER, ke::TextVAlignment::CENTER);
    label->setPosition(kBandWidth / 2.f, kBandHeight / 2.f);
    label->setTextColor(ke::Color4B(255, 255, 255, 255));
    band->addChild(label);
    // Both band and label have to exist by now, as refresh() reads the label's text.
    refresh();
    return true;
}

void SaveNotice::onEnter() {
    ke::Node::onEnter();
    // The record's state may have changed between init() and entering, so the band is brought up
    // to date without waiting for the first tick.
    refresh();
    schedule(&SaveNotice::tick, 0.5f);
}

std::string SaveNotice::text() {
    const Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    if (record->canSave()) {
        return "";
    }
    return localized("save_failed") + localized(reasonKey(record->saveProblem())) + "\n" +
           localized("save_waiting");
}

void SaveNotice::refresh() {
    const std::string shown = text();
    setVisible(!shown.empty());
    // This runs at least once a tick, so the label is only set when the wording differs.
    if (!shown.empty() && label->getString() != shown) {
        label->setString(shown);
    }
}

void SaveNotice::pulse() {
    refresh();
    // A pulse still running is stopped and its scale reset, so that quick repeated refusals do not
    // leave two sequences driving the same scale.
    band->stopAllActions();
    band->setScale(1.f);
    band->runAction(ke::Sequence::create(ke::ScaleTo::create(0.15f, 1.05f), ke::ScaleTo::create(0.15f, 1.f)));
}

bool SaveNotice::retry() {
    Kobal_Sqlite* record = Kobal_Sqlite::getInstance();
    const bool works = record->retrySave();
    // Checked before the result is used: even if the save worked, a late read answers false. That
    // also holds when no lobby could be created and the old screen stays.
    if (record->takeLateRead()) {
        // Everything shown so far came from the default record: start again from the player's own.
        ke::logAt(ke::LogLevel::Warning, "game", "the record has been read: back to a fresh lobby");
        if (StartMenuLayer* lobby = StartMenuLayer::create()) {
            ke::Scene* scene = ke::Scene::create();
            scene->addChild(lobby);
            ke::Director::getInstance()->replaceScene(scene);
        }
        return false; // nothing on the old screen may go on
    }
    if (works) {
        ke::logAt(ke::LogLevel::Warning, "game", "saving works again");
    }
    return works;
}

void SaveNotice::tick(float dt) {
    if (Kobal_Sqlite::getInstance()->canSave()) {
        // Clearing the time while saving works gives the next failure a full RETRY_SECONDS before
        // its first retry from here.
        sinceRetry_ = 0.f;
        refresh();
        return;
    }
    sinceRetry_ += dt;
    if (sinceRetry_ >= RETRY_SECONDS) {
        sinceRetry_ = 0.f;
        retry();
    }
    // After a retry this hides the band in the same tick, or shows the new reason if the problem
    // has changed.
    refresh();
}
