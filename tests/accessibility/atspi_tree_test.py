#!/usr/bin/env python3
"""Reads the running program's window the way a screen reader does, over AT-SPI.

On an X server, session bus and accessibility bus of its own, it starts Lumbra5 on the built-in
station and checks: every push button has a name, the player's buttons carry the window's words,
the song title is a label, the hidden page is not in the tree, and pressing "切歌" through the
accessibility action skips the song (the title changes and the change is announced). Last it
quits through the desktop's media-player interface while the reader's bus is up: the program must
end with status 0 and without a sanitizer's report.

    atspi_tree_test.py <Lumbra5> <demo folder>

Exit 77 (skipped) when a tool is missing, except under CI=true where that fails.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PLACEHOLDER_TITLE = "Say Hello"


def missing(what):
    print(f"{what} is not installed")
    sys.exit(1 if os.environ.get("CI") == "true" else 77)


def fail(message, log=None):
    print("FAIL:", message)
    if log and os.path.exists(log):
        with open(log, encoding="utf-8", errors="replace") as f:
            print("--- program output\n" + "".join(f.readlines()[-30:]))
    sys.exit(1)


def check_tools():
    for tool in ("Xvfb", "dbus-run-session", "dbus-send"):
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


def start_x(tmp, procs):
    read_end, write_end = os.pipe()
    procs.append(subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                                  pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        fail("Xvfb did not start")
    return ":" + number


SANITIZER_REPORT = re.compile(r"ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer")


def quit_cleanly(program, log):
    """Asks the program to quit as a desktop's player widget does, and checks how it ended."""
    subprocess.run(["dbus-send", "--session", "--type=method_call", "--dest=org.mpris.MediaPlayer2.Lumbra5",
                    "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"], check=True)
    try:
        status = program.wait(timeout=60)
    except subprocess.TimeoutExpired:
        fail("the program did not quit", log)
    with open(log, encoding="utf-8", errors="replace") as f:
        report = [line for line in f if SANITIZER_REPORT.search(line)]
    if status != 0 or report:
        fail(f"quitting ended with status {status}" + (f" and a sanitizer report: {report[:3]}" if report else ""), log)
    print("quit with status 0")


def walk(acc, depth=0):
    yield acc
    if depth > 40:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def main():
    program, demo = sys.argv[1], sys.argv[2]
    procs = []
    tmp = tempfile.mkdtemp(prefix="lumbra-atspi-")
    log = os.path.join(tmp, "program.log")
    try:
        os.environ["DISPLAY"] = start_x(tmp, procs)
        procs.append(subprocess.Popen([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1)

        env = dict(os.environ)
        for sub in ("home", "config", "cache", "runtime"):
            os.makedirs(os.path.join(tmp, sub), mode=0o700)
        env.update({
            "HOME": os.path.join(tmp, "home"), "XDG_CONFIG_HOME": os.path.join(tmp, "config"),
            "XDG_CACHE_HOME": os.path.join(tmp, "cache"), "XDG_RUNTIME_DIR": os.path.join(tmp, "runtime"),
            "LUMBRA_MUSIC_DIR": os.path.join(tmp, "no-music"), "LUMBRA_DEMO_DIR": demo,
            "LUMBRA_NO_UPDATE_AGENT": "1", "QT_QPA_PLATFORM": "xcb",
            # The bridge also starts when the desktop says a reader runs; here nobody says so.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QTWEBENGINE_CHROMIUM_FLAGS": "--no-sandbox --disable-gpu",
        })
        env.pop("LUMBRA_SERVICE_URL", None)
        with open(log, "w") as out:
            procs.append(subprocess.Popen([program], env=env, stdout=out, stderr=subprocess.STDOUT))

        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import GLib
        import pyatspi

        heard = []
        pyatspi.Registry.registerEventListener(lambda e: heard.append((e.source, e.type)),
                                               "object:property-change:accessible-name")
        context = GLib.MainContext.default()

        def pump(seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                while context.iteration(False):
                    pass
                time.sleep(0.05)

        def wait_for(what, condition, seconds):
            end = time.monotonic() + seconds
            while time.monotonic() < end:
                if procs[-1].poll() is not None:
                    fail(f"the program ended ({procs[-1].returncode}) while waiting for {what}", log)
                try:
                    found = condition()
                except Exception:  # the tree changes under the walk
                    found = None
                if found:
                    return found
                pump(0.25)
            fail(f"timed out waiting for {what}", log)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name == "Lumbra5":
                    return app
            return None

        app = wait_for("the program on the accessibility bus", application, 60)

        def title_label():
            for acc in walk(app):
                if acc.getRole() == pyatspi.ROLE_LABEL and acc.description == "歌名":
                    acc.clear_cache()
                    if acc.name and acc.name != PLACEHOLDER_TITLE and acc.getState().contains(pyatspi.STATE_SHOWING):
                        return acc
            return None

        title = wait_for("the first song's title as a label", title_label, 90)
        first_title = title.name

        buttons = [acc for acc in walk(app) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        names = [b.name for b in buttons]
        print("push buttons:", names)
        unnamed = [b for b in buttons if not b.name]
        if unnamed:
            fail(f"{len(unnamed)} push buttons have no name")
        for expected in ("频道列表", "设置", "反馈", "关闭", "下载这首歌", "切歌", "静音", "分享"):
            if expected not in names:
                fail(f"no push button named {expected}")
        if "暂停" not in names and "播放" not in names:
            fail("the play button is named neither 暂停 nor 播放")
        roles = {acc.getRole() for acc in walk(app)}
        if pyatspi.ROLE_DOCUMENT_WEB in roles or pyatspi.ROLE_DOCUMENT_FRAME in roles:
            fail("the hidden page shows in the tree")

        skip = next(b for b in buttons if b.name == "切歌")
        action = skip.queryAction()
        if action.nActions < 1 or not action.doAction(0):
            fail("the skip button's action could not be done")

        def moved_on():
            title.clear_cache()
            return title.name if title.name and title.name not in (first_title, PLACEHOLDER_TITLE) else None

        second = wait_for("the title after 切歌", moved_on, 60)
        pump(1)
        if not any(t == "object:property-change:accessible-name" and s == title for s, t in heard):
            fail("the new title was not announced")
        print(f"skipped from {first_title!r} to {second!r}")

        # The settings, opened through the reader too: page tabs, colour swatches as named radio
        # buttons, and again no button without a name.
        settings = next(b for b in buttons if b.name == "设置")
        settings.queryAction().doAction(0)

        def swatches():
            found = [acc for acc in walk(app) if acc.getRole() == pyatspi.ROLE_RADIO_BUTTON
                     and acc.getState().contains(pyatspi.STATE_SHOWING)]
            return found if len(found) == 21 else None

        radios = wait_for("the 21 colour swatches", swatches, 20)
        if not all(r.name for r in radios) or len({r.name for r in radios}) != 21:
            fail(f"swatches without distinct names: {[r.name for r in radios]}")
        tabs = [acc.name for acc in walk(app) if acc.getRole() == pyatspi.ROLE_PAGE_TAB]
        if tabs != ["显示设置", "常规设置", "网络设置"]:
            fail(f"settings tabs read {tabs}")
        names = [acc.name for acc in walk(app) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        print("settings push buttons:", names)
        if not all(names) or "确定" not in names or "取消" not in names:
            fail("a settings button has no name")
        quit_cleanly(procs[-1], log)
        print("PASS")
    finally:
        for p in reversed(procs):
            p.terminate()
        for p in reversed(procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    check_tools()
    if os.environ.get("LUMBRA_ATSPI_PRIVATE_BUS") != "1":
        # A session bus of its own, which the accessibility bus registers on.
        env = dict(os.environ, LUMBRA_ATSPI_PRIVATE_BUS="1")
        sys.exit(subprocess.call(["dbus-run-session", "--", sys.executable, __file__] + sys.argv[1:], env=env))
    main()
