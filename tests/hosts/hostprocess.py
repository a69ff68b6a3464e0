"""A host program the tests drive: commands written to its standard input, its "WHAT<TAB>VALUE"
lines read as they come, on a thread of their own."""
import os
import queue
import subprocess
import threading

from desktop import PATIENCE


class HostProcess:
    def __init__(self, command, environment):
        # The sanitized build's libraries need their runtime preloaded into the interpreter,
        # whose own allocations live until exit.
        preload = os.environ.get("EDITA_TEST_HOST_PRELOAD")
        if preload:
            environment = dict(environment, LD_PRELOAD=preload, ASAN_OPTIONS="detect_leaks=0:abort_on_error=1")
        self.process = subprocess.Popen(command, env=environment, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.seen = []
        self.errors = []
        self.readers = [threading.Thread(target=self._read, args=(self.process.stdout, self.lines), daemon=True),
                        threading.Thread(target=self._read_errors, daemon=True)]
        for reader in self.readers:
            reader.start()

    @staticmethod
    def _read(stream, into):
        for line in stream:
            into.put(line.rstrip("\n").split("\t"))
        into.put(None)

    def _read_errors(self):
        for line in self.process.stderr:
            self.errors.append(line)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def expect(self, what):
        """The values of the next line of that kind; every line before it is kept in seen."""
        while True:
            try:
                line = self.lines.get(timeout=PATIENCE)
            except queue.Empty:
                raise AssertionError("the host said no %r (it said %r; stderr: %s)"
                                     % (what, self.seen[-5:], "".join(self.errors[-10:]))) from None
            if line is None:
                raise AssertionError("the host ended (%s) before saying %r; stderr: %s"
                                     % (self.process.wait(), what, "".join(self.errors[-20:])))
            self.seen.append(line)
            if line[0] == what:
                return line[1:]

    def told(self, what):
        """The values of the first line of that kind, said already or next."""
        for line in self.seen:
            if line[0] == what:
                return line[1:]
        return self.expect(what)

    def stop(self):
        if self.process.poll() is None:
            try:
                self.send("quit")
            except BrokenPipeError:
                pass
            try:
                self.process.wait(timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        # Its output read to the end, what it said that no one waited for kept in seen too, the
        # pipes are closed.
        for reader in self.readers:
            reader.join(PATIENCE)
        while not self.lines.empty():
            line = self.lines.get()
            if line is not None:
                self.seen.append(line)
        for stream in (self.process.stdin, self.process.stdout, self.process.stderr):
            try:
                stream.close()
            except BrokenPipeError:
                pass
        return self.process.returncode
