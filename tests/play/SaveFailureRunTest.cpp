// The real program on a data folder that cannot be written (a read-only bind mount over it, which even
// root cannot write through; skipped where mounting is not allowed): the machines refuse every stake, the
// notice says why in the player's language, the stored record stays as it was, and the program ends with
// status 1 saying that the progress could not be saved.
#include "ProgramChild.h"
#include "RecordFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <sys/mount.h>

namespace {

using nlohmann::json;

class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::string& path) : path_(path) {
        bound_ = ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
        readOnly_ =
            bound_ && ::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyMount() {
        if (bound_) {
            ::umount2(path_.c_str(), MNT_DETACH);
        }
    }
    bool readOnly() const { return readOnly_; }

private:
    std::string path_;
    bool bound_ = false;
    bool readOnly_ = false;
};

// The first node of `type` under `node`, or nullptr.
const json* findType(const json& node, const std::string& type) {
    if (node.contains("type") && node.at("type") == type) {
        return &node;
    }
    if (node.contains("children")) {
        for (const json& child : node.at("children")) {
            if (const json* found = findType(child, type)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Every label text under `node`, joined.
std::string textsUnder(const json& node) {
    std::string texts = node.contains("text") ? node.at("text").get<std::string>() : "";
    if (node.contains("children")) {
        for (const json& child : node.at("children")) {
            texts += textsUnder(child);
        }
    }
    return texts;
}

TEST(SaveFailureRunTest, AReadOnlyFolderRefusesEveryStakeSaysWhyAndEndsWithStatusOne) {
    kt::TempDir dir;
    const std::string data = dir.file("data");
    ASSERT_TRUE(kt::makeRecord(dir, data, "money = 777000, expLevel = 12, name = 'Lin'"));
    const std::string db = kt::recordPath(data);
    auto mount = std::make_unique<ReadOnlyMount>(data);
    if (!mount->readOnly()) {
        GTEST_SKIP() << "no right to mount a read-only folder here";
    }
    const std::string dump = dir.file("wheel.json");
    const std::string steps = dir.file("steps.txt");
    kt::writeFile(steps, "wait 1\ntap spin/button_spin\nwait 10\ntap spin/button_spin\nwait 10\ndump " +
                             dump + "\nquit\n");
    kt::ProgramRun run = kt::runKobalSlots(
        dir,
        {"--headless", "--lang", "en", "--mute", "--data-dir", data, "--open", "wheel", "--script", steps},
        {{{"KOBAL_LOG_LEVEL", "info"}}, "", 120});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(
        run.err.find("kobal-slots: your progress could not be saved (the save folder cannot be written)"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.output.find("a stake refused: the progress cannot be saved"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("update  success"), std::string::npos) << run.output;

    const json tree = json::parse(kt::readFile(dump));
    const json* notice = findType(tree, "SaveNotice");
    ASSERT_NE(notice, nullptr) << "no notice on the screen";
    EXPECT_EQ(notice->at("visible"), true);
    EXPECT_EQ(
        textsUnder(*notice),
        "Your progress cannot be saved: the save folder cannot be written\nMachines and the store wait until "
        "it can.");
    mount.reset();
    EXPECT_EQ(kt::storedInt(db, "money"), 777000) << "the stored record as it was";
}

} // namespace
