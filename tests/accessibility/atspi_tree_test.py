#!/usr/bin/env python3
"""Reads the running program's window the way a screen reader does, over AT-SPI.

On an X server, session bus and accessibility bus of its own, it starts Lumbra5 on the built-in
station and checks: every push button has a name, the player's buttons carry the window's words,
the hidden page is not in the tree and the form's sample texts never are; each song is announced
once by a notification (title and artist) and carried by the window's description; play and mute
are toggle buttons whose state changes are announced; the keys' volume steps are announced in %;
the lyric list is as large as it shows, its current line selected; the channel playing is the
checked one of the list; opening the channel list or the settings moves the focus into them and
Escape brings it back to the button that opened them, and only the focused object is focused;
the settings tabs are selected rather than checked and the colour swatches one group with one Tab
stop. Last it quits through the desktop's media-player interface with the reader's bus up: the
program must end with status 0 and without a sanitizer's report.

    atspi_tree_test.py <Lumbra5> <demo folder>

Exit 77 (skipped) when a tool is missing, except under CI=true where that fails.
"""
import subprocess
import sys

import desktop_session as ds

PLACEHOLDER_TITLE = "Say Hello"


class Heard:
    """The events the program sent, as (type, source, detail1)."""

    def __init__(self, pyatspi):
        self.events = []
        for kind in ("object:state-changed:showing", "object:state-changed:checked", "object:state-changed:focused",
                     "object:state-changed:selected", "object:property-change:accessible-value", "focus:"):
            pyatspi.Registry.registerEventListener(self._hear, kind)

    def _hear(self, event):
        try:
            self.events.append((event.type, event.source, event.detail1, event.source.getRole(), event.source.name))
        except Exception:  # a source that went away meanwhile
            pass

    def mark(self):
        return len(self.events)

    def since(self, mark):
        return self.events[mark:]

    def notices(self, mark):
        import pyatspi
        return [name for kind, _, detail, role, name in self.since(mark)
                if kind == "object:state-changed:showing" and detail == 1 and role == pyatspi.ROLE_NOTIFICATION]


def key(*keys):
    subprocess.run(["xdotool", "key"] + list(keys), check=True)


def main():
    program, demo = sys.argv[1], sys.argv[2]
    with ds.Desktop("lumbra-atspi-") as desk:
        desk.start_program(program, demo)
        import pyatspi
        heard = Heard(pyatspi)
        app = desk.wait_for("the program on the accessibility bus", desk.application, 60)

        def labels(description):
            return [acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_LABEL and acc.description == description]

        seen_titles = set()

        def title_label():
            for acc in labels("歌名"):
                acc.clear_cache()
                seen_titles.add(acc.name)
                if acc.name and acc.name != PLACEHOLDER_TITLE and acc.getState().contains(pyatspi.STATE_SHOWING):
                    return acc
            return None

        title = desk.wait_for("the first song's title as a label", title_label, 90)
        if PLACEHOLDER_TITLE in seen_titles:
            ds.fail("the form's sample title was offered before the first song")
        first_title = title.name
        desk.wait_for("the first song's notice", lambda: any(first_title in n for n in heard.notices(0)), 5)
        windows = [app.getChildAtIndex(i) for i in range(app.childCount)]
        if [w.name for w in windows] != ["Lumbra5"]:
            ds.fail(f"the program's windows read {[(w.getRoleName(), w.name) for w in windows]}")
        frame = windows[0]

        def described():
            frame.clear_cache()
            return first_title in frame.description

        desk.wait_for("the song in the window's description", described, 5)

        buttons = [acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON]
        names = [b.name for b in buttons]
        print("push buttons:", names)
        if not all(names):
            ds.fail(f"{names.count('')} push buttons have no name")
        for expected in ("频道列表", "设置", "反馈", "关闭", "下载这首歌", "切歌", "播放", "静音", "分享"):
            if expected not in names:
                ds.fail(f"no push button named {expected}")
        roles = {acc.getRole() for acc in ds.walk(app)}
        if pyatspi.ROLE_DOCUMENT_WEB in roles or pyatspi.ROLE_DOCUMENT_FRAME in roles:
            ds.fail("the hidden page shows in the tree")
        button = {b.name: b for b in buttons}

        # A skip: the new title is announced once, by a notice that does not move the focus.
        mark = heard.mark()
        button["切歌"].queryAction().doAction(0)

        def moved_on():
            title.clear_cache()
            return title.name if title.name and title.name not in (first_title, PLACEHOLDER_TITLE) else None

        second = desk.wait_for("the title after 切歌", moved_on, 60)
        desk.wait_for("the new song's notice", lambda: any(n.startswith(second) for n in heard.notices(mark)), 3)
        ds.pump(1)
        said = [n for n in heard.notices(mark) if second in n]
        if len(said) != 1:
            ds.fail(f"the new song was announced {len(said)} times: {said}")
        if any(kind.startswith("focus") for kind, *_ in heard.since(mark)):
            ds.fail("the skip moved the focus")
        print(f"skipped from {first_title!r} to {second!r}, announced {said[0]!r}")

        # Play and mute: toggles whose pressed state changes with an event, and a notice.
        for name, on_notice, off_notice in (("播放", "正在播放", "已暂停"), ("静音", "已静音", "已取消静音")):
            toggle = button[name]
            # Qt 6.4's bridge passes "checked" and "pressed" on, but not "checkable".
            before = toggle.getState().contains(pyatspi.STATE_CHECKED)
            if toggle.getState().contains(pyatspi.STATE_PRESSED) != before:
                ds.fail(f"{name} is checked but not pressed in, or the other way round")
            if name == "播放" and not before:
                ds.fail("the play button is not pressed while the radio plays")
            mark = heard.mark()
            toggle.queryAction().doAction(0)
            expected = off_notice if before else on_notice
            desk.wait_for(f"{name}'s notice {expected}", lambda: expected in heard.notices(mark), 10)
            changed = [d for kind, source, d, *_ in heard.since(mark) if kind == "object:state-changed:checked" and source == toggle]
            if changed != [0 if before else 1]:
                ds.fail(f"{name}'s checked events: {changed}")
            toggle.queryAction().doAction(0)
            desk.wait_for(f"{name} back", lambda: toggle.getState().contains(pyatspi.STATE_CHECKED) == before, 10)
            print(f"{name}: toggled with {expected!r} and back")

        # The keys' volume steps, in % and louder upwards.
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumbra5$"], capture_output=True, text=True).stdout.split()
        if not window:
            ds.fail("no X window named Lumbra5")
        window = window[0]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)

        def percent(notice):
            return int(notice.removeprefix("音量 ").removesuffix("%"))

        volumes = []
        for press in ("Down", "Up", "Up"):
            mark = heard.mark()
            key(press)
            notice = desk.wait_for(f"the volume notice after {press}",
                                   lambda: next((n for n in heard.notices(mark) if n.startswith("音量 ")), None), 10)
            volumes.append(percent(notice))
        print("volume after Down, Up, Up:", volumes)
        if not all(0 <= v <= 100 for v in volumes) or not volumes[1] > volumes[0] or not volumes[2] >= volumes[1]:
            ds.fail(f"the volume did not read 0..100 % louder upwards: {volumes}")

        # The lyric list is as large as it shows; once a line is current it is the selected one.
        lyrics = next(acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_LIST and acc.name == "歌词")
        extents = lyrics.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if extents.height > 500 or extents.width > 400:
            ds.fail(f"the lyric list reports {extents.width}×{extents.height}")
        selected = desk.wait_for("a selected lyric line", lambda: [i for i in ds.walk(lyrics) if i.getRole() == pyatspi.ROLE_LIST_ITEM
                                                                   and i.getState().contains(pyatspi.STATE_SELECTED)], 30)
        if len(selected) != 1:
            ds.fail(f"{len(selected)} lyric lines are selected")
        print(f"lyric list {extents.width}×{extents.height}, current line {selected[0].name!r}")

        # The channel list: its channels are radio buttons, the one playing checked; opening it
        # moves the focus in, Escape brings it back to 频道列表.
        channel = labels("频道")[0].name
        mark = heard.mark()
        button["频道列表"].queryAction().doAction(0)

        def channels():
            found = [acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_RADIO_BUTTON
                     and acc.getState().contains(pyatspi.STATE_SHOWING)]
            return found or None

        listed = desk.wait_for("the channels as radio buttons", channels, 20)
        checked = [r.name for r in listed if r.getState().contains(pyatspi.STATE_CHECKED)]
        if [c.lower() for c in checked] != [channel.lower()]:
            ds.fail(f"the channel playing is {channel!r}, the list checks {checked}")
        desk.wait_for("the focus in the channel list", lambda: any(
            kind == "object:state-changed:focused" and d == 1 and name != "频道列表" for kind, source, d, role, name in heard.since(mark)), 20)
        mark = heard.mark()
        key("Escape")
        desk.wait_for("the focus back on 频道列表", lambda: any(
            kind == "object:state-changed:focused" and d == 1 and name == "频道列表" for kind, source, d, role, name in heard.since(mark)), 20)
        print(f"channels: {len(listed)}, checked {checked}; Escape gave the focus back to 频道列表")

        # The settings, opened from the keyboard: the focus moves into them; Escape brings it back.
        mark = heard.mark()
        button["设置"].queryComponent().grabFocus()
        desk.wait_for("设置 focused", lambda: button["设置"].getState().contains(pyatspi.STATE_FOCUSED), 10)
        key("Return")

        def focus_inside_settings():
            return next((name for kind, source, d, role, name in heard.since(mark)
                         if kind == "object:state-changed:focused" and d == 1 and name != "设置"), None)

        first_control = desk.wait_for("the focus on the settings' first control", focus_inside_settings, 20)
        focused = [acc for acc in ds.walk(app) if acc.getState().contains(pyatspi.STATE_FOCUSED)]
        if [acc.name for acc in focused] != [first_control]:
            ds.fail(f"focused objects: {[(acc.name, acc.getRoleName()) for acc in focused]}")
        print("the settings took the focus on", repr(first_control))

        def swatches():
            found = [acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_RADIO_BUTTON
                     and acc.getState().contains(pyatspi.STATE_SHOWING)]
            return found if len(found) == 21 else None

        radios = desk.wait_for("the 21 colour swatches", swatches, 20)
        if not all(r.name for r in radios) or len({r.name for r in radios}) != 21:
            ds.fail(f"swatches without distinct names: {[r.name for r in radios]}")
        stops = [r.name for r in radios if r.getState().contains(pyatspi.STATE_FOCUSABLE)]
        if len(stops) != 1:
            ds.fail(f"the swatches have {len(stops)} Tab stops: {stops}")

        # The form's accessible objects arrive one by one; a slow machine (a sanitizer build) may be
        # read before the last of them is there, so the test waits for the whole form.
        def settings_form():
            tabs = [acc for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_PAGE_TAB]
            states = [(t.getState().contains(pyatspi.STATE_SELECTED), t.getState().contains(pyatspi.STATE_CHECKED))
                      for t in tabs]
            buttons = [acc.name for acc in ds.walk(app) if acc.getRole() == pyatspi.ROLE_PUSH_BUTTON]
            return [t.name for t in tabs], states, buttons

        def form_complete():
            names, states, buttons = settings_form()
            ready = (names == ["显示设置", "常规设置", "网络设置"]
                     and states == [(True, False), (False, False), (False, False)]
                     and all(buttons) and "确定" in buttons and "取消" in buttons)
            return buttons if ready else None

        names = desk.wait_for("the settings' three tabs, the first selected, and every button named",
                              form_complete, 20,
                              last_seen=lambda: "tabs {}, (selected, checked) {}, buttons {}".format(*settings_form()))
        print("settings push buttons:", names)

        mark = heard.mark()
        key("Escape")
        desk.wait_for("the focus back on 设置", lambda: any(
            kind == "object:state-changed:focused" and d == 1 and name == "设置" for kind, source, d, role, name in heard.since(mark)), 20)
        print("Escape gave the focus back to 设置")

        desk.quit_program_cleanly()
        print("PASS")


if __name__ == "__main__":
    ds.check_tools("xdotool")
    ds.run_in_private_session(__file__)
    main()
