#include "base/Log.h"

int main() {
    ke::log("kobal-slots: nothing to run yet");
    return 0;
}
