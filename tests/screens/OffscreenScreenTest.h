// A fixture for pictures of the game's pop-ups drawn for real: the built content, a 640 x 1136 offscreen GL
// context (no display), frames drawn only when a picture is taken, and everything handed back afterwards.
#pragma once

#include "EngineTest.h"
#include "Kobal_Sqlite.h"
#include "LocalizationReader.h"
#include "PictureChecks.h"
#include "RandomCreator.h"
#include "RecordingHost.h"
#include "ThirdPartyManager.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "platform/OffscreenGL.h"
#include "render/Image.h"
#include "render/TextureCache.h"
#include "scene/Director.h"

#include <memory>
#include <string>

namespace kt {

class OffscreenScreenTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ke::FileUtils::getInstance()->setSearchPaths({KOBAL_RESOURCES_DIR});
        ke::TextureCache::getInstance()->removeAllTextures();
        gl = ke::OffscreenGL::create(640, 1136);
        ASSERT_TRUE(gl) << "no offscreen GL: " << log.dump();
        gl->install();
        run.setFrameDrawing(ke::Director::FrameDrawing::WhenAsked);
    }
    void TearDown() override {
        LocalizationReader::getInstance()->language = LOCALIZATION_EN;
        EngineTest::TearDown();
        ke::TextureCache::getInstance()->removeAllTextures();
        ke::Director::getInstance()->setRenderer(nullptr);
        gl.reset();
    }

    // The current frame, also kept as build/test-artifacts/NAME.
    ke::Image shoot(const std::string& name) {
        ke::Image shot = gl->readPixels();
        saveArtifact(shot, name);
        return shot;
    }

    std::unique_ptr<ke::OffscreenGL> gl;
};

// The same for the game's own screens: a recording audio player and host, no scripted draws, an empty coin
// queue and a fresh player record (unless `freshRecord` is cleared, for tests that make their own).
class OffscreenGameTest : public OffscreenScreenTest {
protected:
    void SetUp() override {
        OffscreenScreenTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ke::AudioPlayer::setBackend(std::make_unique<ke::RecordingAudioBackend>());
        host = RecordingHost::install();
        RandomCreator::clearScriptedResults();
        ThirdPartyManager::getInstance()->coinQueue.clear();
        beforeRecord();
        if (HasFatalFailure() || !freshRecord) {
            return;
        }
        Kobal_Sqlite::resetForTests();
        ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
    }
    void TearDown() override {
        RandomCreator::clearScriptedResults();
        OffscreenScreenTest::TearDown();
        ke::Host::setEnvironment(nullptr);
        ke::AudioPlayer::setBackend(nullptr);
    }
    // Runs in SetUp just before the fresh record is opened (draw sources, clocks, texts).
    virtual void beforeRecord() {}

    // A scene emptied of the last screen (and its frame run), with the texts in `language`.
    void clearScene(LOCALIZATION_KIND language) {
        scene->removeAllChildren();
        step();
        LocalizationReader::getInstance()->language = language;
    }

    bool freshRecord = true;
    RecordingHost* host = nullptr;
};

} // namespace kt
