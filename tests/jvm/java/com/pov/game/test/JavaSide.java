package com.pov.game.test;

import com.pov.game.Brindlebrook;
import com.pov.game.JvmHost;
import com.pov.game.KobalActivity;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.atomic.AtomicInteger;

/** What the tests ask the Java side to do, as a phone's host would do it. */
public final class JavaSide {
    private static final List<Thread> reporters = new ArrayList<>();
    private static final AtomicInteger running = new AtomicInteger();

    private JavaSide() {}

    public static void useRecordingHost() {
        KobalActivity.setActions(new RecordingActions());
    }

    public static void useJvmHost() {
        KobalActivity.setActions(new JvmHost());
    }

    /** The text of a key through the native entry point, called from Java. */
    public static String localizationText(String key) {
        return KobalActivity.nativeGetLocalizationText(key);
    }

    /** True when the native's answer for key is exactly the text whose UTF-8 bytes are expected. */
    public static boolean localizationTextIs(String key, byte[] expected) {
        String text = KobalActivity.nativeGetLocalizationText(key);
        return text != null && text.equals(new String(expected, StandardCharsets.UTF_8));
    }

    /** The code points of a string, as U+XXXX separated by blanks ("null" for null). */
    public static String codePoints(String s) {
        if (s == null) {
            return "null";
        }
        StringBuilder out = new StringBuilder();
        s.codePoints().forEach(c -> out.append(out.length() == 0 ? "" : " ").append(String.format("U+%04X", c)));
        return out.toString();
    }

    /** A string of the given UTF-16 units (to make unpaired surrogates). */
    public static String fromUnits(char[] units) {
        return new String(units);
    }

    /**
     * Starts `threads` Java threads that each make `reports` reports: a purchase of `products[thread %
     * products.length]`, or an advertisement when that id is null. Returns at once.
     */
    public static synchronized void startReporters(int threads, int reports, String[] products) {
        for (int t = 0; t < threads; ++t) {
            String product = products[t % products.length];
            running.incrementAndGet();
            Thread reporter = new Thread(() -> {
                try {
                    for (int i = 0; i < reports; ++i) {
                        if (product == null) {
                            KobalActivity.nativeShowAdSucess();
                        } else {
                            KobalActivity.nativeIapSuccess(product);
                        }
                    }
                } finally {
                    running.decrementAndGet();
                }
            }, "kobal-reporter-" + t);
            reporters.add(reporter);
            reporter.start();
        }
    }

    /** True once every reporter has made all its reports. */
    public static boolean reportersDone() {
        return running.get() == 0;
    }

    /** Waits for every reporter thread (and every advertisement thread of the host) to end. */
    public static void joinAll() throws InterruptedException {
        synchronized (JavaSide.class) {
            for (Thread t : reporters) {
                t.join();
            }
            reporters.clear();
        }
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().startsWith("kobal-advertisement-")) {
                t.join();
            }
        }
    }

    public static void setProperty(String name, String value) {
        System.setProperty(name, value);
    }

    public static void setLocale(String language) {
        java.util.Locale.setDefault(new java.util.Locale(language));
    }

    /** How many live threads the VM knows by this name. */
    public static int threadsNamed(String name) {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().equals(name)) {
                ++n;
            }
        }
        return n;
    }

    /** The app class's background notice, from Java. */
    public static void changeBackground(String text) {
        new Brindlebrook().changeBg(text);
    }
}
