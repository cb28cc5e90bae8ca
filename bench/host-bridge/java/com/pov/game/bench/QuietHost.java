package com.pov.game.bench;

import com.pov.game.HostActions;
import com.pov.game.KobalActivity;

/** A host that does nothing for the game's calls (the call itself is what is timed), and a reporter loop. */
public final class QuietHost implements HostActions {
    private static int calls;

    public static void install() {
        KobalActivity.setActions(new QuietHost());
    }

    /** Makes n purchase reports, one after the other, as a host's thread would. */
    public static void report(int n, String productId) {
        for (int i = 0; i < n; ++i) {
            KobalActivity.nativeIapSuccess(productId);
        }
    }

    @Override
    public void initGame() { ++calls; }

    @Override
    public void showAd() { ++calls; }

    @Override
    public boolean isSystemCh() { return ++calls < 0; }

    @Override
    public void showShare(String imagePath) { ++calls; }

    @Override
    public void showRateGame() { ++calls; }

    @Override
    public void showIAp(String productId) { calls += productId.length(); }

    @Override
    public void shareByEmail() { ++calls; }

    @Override
    public boolean isNetOk() { return ++calls > 0; }
}
