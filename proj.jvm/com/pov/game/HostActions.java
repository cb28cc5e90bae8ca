package com.pov.game;

/** What the host does for each of the game's calls (see {@link KobalActivity}). */
public interface HostActions {
    void initGame();

    void showAd();

    boolean isSystemCh();

    void showShare(String imagePath);

    void showRateGame();

    void showIAp(String productId);

    void shareByEmail();

    boolean isNetOk();
}
