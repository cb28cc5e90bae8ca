// A fixture for pictures of the game's pop-ups drawn for real: the built content, a 640 x 1136 offscreen GL
// context (no display), frames drawn only when a picture is taken, and everything handed back afterwards.
#pragma once

#include "EngineTest.h"
#include "LocalizationReader.h"
#include "PictureChecks.h"
#include "io/FileUtils.h"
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

} // namespace kt
