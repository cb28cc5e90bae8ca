// The library's start entry: one debug line under "main", and the application object the engine drives.
#include "StartEntry.h"
#include "base/Log.h"
#include "platform/Application.h"

#include <gtest/gtest.h>

namespace {

TEST(StartEntry, LogsUnderMainAndMakesTheOneApplication) {
    ke::LogCapture log;
    kobal_app_init(nullptr, nullptr);
    ke::Application* app = ke::Application::getInstance();
    ASSERT_NE(app, nullptr);
    kobal_app_init(nullptr, nullptr);
    EXPECT_EQ(ke::Application::getInstance(), app) << "one instance only";
    int mainLines = 0;
    for (const auto& line : log.lines()) {
        if (line.tag == "main") {
            EXPECT_EQ(line.level, ke::LogLevel::Debug);
            ++mainLines;
        }
    }
    EXPECT_EQ(mainLines, 2);
}

} // namespace
