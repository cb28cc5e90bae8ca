// Opening a screen without a stall. Each screen names what it draws from (its atlas pages by folder, and
// the full-screen background that has a file of its own); open() starts decoding those on the texture
// cache's workers and replaces the running scene once they are decoded and uploaded, while the screen the
// player is on keeps running, so no frame has a picture to decode. Where frames are drawn only when asked
// (headless runs, tests on the virtual clock) there is nothing to hide and the screen opens at once, in
// the same frame as before. Content still on its way (the web page's later download, see
// FileUtils::setArriving) is waited for in every case: no screen is built before its files have come.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ke {
class Node;
}

class ScreenLoader {
public:
    // Frame: what every screen but the loading one draws (the title bar, its pop-ups, the fonts).
    enum class Screen { Loading, Frame, Lobby, Line, Happy, Wheel, Cats };

    // The content paths a screen draws from, as TextureCache::preload takes them (the frame's with each but
    // the loading screen). Once a screen has opened, the frame's pages stay for the rest of the game.
    static std::vector<std::string> picturesOf(Screen screen);
    // Starts decoding a screen's pictures (nothing while preloading is off); those still on their way, once
    // they have come.
    static void preload(Screen screen);
    // On by default. A program that draws only what it looks at (headless) turns it off: decoding ahead
    // would only hold more pixels for longer there.
    static void setPreloading(bool on);
    // Builds the screen with `make` and runs it in a new scene once the content has come and its pictures
    // are ready (at once when nothing is on its way and frames are drawn only when asked). A later open()
    // replaces one still waiting; a screen that cannot be built leaves the running one (logged by its maker).
    static void open(Screen screen, std::function<ke::Node*()> make);
    // Whether an open() is waiting for its pictures.
    static bool isWaiting();
};
