package com.pov.game;

/**
 * The host activity: the static methods the game calls, and the native entry points through which the host
 * reports back to the game.
 *
 * <p>The methods hand their work to the installed {@link HostActions} ({@link JvmHost} unless another is set,
 * as the tests do). A report ({@link #nativeShowAdSucess}, {@link #nativeIapSuccess}) may be made from any
 * Java thread: the library posts it to the game's main thread, which credits it at its next frame.
 */
public final class KobalActivity {
    private static volatile HostActions actions = new JvmHost();

    private KobalActivity() {}

    /** Replaces the host's behaviour; returns the one it replaces. */
    public static HostActions setActions(HostActions replacement) {
        HostActions previous = actions;
        actions = replacement;
        return previous;
    }

    public static HostActions getActions() {
        return actions;
    }

    // --- called by the game -------------------------------------------------------------------------------

    /** The game has started. */
    public static void initGame() {
        actions.initGame();
    }

    /** Shows an advertisement; one that earns the reward is reported through nativeShowAdSucess. */
    public static void showAd() {
        actions.showAd();
    }

    /** True when the system language is Chinese. */
    public static boolean isSystemCh() {
        return actions.isSystemCh();
    }

    /** Shares the game, with the screenshot at imagePath when it is not null. */
    public static void showShare(String imagePath) {
        actions.showShare(imagePath);
    }

    /** Opens the game's rating page. */
    public static void showRateGame() {
        actions.showRateGame();
    }

    /** Starts the purchase of a store product; a completed one is reported through nativeIapSuccess. */
    public static void showIAp(String productId) {
        actions.showIAp(productId);
    }

    /** Opens an e-mail to the makers. */
    public static void shareByEmail() {
        actions.shareByEmail();
    }

    /** True when the network can be reached. */
    public static boolean isNetOk() {
        return actions.isNetOk();
    }

    // --- the game's native entry points -------------------------------------------------------------------

    /** An advertisement was watched to its end: 500 coins. */
    public static native void nativeShowAdSucess();

    /** A purchase completed: the coins of the product. */
    public static native void nativeIapSuccess(String productId);

    /** The text of a localization key in the game's language, or null for an unknown key. */
    public static native String nativeGetLocalizationText(String key);
}
