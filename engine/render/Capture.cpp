#include "render/Capture.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "render/Renderer.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <utility>
#include <vector>

namespace ke {

namespace {

struct Request {
    CaptureCallback callback;
    std::string path;
};

std::vector<Request>& pending() {
    static std::vector<Request> requests;
    return requests;
}

std::string resolvePath(const std::string& filename) {
    if (!filename.empty() && filename[0] == '/') {
        return filename;
    }
    return FileUtils::getInstance()->getWritablePath() + filename;
}

void finish(Request& request, bool ok) {
    if (request.callback) {
        request.callback(ok, request.path);
    }
}

// With nobody drawing, nothing will ever serve the requests: fail them.
void failIfNothingDraws() {
    if (Director::getInstance()->getRenderer()) {
        return;
    }
    std::vector<Request> requests = std::move(pending());
    pending().clear();
    for (Request& request : requests) {
        KE_LOG_WARN("captureScreen: no renderer is drawing; '%s' not written", request.path.c_str());
        finish(request, false);
    }
}

} // namespace

void captureScreen(CaptureCallback afterCaptured, const std::string& filename) {
    if (filename.empty()) {
        KE_LOG_ERROR("captureScreen: empty file name");
        Director::getInstance()->getScheduler()->performFunctionInMainThread(
            [cb = std::move(afterCaptured)]() {
                if (cb) {
                    cb(false, "");
                }
            });
        return;
    }
    pending().push_back({std::move(afterCaptured), resolvePath(filename)});
    if (!Director::getInstance()->getRenderer()) {
        Director::getInstance()->getScheduler()->performFunctionInMainThread(failIfNothingDraws);
    }
}

void completePendingCaptures(Renderer& renderer) {
    if (pending().empty()) {
        return;
    }
    std::vector<Request> requests = std::move(pending());
    pending().clear();
    Image image;
    bool haveImage = renderer.readFramePixels(image);
    if (haveImage) {
        unpremultiplyAlpha(image.rgba.data(), image.rgba.size() / 4);
    }
    for (Request& request : requests) {
        bool ok = false;
        if (!haveImage) {
            KE_LOG_ERROR("captureScreen: the renderer gave no pixels; '%s' not written",
                         request.path.c_str());
        } else {
            std::string error;
            ok = writePNG(request.path, image, error);
            if (ok) {
                KE_LOG_INFO("captureScreen: wrote '%s' (%d x %d)", request.path.c_str(), image.width,
                            image.height);
            } else {
                KE_LOG_ERROR("captureScreen: cannot write '%s': %s", request.path.c_str(), error.c_str());
            }
        }
        finish(request, ok);
    }
}

std::size_t pendingCaptureCount() {
    return pending().size();
}

} // namespace ke
