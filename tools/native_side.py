#!/usr/bin/env python3
"""A desktop native side for Lumo: stands in for the phone's SDK behind the message bridge, so the
game's ad, login and analytics flows can be run and seen on the desktop.

    build/lumo play --native-side "tools/native_side.py --video-result 1 --log /tmp/native.log"

It speaks JSON lines over standard input and output (docs/native-bridge.md): the game sends
{"send": CODE, "msg": TEXT} and {"ask": METHOD, "id": N}; this side answers every question at once
with {"answer": N, "value": ...} and reports results as {"type": CODE, "msg": TEXT}.
"""
import argparse
import heapq
import json
import os
import select
import sys
import time

# Game-to-native codes it acts on, and native-to-game codes it sends.
INIT_SDK, LOGIN, SHOW_INTERS, BANNER, SHOW_REWARDED, EXIT, UM_CUSTOM_EVENT = 0, 1, 3, 4, 5, 8, 20
INIT_OK, LOGIN_OK, LOGIN_FAIL, ON_RESULT = 0, 2, 3, 7


def yes_no(text):
    if text not in ("yes", "no"):
        raise argparse.ArgumentTypeError("use yes or no")
    return text == "yes"


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("--video", type=yes_no, default=True, help="is a rewarded video available (getVideoFlag)")
    p.add_argument("--video-result", default="1",
                   help='the "msg" of the result of a rewarded video: "1" watched, anything else failed, '
                        '"none" for no result at all')
    p.add_argument("--inters", type=yes_no, default=True, help="is an interstitial available (getIntersFlag)")
    p.add_argument("--big-native", type=yes_no, default=False, help="is a large native ad available")
    p.add_argument("--exit", type=yes_no, default=False, help="does the native side own the exit dialog")
    p.add_argument("--channel", type=int, default=1238, help="the store channel (requestChannelValue)")
    p.add_argument("--login", type=yes_no, default=True, help="does a login succeed")
    p.add_argument("--delay", type=float, default=0.0, help="seconds before each result is sent")
    p.add_argument("--fail", default="none",
                   help="none; exit-after:N (end after N lines from the game); hang-after:N (stop reading "
                        "and answering after N lines); garbage (send malformed lines first)")
    p.add_argument("--log", help="append every line the game sends to this file")
    return p.parse_args(argv)


def main(argv):
    args = parse_args(argv)
    out = sys.stdout
    log = open(args.log, "a", encoding="utf-8") if args.log else None
    pending = []  # (time, order, line) of results still to send
    order = 0

    def emit(line):
        out.write(line + "\n")
        out.flush()

    def later(kind, msg):
        nonlocal order
        order += 1
        heapq.heappush(pending, (time.monotonic() + args.delay, order, json.dumps({"type": kind, "msg": msg})))

    if args.fail == "garbage":
        for line in ("not json", "[1,2]", '{"type": "seven", "msg": ""}', '{"type": 7}', '{"type": 99, "msg": ""}',
                     '{"type": 7.5, "msg": "1"}', '{"answer": "x"}', "x" * 70000):
            emit(line)
    limit_kind, _, limit = args.fail.partition(":")
    limit = int(limit) if limit else None

    answers = {"getVideoFlag": args.video, "getIntersFlag": args.inters, "getBigNativeFlag": args.big_native,
               "isSupportExit": args.exit, "requestChannelValue": args.channel}
    stdin = sys.stdin.buffer
    buffered = b""
    seen = 0
    while True:
        timeout = max(0.0, pending[0][0] - time.monotonic()) if pending else None
        ready, _, _ = select.select([stdin], [], [], timeout)
        while pending and pending[0][0] <= time.monotonic():
            emit(heapq.heappop(pending)[2])
        if not ready:
            continue
        chunk = os.read(stdin.fileno(), 65536)
        if not chunk:
            return 0  # the game closed its end
        buffered += chunk
        while b"\n" in buffered:
            raw, buffered = buffered.split(b"\n", 1)
            seen += 1
            if limit_kind == "exit-after" and seen > limit:
                return 3
            if limit_kind == "hang-after" and seen > limit:
                while True:
                    time.sleep(3600)
            try:
                line = json.loads(raw)
            except ValueError:
                print("native side: a line that is not JSON", file=sys.stderr)
                continue
            if log:
                log.write(json.dumps(line, ensure_ascii=False) + "\n")
                log.flush()
            if "ask" in line:
                emit(json.dumps({"answer": line.get("id"), "value": answers.get(line["ask"], False)}))
                continue
            code = line.get("send")
            if code == INIT_SDK:
                later(INIT_OK, "")
            elif code == LOGIN:
                later(LOGIN_OK if args.login else LOGIN_FAIL, "desktop")
            elif code == SHOW_REWARDED and args.video_result != "none":
                later(ON_RESULT, args.video_result)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
