// Checks on screenshots that tell a finished picture from a blank or broken one.
#pragma once

#include "render/Image.h"

#include <string>

namespace kt {

// Distinct RGB colours in the picture, sampling every `step`-th pixel of every `step`-th row.
int distinctColours(const ke::Image& image, int step = 1);
// Pixels that are not plain black (their channels add up to more than 30).
int litPixels(const ke::Image& image);
// Real drawing: more than a thousand colours, and more than `minLitPercent` % of the pixels lit.
void expectRichPicture(const ke::Image& image, int minLitPercent);
// Writes the picture to the tests' artifacts folder (build/test-artifacts/NAME) for a person to look at;
// a failed write fails the test.
void saveArtifact(const ke::Image& image, const std::string& name);

} // namespace kt
