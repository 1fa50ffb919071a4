package com.lumo.bridge;

import java.util.ArrayList;
import java.util.List;

/**
 * Stands in for the game's Android activity in the JNI tests: writes down every message, answers
 * the questions from its fields and reports results the way the native SDK does, some of them from
 * a thread of its own.
 */
public final class FakeActivity {
    public boolean video = true;
    public boolean inters = false;
    public int channel = 1007;
    private final List<String> messages = new ArrayList<>();

    public synchronized void onGameMessage(int code, String msg) {
        messages.add(code + ":" + msg);
        if (code == 1) {
            NativeBridge.sendToGame("{\"type\":\"2\",\"msg\":\"玩家😀\"}");
        } else if (code == 5) {
            Thread t = new Thread(() -> NativeBridge.sendToGame("{\"type\":7,\"msg\":\"1\"}"));
            t.start();
            try {
                t.join();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    public boolean getVideoFlag() { return video; }
    public boolean getIntersFlag() { return inters; }
    public boolean getBigNativeFlag() { return false; }
    public boolean isSupportExit() { throw new IllegalStateException("no exit dialog here"); }
    public int requestChannelValue() { return channel; }

    public synchronized int count() { return messages.size(); }
    public synchronized String message(int i) { return messages.get(i); }
}
