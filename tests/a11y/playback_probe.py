#!/usr/bin/python3
"""What edita's speech really plays: a private PulseAudio with a null sink is started (as an
unprivileged user when run as root, which it refuses), its monitor recorded through pacat while
edita runs on the X display with speech on and keys are typed at set times (xdotool); the
recording is measured (sox writes it as a WAV and gives its statistics; the sound's spans are
found from 5 ms frames of it).

  cut    a key 1.5 s into the opening announcement
  burst  ten keys 150 ms apart, once the opening is over (a key, then a pause first)

One line a finding, "WHAT<TAB>VALUE", on standard output, times in seconds on the recording's
own clock: "key<TAB>NAME<TAB>T" for each key sent, "span<TAB>START<TAB>END" for each stretch of
sound (none quieter than the threshold for kGapS); a key's first time is when xdotool was started,
its second when it had sent the key, "stat<TAB>..." sox's figures, and edita's
result and status last.
Usage: playback_probe.py EDITA cut|burst WORKDIR
"""
import array
import os
import pwd
import shutil
import subprocess
import sys
import threading
import time

from atspi_common import say, until

RATE = 22050
FRAME = RATE // 200  # 5 ms
QUIET = 400  # of 32767: espeak-ng's quietest speech is well above, the null sink's silence is 0
kGapS = 0.015


class Recorder:
    """pacat reading the sink's monitor; each piece timed as it arrives, so a sample's time on
    the monotonic clock is known to within the recorder's latency (the earliest arrival bounds
    it)."""

    def __init__(self, env):
        self.data = bytearray()
        self.offset = None  # monotonic time of sample 0
        self.proc = subprocess.Popen(["pacat", "--record", "--raw", "--device=edita_null.monitor", "--rate=%d" % RATE,
                                      "--channels=1", "--format=s16le", "--latency-msec=5"],
                                     stdout=subprocess.PIPE, env=env)
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        while True:
            piece = os.read(self.proc.stdout.fileno(), 4096)
            if not piece:
                return
            now = time.monotonic()
            self.data += piece
            start = now - (len(self.data) // 2) / RATE
            if self.offset is None or start < self.offset:
                self.offset = start

    def at(self, monotonic):
        return monotonic - self.offset

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join(5)


def spans(samples):
    found = []
    start = None
    quiet = 0
    gap = int(kGapS * 200)
    for i in range(0, len(samples) - FRAME, FRAME):
        loud = max(max(samples[i:i + FRAME]), -min(samples[i:i + FRAME])) >= QUIET
        t = i / RATE
        if loud:
            if start is None:
                start = t
            quiet = 0
            end = t + FRAME / RATE
        elif start is not None:
            quiet += 1
            if quiet >= gap:
                found.append((start, end))
                start = None
    if start is not None:
        found.append((start, end))
    return found


def server(work):
    """A private PulseAudio on a socket in work; its process."""
    run = os.path.join(work, "pulse-run")
    os.makedirs(run, exist_ok=True)
    command = ["pulseaudio", "--daemonize=no", "-n", "--exit-idle-time=-1", "--log-target=stderr",
               "-L", "module-native-protocol-unix socket=%s/native auth-anonymous=1" % run,
               "-L", "module-null-sink sink_name=edita_null rate=%d channels=1 norewinds=1" % RATE]
    env = {"HOME": run, "XDG_RUNTIME_DIR": run, "PATH": "/usr/bin:/bin"}
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        os.chown(run, nobody.pw_uid, nobody.pw_gid)
        command = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid, "--clear-groups"] + command
    log = open(os.path.join(work, "pulseaudio.log"), "w")
    proc = subprocess.Popen(command, env=env, stdout=log, stderr=log)
    socket = os.path.join(run, "native")
    if until(lambda: True if os.path.exists(socket) else None, 10) is None:
        proc.kill()
        raise RuntimeError("the private PulseAudio did not start (%s)" % os.path.join(work, "pulseaudio.log"))
    return proc, "unix:" + socket


def key(recorder, name):
    """Sends a key; its time is taken before xdotool starts, so a delay measured from it is
    never shorter than the real one."""
    sent = time.monotonic()
    subprocess.run(["xdotool", "key", name], check=True)
    say("key", "%s\t%.3f\t%.3f" % (name, recorder.at(sent), recorder.at(time.monotonic())))


def main():
    program, mode, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    pulse, address = server(work)
    env = dict(os.environ)
    env["PULSE_SERVER"] = address
    env["LANGUAGE"] = "en"
    for name in ("EDITA_SPEECH", "EDITA_SPEECH_RECORD", "EDITA_A11Y", "DBUS_SESSION_BUS_ADDRESS"):
        env.pop(name, None)
    title = "Playback"
    recorder = Recorder(env)
    edita = None
    try:
        until(lambda: True if recorder.offset is not None else None, 10)
        edita = subprocess.Popen([program, "--backend", "x11", "--speak", "--title", title, "--text",
                                  "Order 4711 for the warehouse"], stdout=subprocess.PIPE, text=True, env=env)
        wid = subprocess.run(["xdotool", "search", "--sync", "--name", "^%s$" % title], check=True,
                             capture_output=True, text=True).stdout.split()[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
        shown = time.monotonic()
        if mode == "cut":
            time.sleep(max(0.0, shown + 1.5 - time.monotonic()))
            key(recorder, "x")
            time.sleep(2.0)
        else:
            # The opening cut short by a key, then quiet, then the burst.
            time.sleep(0.3)
            key(recorder, "a")
            time.sleep(2.0)
            start = time.monotonic()
            for i, name in enumerate("bcdefghijk"):
                time.sleep(max(0.0, start + 0.15 * i - time.monotonic()))
                key(recorder, name)
            time.sleep(2.5)
        key(recorder, "Escape")
        out, _ = edita.communicate(timeout=20)
        time.sleep(1.5)
        recorder.stop()
        say("result", out.rstrip("\n"))
        say("status", edita.returncode)
    finally:
        if edita is not None and edita.poll() is None:
            edita.kill()
        if recorder.proc.poll() is None:
            recorder.stop()
        pulse.terminate()
        pulse.wait()
    raw = os.path.join(work, "played.raw")
    wav = os.path.join(work, "played.wav")
    with open(raw, "wb") as f:
        f.write(recorder.data)
    subprocess.run(["sox", "-t", "raw", "-r", str(RATE), "-e", "signed", "-b", "16", "-c", "1", raw, wav], check=True)
    stat = subprocess.run(["sox", wav, "-n", "stat"], capture_output=True, text=True).stderr
    for line in stat.splitlines():
        if ":" in line:
            what, value = line.split(":", 1)
            say("stat", "%s\t%s" % (what.strip(), value.strip()))
    samples = array.array("h", bytes(recorder.data[:len(recorder.data) // 2 * 2]))
    for start, end in spans(samples):
        say("span", "%.3f\t%.3f" % (start, end))


main()
