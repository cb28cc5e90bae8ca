package com.pov.game;

import java.net.NetworkInterface;
import java.net.SocketException;
import java.util.Collections;
import java.util.Locale;
import java.util.Map;
import java.util.concurrent.ConcurrentHashMap;
import java.util.concurrent.atomic.AtomicLong;

/**
 * The host for a desktop VM: what the desktop program's own host does, written in Java.
 *
 * <ul>
 *   <li>the language: {@link Locale#getDefault()} (the program passes --lang on as user.language);
 *   <li>the network: reachable when an interface other than the loopback is up;
 *   <li>an advertisement: a Java thread waits two seconds (property kobal.adMillis), then reports it;
 *   <li>a purchase: confirmed at once when the program runs headless (property kobal.headless), else asked
 *       in the program's dialog; only the first answer to a purchase counts;
 *   <li>share, rating and e-mail: a line in the game's log.
 * </ul>
 */
public final class JvmHost implements HostActions {
    private static final Map<Long, String> pendingPurchases = new ConcurrentHashMap<>();
    private static final AtomicLong nextPurchase = new AtomicLong(1);
    private static final AtomicLong nextAdvertisement = new AtomicLong(1);

    /** Writes to the game's log, or to the error stream while the game's natives are not bound. */
    static void log(String line) {
        try {
            KobalNativeGlue.nativeLog(line);
        } catch (UnsatisfiedLinkError unbound) {
            System.err.println(line);
        }
    }

    @Override
    public void initGame() {
        log("JvmHost: the game has started");
    }

    @Override
    public void showAd() {
        long millis = Long.getLong("kobal.adMillis", 2000L);
        log(String.format(Locale.ROOT, "JvmHost: advertisement for %.1f s", millis / 1000.0));
        Thread player = new Thread(() -> {
            try {
                Thread.sleep(millis);
            } catch (InterruptedException stopped) {
                return;
            }
            log("JvmHost: advertisement watched");
            KobalActivity.nativeShowAdSucess();
        }, "kobal-advertisement-" + nextAdvertisement.getAndIncrement());
        player.setDaemon(true);
        player.start();
    }

    @Override
    public boolean isSystemCh() {
        return "zh".equals(Locale.getDefault().getLanguage());
    }

    @Override
    public void showShare(String imagePath) {
        if (imagePath != null) {
            log("JvmHost: share the game with the image " + imagePath);
        } else {
            log("JvmHost: share the game without an image");
        }
    }

    @Override
    public void showRateGame() {
        log("JvmHost: open the rating page");
    }

    @Override
    public void showIAp(String productId) {
        if (productId == null) {
            log("JvmHost: purchase without a product id ignored");
            return;
        }
        log("JvmHost: purchase of " + productId + " requested");
        long token = nextPurchase.getAndIncrement();
        pendingPurchases.put(token, productId);
        if (Boolean.getBoolean("kobal.headless") || !KobalNativeGlue.nativeConfirmPurchase(token, productId)) {
            purchaseAnswered(token, true);
        }
    }

    /** The answer to a purchase; a second answer to the same purchase is ignored. */
    public static void purchaseAnswered(long token, boolean confirmed) {
        String productId = pendingPurchases.remove(token);
        if (productId == null) {
            log("JvmHost: purchase " + token + " already answered; this answer is ignored");
            return;
        }
        if (!confirmed) {
            log("JvmHost: purchase of " + productId + " cancelled");
            return;
        }
        log("JvmHost: purchase of " + productId + " completed");
        KobalActivity.nativeIapSuccess(productId);
    }

    @Override
    public void shareByEmail() {
        log("JvmHost: open an e-mail to the makers");
    }

    @Override
    public boolean isNetOk() {
        try {
            for (NetworkInterface nic : Collections.list(NetworkInterface.getNetworkInterfaces())) {
                if (nic.isUp() && !nic.isLoopback()) {
                    return true;
                }
            }
        } catch (SocketException unreadable) {
            log("JvmHost: the network interfaces cannot be read: " + unreadable.getMessage());
        }
        return false;
    }
}
