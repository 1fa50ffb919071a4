package com.lumo.bridge;

/** The game's entry point for the native side's messages: {"type": CODE, "msg": TEXT}. */
public final class NativeBridge {
    private NativeBridge() {}

    public static native void sendToGame(String text);
}
