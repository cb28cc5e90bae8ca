// What the phone's host application would show over the game, drawn by the desktop program itself: a
// stand-in advertisement for the time it "plays", and a confirm / cancel dialog for a purchase. Both sit
// above everything in the running scene and take every touch while they are open.
#pragma once

class DesktopHost;

namespace DesktopOverlay {

// Hooks the overlays into the desktop host's advertisement and purchase seams.
void install(DesktopHost& host);

// The z-order the overlays use in the running scene: above every screen and pop-up.
constexpr int kZOrder = 100000;

} // namespace DesktopOverlay
