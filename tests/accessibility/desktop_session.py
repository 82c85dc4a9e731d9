"""A desktop of its own for the tests that meet the running program as assistive technology does.

An X server, the session bus and the accessibility bus (which the reader and the program share), and
Lumbra5 on the built-in station with a private home. The tests run their checks inside `Desktop`;
leaving it ends every process it started, last first.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer")


def missing(what):
    print(f"{what} is not installed")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def fail(message, log=None):
    print("FAIL:", message)
    if log and os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as f:
            print(f"--- {os.path.basename(log)}\n" + "".join(f.readlines()[-30:]))
    sys.exit(1)


def check_tools(*more):
    for tool in ("Xvfb", "dbus-run-session", "dbus-send") + more:
        if not shutil.which(tool):
            missing(tool)
    if not os.access(LAUNCHER, os.X_OK):
        missing("at-spi2-core")
    try:
        import gi  # noqa: F401
        gi.require_version("Atspi", "2.0")
        import pyatspi  # noqa: F401  (connects only to a bus that exists; harmless here)
    except (ImportError, ValueError):
        missing("python3-pyatspi")


def run_in_private_session(script):
    """Runs `script` again on a session bus of its own (the accessibility bus registers on it)."""
    if os.environ.get("LUMBRA_ATSPI_PRIVATE_BUS") == "1":
        return
    env = dict(os.environ, LUMBRA_ATSPI_PRIVATE_BUS="1")
    sys.exit(subprocess.call(["dbus-run-session", "--", sys.executable, script] + sys.argv[1:], env=env))


def pump(seconds):
    """Lets pyatspi deliver the events that came in, for about `seconds`."""
    from gi.repository import GLib
    # Listening over a span of time is the point: the loop sleeps in its poll and wakes for each
    # message of the bus, until the span is over.
    loop = GLib.MainLoop()
    GLib.timeout_add(max(1, int(seconds * 1000)), loop.quit)
    loop.run()


def walk(acc, depth=0):
    yield acc
    if depth > 40:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


class Desktop:
    def __init__(self, prefix):
        self.tmp = tempfile.mkdtemp(prefix=prefix)
        self.procs = []
        self.program = None
        self.log = os.path.join(self.tmp, "program.log")

    def __enter__(self):
        self._start_x()
        self._start_accessibility_bus()
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def start(self, argv, **kwargs):
        process = subprocess.Popen(argv, **kwargs)
        self.procs.append(process)
        return process

    def _start_x(self):
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                   pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            fail("Xvfb did not start")
        os.environ["DISPLAY"] = ":" + number

    def _start_accessibility_bus(self):
        self.start([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"]
        self.wait_for("the accessibility bus",
                      lambda: subprocess.run(ask, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0,
                      30, watch_program=False)

    def start_program(self, program, demo):
        env = dict(os.environ)
        for sub in ("home", "config", "cache", "runtime"):
            os.makedirs(os.path.join(self.tmp, sub), mode=0o700)
        env.update({
            "HOME": os.path.join(self.tmp, "home"), "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(self.tmp, "cache"), "XDG_RUNTIME_DIR": os.path.join(self.tmp, "runtime"),
            "LUMBRA_MUSIC_DIR": os.path.join(self.tmp, "no-music"), "LUMBRA_DEMO_DIR": demo,
            "LUMBRA_NO_UPDATE_AGENT": "1", "QT_QPA_PLATFORM": "xcb",
            # The bridge also starts when the desktop says a reader runs; here nobody says so.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QTWEBENGINE_CHROMIUM_FLAGS": "--no-sandbox --disable-gpu",
        })
        env.pop("LUMBRA_SERVICE_URL", None)
        with open(self.log, "w") as out:
            self.program = self.start([program], env=env, stdout=out, stderr=subprocess.STDOUT)

    def wait_for(self, what, condition, seconds, watch_program=True, last_seen=None):
        """condition's first true answer; on timeout the test fails, naming last_seen() if given."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if watch_program and self.program and self.program.poll() is not None:
                fail(f"the program ended ({self.program.returncode}) while waiting for {what}", self.log)
            try:
                found = condition()
            except Exception:  # the tree changes under the walk
                found = None
            if found:
                return found
            pump(0.25)
        seen = ""
        if last_seen:
            try:
                seen = f"; last seen: {last_seen()}"
            except Exception:
                seen = "; the tree changed while it was read"
        fail(f"timed out waiting for {what}{seen}", self.log)

    def application(self):
        """The program on the accessibility bus, or None."""
        import pyatspi
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "Lumbra5":
                return app
        return None

    def quit_program_cleanly(self):
        """Asks the program to quit as a desktop's player widget does, and checks how it ended."""
        subprocess.run(["dbus-send", "--session", "--type=method_call", "--dest=org.mpris.MediaPlayer2.Lumbra5",
                        "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"], check=True)
        try:
            status = self.program.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("the program did not quit", self.log)
        with open(self.log, encoding="utf-8", errors="replace") as f:
            report = [line for line in f if SANITIZER_REPORT.search(line)]
        if status != 0 or report:
            fail(f"quitting ended with status {status}" + (f" and a sanitizer report: {report[:3]}" if report else ""),
                 self.log)
        print("quit with status 0")
