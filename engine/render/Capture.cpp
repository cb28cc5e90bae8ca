/*
 * Queues screenshot requests and serves them together from one read of a drawn frame.
 * captureScreen() fixes the path and queues the request at once, or, with no renderer, leaves the
 * decision to a main-thread task. completePendingCaptures() then empties the queue, writes one PNG
 * per request and reports through finish(). The queue is a shared static without a lock.
 */
#include "render/Capture.h"

#include "base/Log.h"
#include "io/FileUtils.h"
#include "render/Renderer.h"
#include "scene/Director.h"
#include "schedule/Scheduler.h"

#include <memory>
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

} // namespace

void captureScreen(CaptureCallback afterCaptured, const std::string& filename) {
    Director* director = Director::getInstance();
    if (filename.empty()) {
        KE_LOG_ERROR("captureScreen: empty file name");
        // The failure is reported from a task rather than from inside this call, so the caller's
        // own code finishes before its callback runs.
        director->getScheduler()->performFunctionInMainThread([cb = std::move(afterCaptured)]() {
            if (cb) {
                cb(false, "");
            }
        });
        return;
    }
    // The path is settled now, so a log line, the file and the callback all use the same full
    // name.
    Request request{std::move(afterCaptured), resolvePath(filename)};
    if (director->getRenderer()) {
        pending().push_back(std::move(request));
        director->requestDraw(); // a headless run that draws only when asked draws the next frame
        return;
    }
    // Nobody is drawing: unless a renderer turns up before the next frame, nothing will serve the request.
    // The request travels in the task, so a director reset (which drops the tasks) drops it too.
    auto shared = std::make_shared<Request>(std::move(request));
    // Captures are const inside the lambda; going through the shared pointer still lets the
    // request be moved into the queue.
    director->getScheduler()->performFunctionInMainThread([shared]() {
        if (Director::getInstance()->getRenderer()) {
            pending().push_back(std::move(*shared));
            Director::getInstance()->requestDraw(); // this frame, which is about to be simulated
            return;
        }
        KE_LOG_WARN("captureScreen: no renderer is drawing; '%s' not written", shared->path.c_str());
        finish(*shared, false);
    });
}

void discardPendingCaptures() {
    if (!pending().empty()) {
        KE_LOG_WARN("captureScreen: %zu capture(s) dropped: their renderer went away", pending().size());
    }
    pending().clear();
}

void completePendingCaptures(Renderer& renderer) {
    if (pending().empty()) {
        return;
    }
    // The queue is taken over before any callback runs, because a callback may call
    // captureScreen() and would otherwise grow the vector this loop walks.
    std::vector<Request> requests = std::move(pending());
    pending().clear();
    Image image;
    bool haveImage = renderer.readFramePixels(image);
    if (haveImage) {
        // writePNG() takes straight alpha, so the frame's colours are divided by their alpha once,
        // before all the requests share the image.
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
