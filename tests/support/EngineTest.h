// A test fixture with a clean engine: a fresh writable directory, a running empty scene, virtual time.
//
//   TEST_F(EngineTest, ...) { auto* n = ke::Node::create(); scene->addChild(n); run.step(); ... }
#pragma once

#include "TempDir.h"
#include "base/Log.h"
#include "platform/HeadlessRunner.h"
#include "scene/Scene.h"

#include <gtest/gtest.h>
#include <memory>

namespace kt {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Steps frames of 1/60 s.
    void step(int frames = 1) { run.step(frames); }
    void advance(double seconds) { run.advance(seconds); }

    std::unique_ptr<TempDir> dir;
    ke::HeadlessRunner run;
    ke::Scene* scene = nullptr; // the running scene
    ke::LogCapture log;
};

// Resets the director, pools and writable path as a test would find them fresh. EngineTest calls it.
void resetEngine(const std::string& writablePath);

} // namespace kt
