// Layout tests: an engine fixture whose temp dir is searched first for content, so a test writes a layout
// file there under the path the game would ask for and loads it by that path.
#pragma once

#include "EngineTest.h"
#include "io/FileUtils.h"

#include <string>
#include <vector>

namespace kt {

class LayoutTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        savedPaths_ = ke::FileUtils::getInstance()->getSearchPaths();
        ke::FileUtils::getInstance()->addSearchPath(dir->path(), true);
    }
    void TearDown() override {
        ke::FileUtils::getInstance()->setSearchPaths(savedPaths_);
        EngineTest::TearDown();
    }
    // Writes `content` to `relativePath` under the temp dir (folders made as needed).
    void writeLayout(const std::string& relativePath, const std::string& content) {
        std::string full = dir->file(relativePath);
        std::size_t slash = full.rfind('/');
        ke::FileUtils::getInstance()->createDirectory(full.substr(0, slash));
        writeFile(full, content);
    }

private:
    std::vector<std::string> savedPaths_;
};

} // namespace kt
