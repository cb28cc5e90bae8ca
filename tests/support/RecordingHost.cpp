/*
 * Registers callbacks for the host activity's static methods that append what they receive to one
 * list, so a test can run engine code and then ask which host calls it made and in what order. The
 * void methods share one loop, while the two boolean ones also return a setting. The queries scan
 * that list and hand back copies.
 */
#include "RecordingHost.h"

#include "ThirdPartyManager.h"

#include <memory>

RecordingHost* RecordingHost::install() {
    auto host = std::make_unique<RecordingHost>();
    // Taken before the move below. The engine then owns the object, which stays at the same
    // address, so the caller must not delete it.
    RecordingHost* raw = host.get();
    raw->installAll();
    ke::Host::setEnvironment(std::move(host));
    return raw;
}

RecordingHost* RecordingHost::installEmpty() {
    auto host = std::make_unique<RecordingHost>();
    RecordingHost* raw = host.get();
    ke::Host::setEnvironment(std::move(host));
    return raw;
}

void RecordingHost::installAll() {
    const std::string activity = ThirdPartyManager::HOST_ACTIVITY_CLASS;
    struct Method {
        const char* name;
        const char* signature;
    };
    const Method voidMethods[] = {
        {"initGame", "()V"},     {"showAd", "()V"},       {"showShare", "(Ljava/lang/String;)V"},
        {"showRateGame", "()V"}, {"shareByEmail", "()V"}, {"showIAp", "(Ljava/lang/String;)V"},
    };
    for (const Method& m : voidMethods) {
        std::string name = m.name;
        std::string signature = m.signature;
        // Captured by value, because the callback outlives the loop's local strings.
        installStaticMethod(activity, name, signature,
                            [this, activity, name, signature](const ke::HostArgs& args) {
                                calls_.push_back(Call{activity, name, signature, args});
                            });
    }
    // The answer is read at call time, so a test may change the setting after installing.
    installStaticBooleanMethod(activity, "isSystemCh", "()Z", [this, activity](const ke::HostArgs& args) {
        calls_.push_back(Call{activity, "isSystemCh", "()Z", args});
        return systemChinese;
    });
    installStaticBooleanMethod(activity, "isNetOk", "()Z", [this, activity](const ke::HostArgs& args) {
        calls_.push_back(Call{activity, "isNetOk", "()Z", args});
        return netOk;
    });
}

std::vector<RecordingHost::Call> RecordingHost::callsOf(const std::string& method) const {
    std::vector<Call> out;
    for (const Call& c : calls_) {
        if (c.method == method) {
            out.push_back(c);
        }
    }
    return out;
}

int RecordingHost::count(const std::string& method) const {
    return static_cast<int>(callsOf(method).size());
}

std::vector<std::string> RecordingHost::methodNames() const {
    std::vector<std::string> out;
    for (const Call& c : calls_) {
        out.push_back(c.method);
    }
    return out;
}
