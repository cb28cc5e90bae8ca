/*
 * Formats log lines and hands them out. The printf-style functions end in logAtV, which builds the
 * text outside the lock, then prints it and calls the sinks under the one mutex in LogState, so
 * that lines from different threads reach the sinks one at a time and in one order. The Log
 * setters change that state under the same mutex. LogCapture is a sink that registers itself for
 * its lifetime and keeps copies of the lines behind a mutex of its own.
 */
#include "base/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ke {

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<LogSink*> sinks;
    LogLevel consoleLevel = LogLevel::Info;
    bool consoleEnabled = true;

    // Runs once, on the first use of state(). Matching is case-sensitive, an unset or unknown
    // value leaves Info, and "none" silences the console while the sinks go on.
    LogState() {
        if (const char* env = std::getenv("KOBAL_LOG_LEVEL")) {
            if (!std::strcmp(env, "debug")) {
                consoleLevel = LogLevel::Debug;
            } else if (!std::strcmp(env, "info")) {
                consoleLevel = LogLevel::Info;
            } else if (!std::strcmp(env, "warning")) {
                consoleLevel = LogLevel::Warning;
            } else if (!std::strcmp(env, "error")) {
                consoleLevel = LogLevel::Error;
            } else if (!std::strcmp(env, "none")) {
                consoleEnabled = false;
            }
        }
    }
};

LogState& state() {
    static LogState* s = new LogState(); // never destroyed: logging stays valid during static teardown
    return *s;
}

} // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Debug:
        return "debug";
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "?";
}

void logAtV(LogLevel level, const char* tag, const char* format, va_list args) {
    char stackBuffer[1024];
    va_list copy;
    // Formatting uses up a va_list, so the first pass gets a copy and args stays fresh for a
    // second one.
    va_copy(copy, args);
    int needed = std::vsnprintf(stackBuffer, sizeof stackBuffer, format, copy);
    va_end(copy);
    std::string message;
    if (needed < 0) {
        message = format;
    } else if (static_cast<size_t>(needed) < sizeof stackBuffer) {
        message.assign(stackBuffer, static_cast<size_t>(needed));
    } else {
        // The count excludes the terminating null. A text of 1023 characters fits the stack
        // buffer, one of 1024 does not: the string grows to 1025 so that vsnprintf can write the
        // null, then shrinks to 1024.
        message.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(message.data(), message.size(), format, args);
        message.resize(static_cast<size_t>(needed));
    }
    LogLine line{level, tag ? tag : "engine", std::move(message)};

    LogState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.consoleEnabled && level >= s.consoleLevel) {
        std::fprintf(stderr, "[%s] %s: %s\n", line.tag.c_str(), logLevelName(level), line.message.c_str());
    }
    // The mutex is held here and is not recursive, so a sink's write() must not log, nor add or
    // remove sinks.
    for (LogSink* sink : s.sinks) {
        sink->write(line);
    }
}

void logAt(LogLevel level, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    logAtV(level, tag, format, args);
    va_end(args);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    logAtV(LogLevel::Info, "game", format, args);
    va_end(args);
}

void Log::setConsoleLevel(LogLevel level) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().consoleLevel = level;
}

void Log::setConsoleEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().consoleEnabled = enabled;
}

void Log::addSink(LogSink* sink) {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().sinks.push_back(sink);
}

void Log::removeSink(LogSink* sink) {
    std::lock_guard<std::mutex> lock(state().mutex);
    auto& sinks = state().sinks;
    // Drops every entry for this sink, so one added twice goes with one call. Since writing holds
    // the same mutex, no write() to the sink is running once this returns, and its owner may
    // destroy it.
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

LogCapture::LogCapture() {
    Log::addSink(this);
}
LogCapture::~LogCapture() {
    // Unregistering happens in the destructor body, while lines_ and mutex_ still exist for a
    // write() on another thread.
    Log::removeSink(this);
}

// Called with the log's mutex held; our own mutex guards readers on other threads.
void LogCapture::write(const LogLine& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
}

std::vector<LogLine> LogCapture::lines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    out.reserve(lines_.size());
    for (const auto& l : lines_) {
        out.push_back(l.message);
    }
    return out;
}

int LogCapture::count(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counts lines, not occurrences: a line holding the text twice adds 1.
    return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) {
        return l.message.find(text) != std::string::npos;
    }));
}

int LogCapture::countExact(const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.message == text; }));
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
}

std::string LogCapture::dump() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    for (const auto& l : lines_) {
        out += "[" + l.tag + "] " + logLevelName(l.level) + ": " + l.message + "\n";
    }
    return out;
}

} // namespace ke
