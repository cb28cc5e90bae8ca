// bench-sprites: placeholder "ours" variant until the engine's GL sprite renderer is in.
#include "SpriteBench.h"

namespace bench {

bool haveOurs() {
    return false;
}
bool runOurs(const BenchConfig&, FrameStats&) {
    return false;
}

} // namespace bench
