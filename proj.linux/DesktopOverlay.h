// What the phone's host application would show over the game, drawn by the desktop program itself: a
// stand-in advertisement for the time it "plays", and a confirm / cancel dialog for a purchase. Both sit
// above everything in the running scene and take every touch while they are open.
#pragma once

#include <functional>
#include <string>

class DesktopHost;

namespace DesktopOverlay {

// Hooks the overlays into the desktop host's advertisement and purchase seams.
void install(DesktopHost& host);

// The purchase dialog: says what is bought and calls `answer` with the player's choice (false at once when
// no scene runs). On the main thread.
void confirmPurchase(const std::string& productId, std::function<void(bool)> answer);

// The offer `productId` buys as the store's row shows it, in the player's language ("200k coins, +100 %,
// $19.99"); empty for a product the store does not sell.
std::string offerText(const std::string& productId);

// The z-order the overlays use in the running scene: above every screen and pop-up.
constexpr int kZOrder = 100000;

} // namespace DesktopOverlay
