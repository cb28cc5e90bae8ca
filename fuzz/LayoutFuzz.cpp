// The layout reader on arbitrary bytes: the node tree and the timeline of one document, the timeline then
// played on the tree for a few frames. Nothing may crash, hang or leak, whatever the document holds.
#include "FuzzSupport.h"
#include "layout/CSBLoader.h"
#include "layout/Timeline.h"
#include "scene/Node.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kf::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ke::Node* root = ke::CSBLoader::createNodeFromString(text, "layer/Fuzz.csb");
    ke::Timeline* timeline = ke::CSBLoader::createTimeLineFromString(text, "layer/Fuzz.csb", true);
    if (root && timeline) {
        timeline->startWithTarget(root);
        for (int frame = 0; frame < 4; ++frame) {
            timeline->step(0.25);
        }
        timeline->gotoFrameAndPause(timeline->getDuration() / 2);
        timeline->stop();
    }
    kf::drainPool();
    return 0;
}
