// The engine's host interface: signatures, look-ups by class path / name / signature, typed calls,
// failed look-ups, and host strings.
#include "AndroidFunctionHelper.h"
#include "base/Log.h"
#include "platform/Host.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

// Each test fills a fresh registry with functions and reaches them in one of two ways: through
// AndroidFunctionHelper, which uses whatever host is installed, or through a handle from
// findStaticMethod. A function is found by class path, name and signature together, and the
// signature also decides which arguments and return type a call may use. Refused calls do not
// throw; they leave a log line, which the tests count through the log capture.
class HostRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<ke::HostRegistry>();
        // The raw pointer is taken first because the move hands ownership to ke::Host and leaves
        // owned null.
        registry = owned.get();
        ke::Host::setEnvironment(std::move(owned));
    }
    // Installed lambdas capture locals of the test body by reference, so the registry must not
    // stay reachable once the test has ended.
    void TearDown() override { ke::Host::setEnvironment(nullptr); }

    ke::HostRegistry* registry = nullptr;
    ke::LogCapture logs;
};

TEST(HostSignatureTest, ParsesTheShapesTheGameUsesAndRefusesOthers) {
    struct Case {
        const char* signature;
        bool ok;
        size_t params;
        char ret;
    };
    // A string counts as one parameter, so "(ILjava/lang/String;I)Z" has three. A string return is
    // reported as 'S', not as its full class name. Refused shapes include a missing return type,
    // an unclosed list, an unsupported type and text left over after the return type.
    const Case cases[] = {
        {"()V", true, 0, 'V'},
        {"()Z", true, 0, 'Z'},
        {"(I)V", true, 1, 'V'},
        {"(Ljava/lang/String;)V", true, 1, 'V'},
        {"(ILjava/lang/String;I)Z", true, 3, 'Z'},
        {"()Ljava/lang/String;", true, 0, 'S'},
        {"", false, 0, 'V'},
        {"V", false, 0, 'V'},
        {"()", false, 0, 'V'},
        {"(J)V", false, 0, 'V'},
        {"(Ljava/lang/Object;)V", false, 0, 'V'},
        {"(I", false, 0, 'V'},
        {"()VV", false, 0, 'V'},
    };
    for (const Case& c : cases) {
        ke::HostSignature sig;
        EXPECT_EQ(ke::HostSignature::parse(c.signature, sig), c.ok) << c.signature;
        // For refused signatures the last two columns are only fillers and are not compared.
        if (c.ok) {
            EXPECT_EQ(sig.params.size(), c.params) << c.signature;
            EXPECT_EQ(sig.returnType, c.ret) << c.signature;
        }
    }
}

TEST_F(HostRegistryTest, LooksMethodsUpByClassNameAndSignatureAndPassesTypedArguments) {
    std::string got;
    ASSERT_TRUE(registry->installStaticMethod("org/x/A", "say", "(Ljava/lang/String;)V",
                                              [&](const ke::HostArgs& a) { got = a[0].stringValue(); }));
    int number = 0;
    ASSERT_TRUE(registry->installStaticMethod("org/x/A", "count", "(I)V",
                                              [&](const ke::HostArgs& a) { number = a[0].intValue(); }));
    ASSERT_TRUE(registry->installStaticBooleanMethod("org/x/A", "ok", "()Z",
                                                     [](const ke::HostArgs&) { return true; }));

    // Every part of the key matters.
    EXPECT_FALSE(registry->findStaticMethod("org/x/B", "say", "(Ljava/lang/String;)V").valid());
    // Names are case-sensitive, and a known name with another signature is not found either.
    EXPECT_FALSE(registry->findStaticMethod("org/x/A", "Say", "(Ljava/lang/String;)V").valid());
    EXPECT_FALSE(registry->findStaticMethod("org/x/A", "say", "()V").valid());

    auto* helper = AndroidFunctionHelper::sharedAndroidFunctionHelper();
    // The type of the last argument picks the text or the integer form of useFunction, and it must
    // agree with the signature given.
    helper->useFunction("org/x/A", "say", "(Ljava/lang/String;)V", "你好");
    EXPECT_EQ(got, "你好");
    helper->useFunction("org/x/A", "count", "(I)V", -42);
    EXPECT_EQ(number, -42);
    EXPECT_TRUE(helper->useFunctionWithBoolReturn("org/x/A", "ok", "()Z"));
    EXPECT_EQ(logs.count("not found"), 0) << logs.dump();
}

TEST_F(HostRegistryTest, NullTextPassesTheNullString) {
    // Two flags are needed: wasNull alone could not tell a function that was never called from one
    // that received text.
    bool called = false;
    bool wasNull = false;
    registry->installStaticMethod("org/x/A", "share", "(Ljava/lang/String;)V", [&](const ke::HostArgs& a) {
        called = true;
        wasNull = a[0].isNull();
    });
    // The cast gives the null pointer the type of a text argument, so the call takes the text form
    // of useFunction.
    AndroidFunctionHelper::sharedAndroidFunctionHelper()->useFunction(
        "org/x/A", "share", "(Ljava/lang/String;)V", static_cast<const char*>(nullptr));
    EXPECT_TRUE(called);
    EXPECT_TRUE(wasNull);
}

TEST_F(HostRegistryTest, FailedLookUpIsLoggedDoesNothingAndAnswersFalse) {
    auto* helper = AndroidFunctionHelper::sharedAndroidFunctionHelper();
    // The three calls cover the forms without an argument, with a number and with text, since each
    // has to handle a failed look-up.
    helper->useFunction("org/x/A", "missing", "()V");
    helper->useFunction("org/x/A", "missing", "(I)V", 1);
    helper->useFunction("org/x/A", "missing", "(Ljava/lang/String;)V", "t");
    EXPECT_FALSE(helper->useFunctionWithBoolReturn("org/x/A", "missingQuestion", "()Z"));
    // The opening bracket in the searched text keeps missingQuestion out of the count, leaving the
    // three calls to missing.
    EXPECT_EQ(logs.count("host: static method org/x/A.missing("), 3) << logs.dump();
    EXPECT_TRUE(logs.contains("host: static method org/x/A.missingQuestion()Z not found")) << logs.dump();

    // No host installed at all: the same.
    ke::Host::setEnvironment(nullptr);
    // The registry member must not be used from here on, as the host has given up its environment.
    EXPECT_FALSE(helper->useFunctionWithBoolReturn("org/x/A", "ok", "()Z"));
    EXPECT_TRUE(logs.contains("no host installed")) << logs.dump();
}

TEST_F(HostRegistryTest, ArgumentsOrReturnTypeThatDoNotFitTheSignatureAreRefused) {
    int calls = 0;
    registry->installStaticMethod("org/x/A", "v", "(I)V", [&](const ke::HostArgs&) { ++calls; });
    registry->installStaticBooleanMethod("org/x/A", "q", "()Z", [&](const ke::HostArgs&) {
        ++calls;
        return true;
    });
    ke::HostMethod v = registry->findStaticMethod("org/x/A", "v", "(I)V");
    ke::HostMethod q = registry->findStaticMethod("org/x/A", "q", "()Z");
    // Each call is wrong in one way: text for a number, no argument for one, a void method asked
    // for a boolean, a boolean method called as void, and a handle that names no method. Neither
    // function may run, and four of the five refusals are logged with "called with".
    registry->callStaticVoidMethod(v, {ke::HostArg::ofString("x")});
    registry->callStaticVoidMethod(v, {});
    EXPECT_FALSE(registry->callStaticBooleanMethod(v, {ke::HostArg::ofInt(1)}));
    registry->callStaticVoidMethod(q, {});
    registry->callStaticVoidMethod(ke::HostMethod{}, {});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(logs.count("called with"), 4) << logs.dump();

    // Installing with a signature that does not fit the function is refused.
    EXPECT_FALSE(registry->installStaticMethod("org/x/A", "bad", "()Z", [](const ke::HostArgs&) {}));
    EXPECT_FALSE(registry->installStaticBooleanMethod("org/x/A", "bad", "(J)Z",
                                                      [](const ke::HostArgs&) { return true; }));
    // A refused installation leaves nothing behind under its key.
    EXPECT_FALSE(registry->findStaticMethod("org/x/A", "bad", "()Z").valid());
}

TEST_F(HostRegistryTest, ReinstallingKeepsTheHandleAndCallsTheNewFunction) {
    int which = 0;
    registry->installStaticMethod("org/x/A", "v", "()V", [&](const ke::HostArgs&) { which = 1; });
    // The handle is taken before the second installation and used after it. Getting 2 shows that
    // it leads to the function now installed, so callers may keep handles across a reinstallation.
    ke::HostMethod first = registry->findStaticMethod("org/x/A", "v", "()V");
    registry->installStaticMethod("org/x/A", "v", "()V", [&](const ke::HostArgs&) { which = 2; });
    registry->callStaticVoidMethod(first, {});
    EXPECT_EQ(which, 2);
}

TEST_F(HostRegistryTest, HostStringsCarryUtf8AndNull) {
    ke::HostEnvPtr env = registry->envPointer();
    ke::HostString s = registry->newStringUTF(env, "三猫记 777");
    ASSERT_NE(s, nullptr);
    // If the text were missing, value_or would give "?" and the comparison would fail cleanly
    // instead of reading an empty optional.
    EXPECT_EQ(registry->getStringUTFChars(env, s).value_or("?"), "三猫记 777");
    // The reference is released only after its last use, since s is not to be read afterwards.
    registry->deleteLocalRef(env, s);
    // Null stays null both ways: no text makes a null reference, and a null reference gives no
    // value instead of empty text. Releasing a null reference is allowed, so callers need no check
    // of their own.
    EXPECT_EQ(registry->newStringUTF(env, nullptr), nullptr);
    EXPECT_FALSE(registry->getStringUTFChars(env, nullptr).has_value());
    registry->deleteLocalRef(env, nullptr);
}

} // namespace
