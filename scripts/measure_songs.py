"""Songs, charts and measured runs shared by the measuring scripts (scripts/measure-memory,
scripts/measure-performance). Long songs and charts are made from the bundled demo06 instead of
being kept as files."""
import json
import os
import pathlib
import resource
import shutil
import signal
import subprocess
import tempfile
import time
import wave

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
SOURCE_ID = "demo06"
CHART_DIR = "Game/Dovrelin/Chart"
MUSIC_DIR = "Game/Dovrelin/Music"
TABLE = "Game/Dovrelin/MusicTable/musicTable_1.json"


def bundled_chart(song=SOURCE_ID):
    return json.loads((CONTENT / CHART_DIR / f"{song}.json").read_text())


def decode_bundled(work):
    """The bundled song's audio as 16-bit PCM: (channels, rate, bytes)."""
    wav = work / "source.wav"
    subprocess.run(["lame", "--quiet", "--decode", str(CONTENT / MUSIC_DIR / f"{SOURCE_ID}.mp3"), str(wav)],
                   check=True)
    with wave.open(str(wav)) as w:
        assert w.getsampwidth() == 2
        return w.getnchannels(), w.getframerate(), w.readframes(w.getnframes())


def make_song(path, minutes, channels, rate, pcm):
    """The bundled audio repeated to `minutes`, encoded as 128 kbit/s stereo at 44.1 kHz."""
    frame = 2 * channels
    want = int(minutes * 60 * rate) * frame
    lame = subprocess.Popen(["lame", "--quiet", "-r", "-s", str(rate / 1000), "--bitwidth", "16", "--signed",
                             "--little-endian", "-m", "m" if channels == 1 else "j", "--resample", "44.1",
                             "-b", "128", "-", str(path)], stdin=subprocess.PIPE, stderr=subprocess.DEVNULL)
    written = 0
    while written < want:
        piece = pcm[:want - written]
        lame.stdin.write(piece)
        written += len(piece)
    lame.stdin.close()
    if lame.wait() != 0:
        raise SystemExit(f"lame failed making {path}")


def chart_period(source):
    """Seconds from one copy of a chart to the next when repeated: its last road event plus a short straight."""
    return 0.5 + max(p["startTime"] for t in source["PointData"] if t["title"] == "Road" for p in t["data"])


def make_chart(path, seconds):
    """The bundled chart repeated end to end up to two seconds before the song's end."""
    source = bundled_chart()
    period = chart_period(source)
    end = seconds - 2.0
    copies = int(end // period) + 1
    for track in source["PointData"]:
        events = track["data"]
        track["data"] = [dict(p, startTime=p["startTime"] + k * period, endTime=p["endTime"] + k * period)
                         for k in range(copies) for p in events if p["endTime"] + k * period <= end]
    path.write_text(json.dumps(source))
    return end


def repeat_chart(path, copies):
    """The bundled chart repeated `copies` times end to end, every event kept, as the benchmarks'
    repeated charts are made. Returns (events, seconds the copies last)."""
    source = bundled_chart()
    period = chart_period(source)
    events = 0
    for track in source["PointData"]:
        one = track["data"]
        track["data"] = [dict(p, startTime=p["startTime"] + k * period, endTime=p["endTime"] + k * period)
                         for k in range(copies) for p in one]
        events += len(track["data"])
    path.write_text(json.dumps(source))
    return events, period * copies


def tile_chart(path, tiles):
    """A valid chart of `tiles` normal tiles 0.05 s apart on a ten-second road (the form the
    chart-inspect benchmark and the reproduction tool for big charts use). Returns its events."""
    tempo = [{"tag": "Tempo_n", "startTime": round(k * 0.05, 3), "endTime": round(k * 0.05, 3)} for k in range(tiles)]
    road = [{"tag": "Road_Reset", "startTime": 0, "endTime": 0}, {"tag": "Road_Reset", "startTime": 10, "endTime": 10}]
    path.write_text(json.dumps({"PointData": [{"title": "Road", "data": road}, {"title": "Tempo", "data": tempo}]}))
    return tiles + 2


def content_copy(work):
    """A copy of the content tree in `work`, to be served over file:// and given new songs."""
    tree = work / "content"
    shutil.copytree(CONTENT, tree)
    return tree


def add_songs(tree, songs):
    """Adds free catalogue rows to the copied tree's music table, one per (id, audio path, chart path)."""
    table_path = tree / TABLE
    table = json.loads(table_path.read_text())
    first = table[0]
    for sid, audio, chart in songs:
        table.append(dict(first, musicId=sid, orderNumber=str(100 + len(table)), musicName=sid,
                          musicFile=f"{MUSIC_DIR}/{pathlib.Path(audio).name}",
                          json_LUMO=f"{CHART_DIR}/{pathlib.Path(chart).name}",
                          coverFile=f"{MUSIC_DIR}/{SOURCE_ID}.jpg", unlockType="free", unlockCost=0))
    table_path.write_text(json.dumps(table, ensure_ascii=False))


class Measured:
    """One run of a command under `/usr/bin/time -v`."""

    def __init__(self, returncode, stdout, stderr, rss_mb, wall, timed_out, limit_gb):
        self.returncode, self.stdout, self.stderr = returncode, stdout, stderr
        self.rss_mb, self.wall, self.timed_out, self.limit_gb = rss_mb, wall, timed_out, limit_gb

    def result(self):
        """The `--json` object a run printed last, or None."""
        try:
            return json.loads(self.stdout.strip().splitlines()[-1])
        except (ValueError, IndexError):
            return None

    def last_error(self):
        lines = [line for line in self.stderr.splitlines()
                 if line.strip() and not line.startswith("\t") and not line.startswith("Command ")]
        return lines[-1][:120] if lines else "no output"

    def failure(self):
        """Why the run did not finish, in words, or None when it did."""
        if self.timed_out:
            return f"did not finish in {self.wall:.0f} s"
        if self.returncode < 0:
            why = f"killed by signal {-self.returncode}"
            return f"over {self.limit_gb:g} GB? ({why})" if self.limit_gb else why
        if self.returncode != 0:
            why = f"exit {self.returncode}: {self.last_error()}"
            if self.limit_gb and ("memory" in self.stderr.lower() or "bad_alloc" in self.stderr):
                why = f"over {self.limit_gb:g} GB ({why})"
            return why
        return None


def _wait(pid, deadline, group):
    """Waits for `pid`, killing its process group at `deadline`: (status, rusage, timed out)."""
    while deadline is not None:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            return status, usage, False
        if time.monotonic() >= deadline:
            os.killpg(group, signal.SIGKILL)
            break
        time.sleep(0.05)
    _, status, usage = os.wait4(pid, 0)
    return status, usage, deadline is not None


def measured_run(command, env=None, timeout=None, limit_gb=None, prefix=()):
    """Runs `command` and takes its peak resident memory from the kernel's account of it (what
    `/usr/bin/time -v` reports), killed after `timeout` seconds and limited to `limit_gb` of
    address space when given. With a `prefix` (a display wrapper) the command runs under
    `/usr/bin/time -v` inside it, so the wrapper's own processes are not counted."""
    preexec = None
    if limit_gb:
        cap = int(limit_gb * 1024 ** 3)

        def preexec():
            resource.setrlimit(resource.RLIMIT_AS, (cap, cap))
    argv = list(prefix) + ["/usr/bin/time", "-v"] + list(command) if prefix else list(command)
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        start = time.monotonic()
        child = subprocess.Popen(argv, stdout=out, stderr=err, env=env, preexec_fn=preexec, start_new_session=True)
        status, usage, timed_out = _wait(child.pid, start + timeout if timeout else None, child.pid)
        child.returncode = os.waitstatus_to_exitcode(status)  # reaped here, not by Popen
        wall = time.monotonic() - start
        out.seek(0)
        err.seek(0)
        stdout, stderr = out.read(), err.read()
    rss_kb = usage.ru_maxrss
    if prefix:
        rss = next((line.split(":")[1].strip() for line in stderr.splitlines() if "Maximum resident set size" in line),
                   None)
        if rss is None and not timed_out:
            raise SystemExit("no figure from /usr/bin/time:\n" + stderr[-2000:])
        rss_kb = int(rss) if rss else 0
    return Measured(child.returncode, stdout, stderr, rss_kb / 1024.0, wall, timed_out, limit_gb)


def peak_mb(command, env=None):
    """Peak resident memory (MB) of a `--json` run and the song time it reached, in words."""
    run = measured_run(command, env=env)
    result = run.result()
    try:
        reached = f"{result['songSeconds']:.0f} s"
    except (TypeError, KeyError):
        reached = f"exit {run.returncode}: " + run.last_error()
    return run.rss_mb, reached
