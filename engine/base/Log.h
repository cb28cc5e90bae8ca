// base: the engine log.
//
// Lines carry a level and a tag ("engine" unless said otherwise; the game's own lines use "game").
// They go to stderr and to every installed sink; tests install a LogCapture to read them back.
// Safe to call from any thread.
#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ke {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

const char* logLevelName(LogLevel level);

struct LogLine {
    LogLevel level;
    std::string tag;
    std::string message;
};

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogLine& line) = 0;
};

// The game's log: info level, tag "game". printf-style.
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Any level and tag.
void logAt(LogLevel level, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
void logAtV(LogLevel level, const char* tag, const char* format, va_list args)
    __attribute__((format(printf, 3, 0)));

// Engine-internal helpers.
#define KE_LOG_DEBUG(...) ::ke::logAt(::ke::LogLevel::Debug, "engine", __VA_ARGS__)
#define KE_LOG_INFO(...) ::ke::logAt(::ke::LogLevel::Info, "engine", __VA_ARGS__)
#define KE_LOG_WARN(...) ::ke::logAt(::ke::LogLevel::Warning, "engine", __VA_ARGS__)
#define KE_LOG_ERROR(...) ::ke::logAt(::ke::LogLevel::Error, "engine", __VA_ARGS__)

class Log {
public:
    // Lines below this level are not printed to stderr (sinks still get every line).
    // Defaults to Info; the KOBAL_LOG_LEVEL environment variable (debug/info/warning/error/none) sets it.
    static void setConsoleLevel(LogLevel level);
    static void setConsoleEnabled(bool enabled);
    static void addSink(LogSink* sink);
    static void removeSink(LogSink* sink);
};

// Collects every log line written while it exists. For tests.
class LogCapture : public LogSink {
public:
    LogCapture();
    ~LogCapture() override;
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    void write(const LogLine& line) override;
    std::vector<LogLine> lines() const;
    std::vector<std::string> messages() const;
    // Number of lines whose message contains `text`.
    int count(const std::string& text) const;
    bool contains(const std::string& text) const { return count(text) > 0; }
    // Number of lines whose message is exactly `text`.
    int countExact(const std::string& text) const;
    void clear();
    std::string dump() const; // every line, for assertion messages

private:
    mutable std::mutex mutex_;
    std::vector<LogLine> lines_;
};

} // namespace ke
