/*
 * Remembers the most recently constructed application; destroying an older one leaves that pointer
 * alone.
 */
#include "platform/Application.h"

namespace ke {

namespace {
Application* running = nullptr;
}

Application::Application() {
    running = this;
}

Application::~Application() {
    if (running == this) {
        running = nullptr;
    }
}

Application* Application::getInstance() {
    return running;
}

} // namespace ke
