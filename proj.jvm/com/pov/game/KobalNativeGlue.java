package com.pov.game;

/**
 * The platform glue's own native methods: the library's start entry, the game's log, and the purchase
 * dialog the desktop program draws over the game. Bound by the library (its JNI_OnLoad) or by the program
 * that started the VM.
 */
public final class KobalNativeGlue {
    private KobalNativeGlue() {}

    /** Loads the game's library from a path (System.load); its JNI_OnLoad binds every native method. */
    public static void loadLibrary(String path) {
        System.load(path);
    }

    /** Starts the game, as the phone's glue does once its view exists: the library's start entry. */
    public static void startGame() {
        nativeInit();
    }

    /** The library's start entry: makes the application object the engine drives. Called once. */
    static native void nativeInit();

    /** Writes one line to the game's log (info level, tag "host"). */
    public static native void nativeLog(String line);

    /**
     * Asks the player to confirm a purchase in the program's own dialog. The answer comes back, on the game's
     * main thread, through {@link JvmHost#purchaseAnswered} with the token; false when there is no dialog to show.
     */
    public static native boolean nativeConfirmPurchase(long token, String productId);
}
