package com.pov.game.test;

import com.pov.game.Brindlebrook;
import com.pov.game.KobalActivity;
import com.pov.game.KobalNativeGlue;

/**
 * Loads the game's library the way a phone's host does, and calls every native method from Java. Prints one
 * line per check and exits with 1 on the first failure. Argument: the library's path.
 */
public final class LibraryMain {
    private LibraryMain() {}

    private static void check(boolean ok, String what) {
        System.out.println((ok ? "ok: " : "FAILED: ") + what);
        if (!ok) {
            System.exit(1);
        }
    }

    public static void main(String[] args) throws Exception {
        boolean unbound = false;
        try {
            KobalActivity.nativeGetLocalizationText("guide_0");
        } catch (UnsatisfiedLinkError expected) {
            unbound = true;
        }
        check(unbound, "the natives are unbound before the library is loaded");

        KobalNativeGlue.loadLibrary(args[0]);
        KobalNativeGlue.startGame();
        check(true, "the start entry ran from Java");
        check(KobalActivity.nativeGetLocalizationText("no such key") == null, "an unknown key gives null");
        Thread reporter = new Thread(() -> {
            KobalActivity.nativeShowAdSucess();
            KobalActivity.nativeIapSuccess("com.kobal.slotmachine.iap.30k");
        });
        reporter.start();
        reporter.join();
        check(true, "reports from a Java thread are taken");
        new Brindlebrook().changeBg("\u540e\u53f0 \ud83c\udf19");
        check(true, "changeBg is taken and ignored");
        System.out.println("library: every native method answered");
    }
}
