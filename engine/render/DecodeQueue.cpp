/*
 * Turns PNG files into premultiplied pixels on worker threads, each result coming back through a
 * future. submit() starts the threads when first needed, queues a job holding the promise and
 * wakes one worker; work() takes jobs from the front and decodes them with the lock released. The
 * job list and the two flags are shared under mutex_.
 */
#include "render/DecodeQueue.h"

#include "base/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace ke {

DecodeQueue::Result DecodeQueue::decode(const std::string& fullPath) {
    DecodeQueue::Result result;
    std::FILE* file = std::fopen(fullPath.c_str(), "rb");
    if (!file) {
        result.error = std::string("cannot open: ") + std::strerror(errno);
        return result;
    }
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        data.insert(data.end(), buffer, buffer + n);
    }
    const bool readOk = !std::ferror(file);
    std::fclose(file);
    if (!readOk) {
        result.error = "read error";
        return result;
    }
    if (!decodePNG(data.data(), data.size(), result.image, result.error)) {
        return result;
    }
    // The count is in pixels: a 2 x 2 picture has 16 bytes, so 4 is passed.
    premultiplyAlpha(result.image.rgba.data(), result.image.rgba.size() / 4);
    result.ok = true;
    return result;
}

DecodeQueue::DecodeQueue(int workers) : workers_(workers) {}

DecodeQueue::~DecodeQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock, so a worker that has just found nothing to do cannot fall asleep
        // between its check and the notify.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

bool DecodeQueue::submit(const std::string& fullPath, std::future<Result>& out) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    (void)fullPath;
    (void)out;
    return false;
#else
    std::lock_guard<std::mutex> lock(mutex_);
    if (unavailable_) {
        return false;
    }
    if (threads_.empty()) {
        try {
            for (int i = 0; i < workers_; ++i) {
                threads_.emplace_back([this] { work(); });
            }
        } catch (const std::system_error& e) {
            // Threads started before the failure are enough to serve the queue. Only when there
            // are none is it marked unavailable, and later calls then return false without trying
            // again.
            if (threads_.empty()) {
                KE_LOG_WARN("DecodeQueue: no worker thread (%s); pictures decode on the main thread",
                            e.what());
                unavailable_ = true;
                return false;
            }
        }
    }
    jobs_.push_back(Job{fullPath, {}});
    // The future is taken while the lock is still held, before a worker can move the job out of
    // the list.
    out = jobs_.back().result.get_future();
    wake_.notify_one();
    return true;
#endif
}

void DecodeQueue::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // An empty list here means stopping_ is set; jobs still queued at that point are
            // decoded before the worker leaves.
            if (jobs_.empty()) {
                return; // stopping, nothing left
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job.result.set_value(decode(job.fullPath));
    }
}

} // namespace ke
