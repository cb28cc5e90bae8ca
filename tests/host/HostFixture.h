// The fixture of the host suite: a temp writable directory with a fresh player database, the recording
// audio backend, a recording host, a fresh director and an empty coin queue.
#pragma once

#include "Kobal_Sqlite.h"
#include "RecordingHost.h"
#include "TempDir.h"
#include "ThirdPartyManager.h"
#include "audio/AudioPlayer.h"
#include "audio/RecordingAudioBackend.h"
#include "base/Log.h"
#include "io/FileUtils.h"
#include "platform/Host.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::make_unique<kt::TempDir>();
        ke::FileUtils::getInstance()->setWritablePath(dir_->path());
        Kobal_Sqlite::resetForTests();
        ASSERT_TRUE(Kobal_Sqlite::getInstance()->init());
        auto backend = std::make_unique<ke::RecordingAudioBackend>();
        audio = backend.get();
        ke::AudioPlayer::setBackend(std::move(backend));
        ke::Director::getInstance()->reset();
        ThirdPartyManager::getInstance()->coinQueue.clear();
        host = RecordingHost::install();
    }

    void TearDown() override {
        ThirdPartyManager::getInstance()->coinQueue.clear();
        ke::Director::getInstance()->reset();
        ke::Host::setEnvironment(nullptr);
        ke::AudioPlayer::setBackend(nullptr);
        dir_.reset();
    }

    // One frame of the engine: the main-thread tasks run, then the clock advances.
    void frame(float dt = 1.0f / 60.0f) { ke::Director::getInstance()->mainLoop(dt); }

    // Reads the record back from the database, as the next start of the game would.
    static Kobal_Sqlite* restartRecord() {
        Kobal_Sqlite::resetForTests();
        Kobal_Sqlite::getInstance()->init();
        return Kobal_Sqlite::getInstance();
    }

    std::unique_ptr<kt::TempDir> dir_;
    ke::RecordingAudioBackend* audio = nullptr;
    RecordingHost* host = nullptr;
    ke::LogCapture logs;
};
