// render: pictures decoded off the main thread. A couple of worker threads, started on first use, take
// PNG files in the order they were asked for and hand back premultiplied RGBA8 through a future. Where no
// thread can be started (a browser build without threads), submit() says so and the caller decodes itself.
// The workers only read the file named by its full path and decode it: they touch no other engine state.
#pragma once

#include "render/Image.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ke {

class DecodeQueue {
public:
    struct Result {
        bool ok = false;
        Image image; // premultiplied
        std::string error;
    };

    explicit DecodeQueue(int workers);
    ~DecodeQueue(); // lets the workers finish what they hold and joins them
    DecodeQueue(const DecodeQueue&) = delete;
    DecodeQueue& operator=(const DecodeQueue&) = delete;

    // Decodes a file here and now (what a worker does).
    static Result decode(const std::string& fullPath);
    // Queues a file; false (and `out` left alone) when no worker can run here.
    bool submit(const std::string& fullPath, std::future<Result>& out);

private:
    struct Job {
        std::string fullPath;
        std::promise<Result> result;
    };
    void work();

    const int workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    bool stopping_ = false;
    bool unavailable_ = false;
};

} // namespace ke
