package com.pov.game;

/** The app's own class. The game accepts its background notice and does nothing with it. */
public class Brindlebrook {
    public native void changeBg(String text);
}
