// text: alignment of a label's lines inside its box.
#pragma once

namespace ke {

enum class TextHAlignment { LEFT, CENTER, RIGHT };
enum class TextVAlignment { TOP, CENTER, BOTTOM };

} // namespace ke
