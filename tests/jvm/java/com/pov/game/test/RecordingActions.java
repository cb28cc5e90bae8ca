package com.pov.game.test;

import com.pov.game.HostActions;
import java.util.ArrayList;
import java.util.List;

/**
 * A host that remembers every call with its arguments, written in plain ASCII: a string argument in quotes
 * with each character outside ASCII as \\u{hex code point}, a null one as null. It answers the two questions
 * from its settings, and can be told to throw from showIAp and isSystemCh.
 */
public final class RecordingActions implements HostActions {
    private static final List<String> calls = new ArrayList<>();
    public static volatile boolean chinese = false;
    public static volatile boolean network = true;
    public static volatile boolean throwing = false;

    public static synchronized String takeCalls() {
        String all = String.join("\n", calls);
        calls.clear();
        return all;
    }

    private static synchronized void record(String call) {
        calls.add(call);
    }

    public static String describe(String s) {
        if (s == null) {
            return "null";
        }
        StringBuilder out = new StringBuilder("\"");
        s.codePoints().forEach(c -> {
            if (c >= 0x20 && c < 0x7f) {
                out.append((char) c);
            } else {
                out.append("\\u{").append(Integer.toHexString(c).toUpperCase()).append('}');
            }
        });
        return out.append('"').toString();
    }

    @Override
    public void initGame() {
        record("initGame()");
    }

    @Override
    public void showAd() {
        record("showAd()");
    }

    @Override
    public boolean isSystemCh() {
        record("isSystemCh()");
        if (throwing) {
            throw new IllegalStateException("no locale for the test");
        }
        return chinese;
    }

    @Override
    public void showShare(String imagePath) {
        record("showShare(" + describe(imagePath) + ")");
    }

    @Override
    public void showRateGame() {
        record("showRateGame()");
    }

    @Override
    public void showIAp(String productId) {
        record("showIAp(" + describe(productId) + ")");
        if (throwing) {
            throw new UnsupportedOperationException("the store is closed for the test");
        }
    }

    @Override
    public void shareByEmail() {
        record("shareByEmail()");
    }

    @Override
    public boolean isNetOk() {
        record("isNetOk()");
        return network;
    }
}
