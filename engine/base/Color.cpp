/*
 * Gives the shared colour constants their one definition, with channels written on a 0 to 255
 * scale.
 */
#include "base/Color.h"

namespace ke {

const Color3B Color3B::WHITE{255, 255, 255};
const Color3B Color3B::BLACK{0, 0, 0};
const Color3B Color3B::RED{255, 0, 0};
const Color3B Color3B::GREEN{0, 255, 0};
const Color3B Color3B::BLUE{0, 0, 255};
const Color3B Color3B::YELLOW{255, 255, 0};
// Alpha comes last, and 255 makes both opaque.
const Color4B Color4B::WHITE{255, 255, 255, 255};
const Color4B Color4B::BLACK{0, 0, 0, 255};

} // namespace ke
