/*
 * Builds a clean engine around each test. The writable path is set before the defaults reload, so
 * they are read from the new directory.
 */
#include "EngineTest.h"

#include "io/FileUtils.h"
#include "io/UserDefault.h"
#include "scene/Director.h"

namespace kt {

void resetEngine(const std::string& writablePath) {
    ke::Director::getInstance()->reset();
    ke::FileUtils::getInstance()->setWritablePath(writablePath);
    ke::UserDefault::getInstance()->reload();
}

void EngineTest::SetUp() {
    dir = std::make_unique<TempDir>();
    resetEngine(dir->path());
    scene = ke::Scene::create();
    ke::Director::getInstance()->runWithScene(scene);
}

void EngineTest::TearDown() {
    ke::Director::getInstance()->reset();
    // The director's reset ends the scene, so this plain pointer must go too.
    scene = nullptr;
}

} // namespace kt
