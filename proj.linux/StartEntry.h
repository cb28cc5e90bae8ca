// The library's start entry: the host's platform glue calls it once, with the host environment and the
// calling object, before the engine runs. It makes the application object the engine drives.
#pragma once

#include "platform/Host.h"

extern "C" __attribute__((visibility("default"))) void kobal_app_init(ke::HostEnvPtr env,
                                                                      ke::HostObject thiz);
