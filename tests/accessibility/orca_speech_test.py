#!/usr/bin/env python3
"""What Orca says to someone listening to the radio: Debian's screen reader on the running program.

On a desktop of its own (desktop_session.py), Orca runs without a speech server; what it would say
is read from its debug log, one "SPEECH OUTPUT" line per utterance. Keys are pressed as a listener
would, and each step waits for what Orca must say:

    Ctrl+Right        the new song's title (once, within 2 s of the window showing it)
    Space             the play state: 已暂停 or 正在播放
    M                 the mute state: 已静音 or 已取消静音
    Up                the volume in %
    Return on 设置    the settings' first control, named as it takes the focus
    → on a colour     the next colour, chosen (selected)
    Escape            设置 again, where the settings were opened from

    orca_speech_test.py <Lumbra5> <demo folder>

Exit 77 (skipped) when a tool is missing, except under CI=true where that fails.
"""
import json
import os
import re
import subprocess
import sys
import time

import desktop_session as ds

PLACEHOLDER_TITLE = "Say Hello"
UTTERANCE = re.compile(r"SPEECH OUTPUT: '(.*?)'(?: voice=\w+)?(?:\{.*\})?$")


class OrcaLog:
    """Orca's debug log, read as it grows."""

    def __init__(self, path):
        self.path = path

    def size(self):
        return os.path.getsize(self.path) if os.path.exists(self.path) else 0

    def lines(self, since=0):
        with open(self.path, encoding="utf-8", errors="replace") as f:
            f.seek(since)
            return f.read().splitlines()

    def said(self, since=0):
        return [m.group(1) for m in map(UTTERANCE.search, self.lines(since)) if m]


def start_orca(desk):
    """Orca with its own settings: speech on, but no speech server (the factory is off), no braille."""
    prefs = os.path.join(desk.tmp, "orca")
    os.makedirs(prefs)
    off = {"enableSpeech": True, "speechServerFactory": "", "speechFactoryModules": [], "enableBraille": False}
    profile = ["Default", "default"]
    conf = {"general": dict(off, startingProfile=profile, activeProfile=profile, profile=profile),
            "profiles": {"default": dict(off, profile=profile, pronunciations={}, keybindings={})},
            "pronunciations": {}, "keybindings": {}}
    with open(os.path.join(prefs, "user-settings.conf"), "w") as f:
        json.dump(conf, f)
    # The log is written line by line, so the test reads each utterance as it comes.
    with open(os.path.join(prefs, "orca-customizations.py"), "w") as f:
        f.write("import orca.debug as d\nif d.debugFile:\n    d.debugFile = open(d.debugFile.name, 'a', buffering=1)\n")
    log = OrcaLog(os.path.join(desk.tmp, "orca.log"))
    env = dict(os.environ, HOME=prefs, GSETTINGS_BACKEND="memory", XDG_RUNTIME_DIR=prefs)
    desk.start(["orca", "-u", prefs, "--debug-file", log.path, "-d", "braille"], env=env,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    desk.wait_for("Orca to start", lambda: any("Startup complete" in line for line in log.lines()) if log.size() else False,
                  60, watch_program=False)
    return log


def main():
    program, demo = sys.argv[1], sys.argv[2]
    with ds.Desktop("lumbra-orca-") as desk:
        orca = start_orca(desk)
        desk.start_program(program, demo)
        import pyatspi
        app = desk.wait_for("the program on the accessibility bus", desk.application, 60)

        def title():
            for acc in ds.walk(app):
                if acc.getRole() == pyatspi.ROLE_LABEL and acc.description == "歌名":
                    acc.clear_cache()
                    if acc.name and acc.name != PLACEHOLDER_TITLE:
                        return acc.name
            return None

        first = desk.wait_for("the first song", title, 90)
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumbra5$"], capture_output=True, text=True).stdout.split()
        if not window:
            ds.fail("no X window named Lumbra5")
        window = window[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        desk.wait_for("Orca in the window", lambda: any("Lumbra5" in u for u in orca.said()), 20)

        def step(keys, what, expect, seconds=10):
            mark = orca.size()
            subprocess.run(["xdotool", "key", keys], check=True)
            said = desk.wait_for(what, lambda: (lambda u: u if any(map(expect, u)) else None)(orca.said(mark)), seconds)
            print(f"{keys}: {said}")
            return said

        # Ctrl+Right: the new title, once, within 2 s of the window showing it.
        mark = orca.size()
        subprocess.run(["xdotool", "key", "ctrl+Right"], check=True)
        second = desk.wait_for("the next song", lambda: (lambda t: t if t and t != first else None)(title()), 60)
        shown = time.monotonic()
        desk.wait_for("Orca saying the new title", lambda: any(second in u for u in orca.said(mark)), 2)
        print(f"ctrl+Right: the title was said {time.monotonic() - shown:.2f} s after the test saw it")
        ds.pump(1)
        said = orca.said(mark)
        print("ctrl+Right:", said)
        if sum(second in u for u in said) != 1:
            ds.fail(f"the new title was said {sum(second in u for u in said)} times")

        step("space", "the play state", lambda u: "已暂停" in u or "正在播放" in u)
        step("m", "the mute state", lambda u: "已静音" in u or "已取消静音" in u)
        step("Up", "the volume in %", lambda u: re.search(r"音量 \d+%", u))

        # The pointer over the volume button opens the volume popup in passing: the keyboard stays in
        # the window and Orca announces no dialog.
        mute = next(acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_TOGGLE_BUTTON and acc.name == "静音"
                    or acc.getRole() == pyatspi.ROLE_PUSH_BUTTON and acc.name == "静音")
        x, y, w, h = mute.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)

        def shown_windows():
            return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(desk.program.pid), ""],
                                      capture_output=True, text=True).stdout.split())

        before = shown_windows()
        mark = orca.size()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2)], check=True)

        def volume_popup():
            return shown_windows() - before or None

        desk.wait_for("the volume popup's window", volume_popup, 10)
        # Silence cannot be waited for: Orca speaks within half a second of an activation.
        ds.pump(1.5)
        active = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        print("the pointer on 静音:", orca.said(mark))
        if active != window:
            ds.fail(f"the volume popup took the activation ({active}, not the main window {window})")
        if any("dialog" in u or "音量" in u for u in orca.said(mark)):
            ds.fail(f"opening the volume popup was announced: {orca.said(mark)}")
        # The window's ground near its left edge, where no control lies.
        subprocess.run(["xdotool", "mousemove", "--window", window, "--sync", "30", "200"], check=True)
        subprocess.run(["xdotool", "click", "1"], check=True)
        desk.wait_for("the volume popup closed by a press in the window", lambda: not volume_popup(), 10)

        # The settings, opened from the button that opens them; Escape comes back to it.
        buttons = {acc.name: acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON}
        mark = orca.size()
        buttons["设置"].queryComponent().grabFocus()
        desk.wait_for("Orca on 设置", lambda: any("设置" in u for u in orca.said(mark)), 10)
        print("the focus on 设置:", orca.said(mark))

        def focused_name():
            found = [acc.name for acc in ds.walk(app) if acc.getState().contains(pyatspi.STATE_FOCUSED)]
            return found[0] if len(found) == 1 and found[0] != "设置" else None

        mark = orca.size()
        subprocess.run(["xdotool", "key", "Return"], check=True)
        inside = desk.wait_for("the focus in the settings", focused_name, 20)
        desk.wait_for(f"Orca naming {inside}", lambda: any(inside in u for u in orca.said(mark)), 10)
        print("Return on 设置:", orca.said(mark))

        # The colours: one Tab stop; → chooses the next one, which Orca names with its state.
        def tab_stops():
            found = [acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_RADIO_BUTTON
                     and acc.getState().contains(pyatspi.STATE_SHOWING)]
            return [r for r in found if r.getState().contains(pyatspi.STATE_FOCUSABLE)] if len(found) == 21 else None

        radios = desk.wait_for("the colour swatches", tab_stops, 20)
        if len(radios) != 1:
            ds.fail(f"{len(radios)} colour swatches are Tab stops")
        radios[0].queryComponent().grabFocus()
        desk.wait_for("the focus on the colours", lambda: radios[0].getState().contains(pyatspi.STATE_FOCUSED), 10)
        chosen = step("Right", "the next colour", lambda u: "radio button" in u and radios[0].name not in u)
        if not any("selected" in u for u in chosen):
            ds.fail("the chosen colour was not said to be selected")
        step("Escape", "设置 named again", lambda u: "设置" in u, 20)

        desk.quit_program_cleanly()
        print("PASS")


if __name__ == "__main__":
    ds.check_tools("xdotool", "orca")
    ds.run_in_private_session(__file__)
    main()
