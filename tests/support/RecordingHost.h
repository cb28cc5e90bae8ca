// A host for tests: the eight static methods of the host activity class, installed into the engine's host
// registry, recording every call with its arguments. The two questions answer from public settings.
#pragma once

#include "platform/Host.h"

#include <string>
#include <vector>

class RecordingHost : public ke::HostRegistry {
public:
    struct Call {
        std::string classPath;
        std::string method;
        std::string signature;
        ke::HostArgs args;
    };

    // Creates a recording host with the eight methods and makes it the engine's host. It lives until
    // another host is installed (or ke::Host::setEnvironment(nullptr)).
    static RecordingHost* install();
    // A host with no methods at all: every look-up fails.
    static RecordingHost* installEmpty();

    // The answers of "isSystemCh" and "isNetOk".
    bool systemChinese = false;
    bool netOk = true;

    const std::vector<Call>& calls() const { return calls_; }
    // Calls of one method name.
    std::vector<Call> callsOf(const std::string& method) const;
    int count(const std::string& method) const;
    // The method names in call order.
    std::vector<std::string> methodNames() const;
    void clear() { calls_.clear(); }

    // Makes a host string as the host would pass it to a native entry point (free it with deleteLocalRef).
    ke::HostString hostString(const char* utf8) { return newStringUTF(envPointer(), utf8); }

private:
    void installAll();
    std::vector<Call> calls_;
};
