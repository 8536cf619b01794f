#!/usr/bin/python3
"""Starts the built program from its bundle on a virtual X server, as a user of the desktop would meet it.

A home in a temporary folder holds a few of the maker's products. The driver reads the window through the
accessibility bus, as a screen reader does, and presses the toolbar's buttons with the X pointer and keyboard.
It runs "自動で取得" and checks that the list holds each installed product's group and items and nothing else,
that it offers a screen reader the three columns on screen and on each name cell a check it can toggle (a
group's passing to its items), asks the program to quit with its shortcut, and checks exit status 0, that no process is left behind and that
only the item whose move was under way when a removal was stopped has gone, to the Trash.
Debian's screen reader Orca listens throughout, its speech read from its debug log: arriving in the list, by
its action or by Tab, it says the current row; arriving on an item by keyboard it says whether the item is
checked, Space is answered with the new state, "where am I" says it, a group's check is heard on the next arrival
and opening or closing a group is heard; each status the line shows is spoken as it shows it, also after a
removal is stopped and when a run starts again, and the end of a removal that leaves the screen as it was is
spoken too. The removal is held at
its first move (a stand-in for the Trash's "mv" waits for the driver) so that the stop always comes mid-run.
It opens the About panel from the Edit menu with the keyboard, checks what the desktop and a screen reader are
told of it (a dialog with a close button only, titled and named as the program names itself, its texts whole,
each of them read by Orca as it opens), closes it with a click and checks that the main window has the focus again.
Last it answers the folder chooser as a keyboard user does, typing a folder's path and Return, and checks that the
main window is active again while the search runs and after it.
It also leaves pictures of the main window, the folder chooser and the About panel in the artefacts folder.

Usage: smoke_test.py <bundle executable> <artefacts folder>
Every wait has a limit, and the whole run is cut short after RUN_LIMIT seconds, so it never holds up CI.
"""

import codecs
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import warnings
from pathlib import Path

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# Seconds. Each only catches a hang: the program is built with sanitizers and CI may run it on a machine with
# more busy processes than cores, so the limits lie far beyond what an idle machine needs.
RUN_LIMIT = 600  # for the whole run
WINDOW_LIMIT = 120
COLLECT_LIMIT = 120
SPEECH_LIMIT = 120
QUIT_LIMIT = 60
END_LIMIT = 30
TOOL_LIMIT = 60

AUTO_BUTTON = "自動で取得"
FIND_BUTTON = "指定場所を探す"
TRASH_BUTTON = "ゴミ箱に移動"
STOP_BUTTON = "中止"
COLLECTING = "取得中..."
REMOVING = "ゴミ箱に移動中..."
STOPPED = "処理が中止されました。"
REMOVAL_ENDED = "ゴミ箱への移動が終わりました。"
SHOWN_NAME = "TAVON アンインストーラー"  # every window's title, and the application's name on the accessibility bus
EDIT_MENU = "編集"
ABOUT_ITEM = "TAVON アンインストーラーについて"  # also the About panel's accessible name
ABOUT_TEXTS = [SHOWN_NAME, "Universal Application", "Ver. 1.0b10"]
# The Motif hints a window asks its frame with: the functions field holds these bits.
MWM_HINTS_FUNCTIONS = 0x1
MWM_FUNC_MINIMIZE, MWM_FUNC_MAXIMIZE, MWM_FUNC_CLOSE = 0x8, 0x10, 0x20
# The actions of a name cell: its check box's, by the name screen readers look for, and the one a click on its
# text does.
TOGGLE, SET_FOCUS = "toggle", "SetFocus"
# The action of a menu in the menu bar.
SHOW_MENU = "ShowMenu"

# Products from the shipped catalogue, each installed the way the program finds it, with the rows that the
# automatic collection lists for it under its group, in the program's order.
PRODUCTS = {
    "Pellidore II": (
        {
            "Applications/Pellidore II.app/Contents/PkgInfo": b"APPLqZw1",
            "Library/Preferences/Pellidore初期設定/settings": b"settings",
        },
        ["Pellidore II.app", "Pellidore初期設定"],
    ),
    "Moradex": ({"Library/Preferences/Moradex初期設定/settings": b"settings"}, ["Moradex初期設定"]),
    "Quillet": (
        {
            "Applications/Quillet.app/Contents/PkgInfo": b"APPLqZw5",
            "Library/Application Support/Quillet/state": b"state",
        },
        ["Quillet.app", "Quillet"],
    ),
}
# Beside them, things of others that must be neither listed nor moved.
UNRELATED = {
    "Applications/Editor.app/Contents/PkgInfo": b"APPLxxxx",
    "Documents/letter.txt": b"a letter",
}
QUILLET_APP = "Applications/Quillet.app/Contents/PkgInfo"
EXPECTED_ROWS = [name for group, (_files, rows) in PRODUCTS.items() for name in (group, *rows)]
FIXTURE_FILES = {relative: content for files, _rows in PRODUCTS.values() for relative, content in files.items()}
FIXTURE_FILES.update(UNRELATED)


# What Orca says of a cell of the list, in its own words (it speaks English here, whatever the program's
# language): a checked name cell is a check box.
def check_box(name, checked):
    return f"{name} check box {'checked' if checked else 'not checked'}"


# Orca is started by its own launcher's main, with two of its checks left out: another Orca of the same user
# (a test beside this one, the user's own desktop) would stop it, and it would take that one's process name.
# Its debug log is written line by line, so that each utterance can be read as soon as it is made.
ORCA_LAUNCHER = """
import functools, runpy, sys
main = runpy.run_path("/usr/bin/orca", run_name="orca_launcher")["main"]
main.__globals__["otherOrcas"] = lambda: []
main.__globals__["setProcessName"] = lambda name: None
main.__globals__["open"] = functools.partial(open, buffering=1)
sys.exit(main())
"""
NOTICE_READER = """
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

def shown(event):
    try:
        if event.detail1 and event.source.get_role() == Atspi.Role.NOTIFICATION:
            print(event.source.get_name())
    except gi.repository.GLib.Error:
        pass

listener = Atspi.EventListener.new(shown)
listener.register("object:state-changed:showing")
listener.register("object:property-change:accessible-name")
print("listening")
Atspi.event_main()
"""
# An entry of Orca's debug log starts a line; one of several lines goes on in lines indented by this much.
ORCA_INDENT = "\n" + " " * 18
# One utterance in an entry of Orca's debug log: "SPEECH OUTPUT: 'text'", the voice it was given and its settings.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)'\s*(?:voice=\S+\s*)?(?:\{.*\})?\s*$", re.DOTALL)


class Failure(Exception):
    pass


class TimeUp(Exception):
    pass


def on_alarm(_signum, _frame):
    raise TimeUp(f"the smoke test ran past its limit of {RUN_LIMIT} s")


def wait_for(what, limit, probe, program, step=0.2):
    """Polls probe until it answers something true and answers that; fails at once should the program end."""
    deadline = time.monotonic() + limit
    while True:
        answer = probe()
        if answer:
            return answer
        if program.poll() is not None:
            raise Failure(f"the program ended with status {program.returncode} while awaiting {what}")
        if time.monotonic() > deadline:
            raise Failure(f"no {what} within {limit} s")
        time.sleep(step)


def write_home(home):
    for relative, content in FIXTURE_FILES.items():
        path = home / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(content)


def changed_files(home):
    """The fixture's files that are gone or changed."""
    return [relative for relative, content in FIXTURE_FILES.items()
            if not (home / relative).is_file() or (home / relative).read_bytes() != content]


def trashed_items(trash):
    """The names of the items in the Trash, each with its record."""
    files, records = trash / "files", trash / "info"
    names = sorted(p.name for p in files.iterdir()) if files.is_dir() else []
    recorded = sorted(p.name for p in records.iterdir()) if records.is_dir() else []
    return names if recorded == [name + ".trashinfo" for name in names] else names + recorded


class Session:
    """The children of one run, each in its own process group, all ended when the run ends."""

    def __init__(self, root):
        self.root = root
        self.children = []
        self.env = {
            "PATH": "/usr/bin:/bin",
            "LANG": "ja_JP.UTF-8",
            "HOME": str(root / "home"),
            "TMPDIR": str(root / "tmp"),
            "XDG_CONFIG_HOME": str(root / "home/.config"),
            "XDG_DATA_HOME": str(root / "home/.local/share"),
            "XDG_CACHE_HOME": str(root / "home/.cache"),
            "XDG_RUNTIME_DIR": str(root / "runtime"),
        }
        for name in ("tmp", "runtime", "home/.config", "home/.local/share", "home/.cache"):
            (root / name).mkdir(parents=True, exist_ok=True)
        (root / "runtime").chmod(0o700)

    def start(self, argv, **kwargs):
        kwargs.setdefault("env", self.env)
        child = subprocess.Popen(argv, start_new_session=True, stdin=subprocess.DEVNULL, **kwargs)
        self.children.append(child)
        return child

    def run(self, argv, limit=TOOL_LIMIT):
        try:
            return subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                  timeout=limit, check=False)
        except subprocess.TimeoutExpired:
            raise Failure(f"{argv[0]} {argv[1]} did not finish within {limit} s") from None

    def start_x_server(self):
        read_end, write_end = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                   pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()  # the alarm cuts this short should the server never answer
        if not number.isdigit():
            raise Failure("the X server named no display")
        self.env["DISPLAY"] = ":" + number

    def start_session_bus(self):
        bus = self.start(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True)
        address = bus.stdout.readline().strip()
        if not address:
            raise Failure("the session bus gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        # What a screen reader does when it starts: the toolkit then exposes its widgets on the a11y bus.
        answer = self.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                           "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled",
                           "<true>"])
        if answer.returncode != 0:
            raise Failure("the accessibility bus could not be enabled: " + answer.stderr)

    def end(self):
        """Asks every child to end, then forces what is left; answers the sessions that needed force."""
        for child in self.children:
            signal_session(child.pid, signal.SIGTERM)
        deadline = time.monotonic() + END_LIMIT
        while any(live_processes(c.pid) for c in self.children) and time.monotonic() < deadline:
            time.sleep(0.1)
        forced = [c.args[0] for c in self.children if live_processes(c.pid)]
        for child in self.children:
            signal_session(child.pid, signal.SIGKILL)
            try:
                child.wait(timeout=END_LIMIT)
            except subprocess.TimeoutExpired:
                forced.append(child.args[0])
        return forced


class Listener:
    """A client of the session's accessibility bus, started for the run; what it says is read from the file it
    writes, and waited for."""

    def __init__(self, session, name, log, utterances):
        """utterances takes what was read and not yet taken, and answers the utterances of it that are whole and
        the rest."""
        self.session, self.name, self.log, self.utterances = session, name, log, utterances
        self.heard, self.unread, self.reader = [], "", None

    def start(self, argv, env, ready, output):
        with open(output, "ab") as out:
            child = self.session.start(argv, env=env, stdout=out, stderr=subprocess.STDOUT)
        wait_for(f"{self.name} to start", SPEECH_LIMIT, lambda: ready in self.said(), child)

    def said(self):
        """Everything said so far, one utterance an item."""
        if self.reader is None and self.log.exists():
            self.reader = open(self.log, encoding="utf-8", errors="replace")
        if self.reader is not None:
            heard, self.unread = self.utterances(self.unread + self.reader.read())
            self.heard += heard
        return self.heard

    def mark(self):
        return len(self.said())

    def hear(self, when, expected, since, program):
        """Waits until each expected utterance has been said since the mark."""
        wanted = [spoken(text) for text in expected]
        try:
            wait_for(f"{self.name} to say {wanted} {when}", SPEECH_LIMIT,
                     lambda: all(text in self.said()[since:] for text in wanted), program)
        except Failure as failure:
            raise Failure(f"{failure}; it said {self.said()[since:]}") from None

    def hear_within(self, when, expected, since, program):
        """Waits until each expected text has been said since the mark, alone or as part of what was said."""
        wanted = [spoken(text) for text in expected]
        try:
            wait_for(f"{self.name} to say {wanted} {when}", SPEECH_LIMIT,
                     lambda: all(text in " ".join(self.said()[since:]) for text in wanted), program)
        except Failure as failure:
            raise Failure(f"{failure}; it said {self.said()[since:]}") from None

    def settle(self, when, program, quiet=1.0):
        """Waits until the listener has written nothing for `quiet` seconds: it has dealt with every event sent so
        far. Orca drops the notices it has queued behind a flood of events, as a user's Orca would not meet one."""
        last = [-1, time.monotonic()]

        def quiet_now():
            size = self.log.stat().st_size if self.log.exists() else 0
            if size != last[0]:
                last[:] = [size, time.monotonic()]
            return time.monotonic() - last[1] >= quiet

        wait_for(f"{self.name} to settle {when}", SPEECH_LIMIT, quiet_now, program, step=0.1)

    def stop(self):
        if self.reader is not None:
            self.reader.close()


def screen_reader(session):
    """Debian's Orca, its speech read from its debug log. It speaks English, whatever the program speaks. No
    speech server is started: Orca logs every utterance all the same, and a synthesiser's daemon would outlive
    the session."""
    log = session.root / "orca-debug.log"
    orca = Listener(session, "Orca", log, orca_utterances)
    env = dict(session.env, LANG="C.UTF-8", SPEECHD_CMD=str(session.root / "no-speech-server"))
    # It says "Screen reader on" once its listeners are in place.
    orca.start(["/usr/bin/python3", "-c", ORCA_LAUNCHER, "--user-prefs", str(session.root / "orca"),
                "--debug-file", str(log)], env, "Screen reader on", session.root / "orca.out")
    return orca


def notice_reader(session):
    """A reader that keeps what it read of an object, as the accessibility library does for every client that
    runs its event loop and has not turned that off (Orca has), until it hears that the name changed; it says
    the name of each notice shown."""
    log = session.root / "notices.out"
    notices = Listener(session, "a reader of notices", log, line_utterances)
    notices.start(["/usr/bin/python3", "-u", "-c", NOTICE_READER], session.env, "listening", log)
    return notices


def orca_utterances(text):
    """The utterances of the entries of Orca's log that are whole in the text, and the rest. An entry is whole once
    the next has begun, or once its line has ended and, for an utterance, its settings are written: Orca writes a
    long utterance's lines before the line end of its entry."""
    entries = re.split(r"\n(?=\S)", text)
    rest = entries.pop()
    if rest.endswith("\n") and ("SPEECH OUTPUT: '" not in rest or rest.rstrip().endswith("}")):
        entries.append(rest)
        rest = ""
    matches = (SPOKEN.search(entry.replace(ORCA_INDENT, "\n")) for entry in entries)
    return [spoken(match.group(1)) for match in matches if match], rest


def line_utterances(text):
    """One utterance a line, and the line not yet ended."""
    complete, _, rest = text.rpartition("\n")
    return [spoken(line) for line in complete.split("\n") if line], rest


def spoken(text):
    """An utterance as it is compared: its blanks and line ends as single spaces, without a closing full stop."""
    return " ".join(text.split()).rstrip(".").strip()


class MoveGate:
    """Stands in for mv on the program's PATH, which the Trash's script moves items with: each move waits until
    the driver opens the gate, so that a removal is mid-run for as long as the driver needs; then the system's
    mv does the move."""

    def __init__(self, root):
        self.folder = root / "gate"
        self.reached = self.folder / "reached"
        self.opened = self.folder / "open"
        (self.folder / "bin").mkdir(parents=True)
        mv = self.folder / "bin/mv"
        mv.write_text(f"""#!/bin/sh
: >{shlex.quote(str(self.reached))}
while [ ! -e {shlex.quote(str(self.opened))} ]; do sleep 0.05; done
exec /bin/mv "$@"
""")
        mv.chmod(0o755)

    def open(self):
        self.opened.touch()


def live_processes(session_id):
    """The processes of a session that still run; the dead that no one has reaped yet do not count."""
    found = []
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue  # it ended while the list was read
        state, session = fields[0], int(fields[3])
        if session == session_id and state not in "ZX":
            found.append(int(stat.parent.name))
    return found


def signal_session(session_id, number):
    for pid in live_processes(session_id):
        try:
            os.kill(pid, number)
        except ProcessLookupError:
            pass


def listed_rows(app):
    """The first column of the result list, row by row, as a screen reader reads the table."""
    table = find_accessible(app, lambda n: n.get_role() in (Atspi.Role.TREE_TABLE, Atspi.Role.TREE, Atspi.Role.TABLE))
    if table is None:
        return []
    try:
        return [table.get_accessible_at(row, 0).get_name() for row in range(table.get_n_rows())]
    except gi.repository.GLib.Error:
        return []  # the list changed while it was read


def find_accessible(node, test, depth=0):
    try:
        if test(node):
            return node
        for i in range(node.get_child_count() if depth < 12 else 0):
            child = node.get_child_at_index(i)
            found = child is not None and find_accessible(child, test, depth + 1)
            if found:
                return found
    except gi.repository.GLib.Error:
        pass
    return None


def application(pid):
    """The program's accessible application, once it has joined the accessibility bus."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            pass  # another application that is going away
    return None


def button(app, name):
    """A toolbar command by its label, whatever role the toolbar gives it."""
    toolbar = find_accessible(app, lambda n: n.get_role() == Atspi.Role.TOOL_BAR)
    return toolbar and find_accessible(toolbar, lambda n: n.get_name() == name)


def click(session, node):
    """A click of the real pointer at the middle of an accessible object, as a user's hand gives it."""
    box = node.get_extents(Atspi.CoordType.SCREEN)
    x, y = box.x + box.width // 2, box.y + box.height // 2
    answer = session.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click", "1"])
    if answer.returncode != 0:
        raise Failure("xdotool could not click: " + answer.stderr)


def press_keys(session, window, keys):
    """Keys typed on the real keyboard into a window given the focus, as no window manager does it here; with no
    window, into the one that has the keys now (an open menu takes them all)."""
    focus = ["windowfocus", "--sync", window] if window else []
    answer = session.run(["xdotool", *focus, "key", "--clearmodifiers", keys])
    if answer.returncode != 0:
        raise Failure(f"xdotool could not type {keys}: {answer.stderr}")


def screenshot(session, window, path):
    """A picture of one X window as the server draws it, frame and all; a missing picture fails the run."""
    answer = session.run(["import", "-window", window, str(path)])
    if answer.returncode != 0 or not path.exists():
        raise Failure(f"no picture {path.name}: {answer.stderr}")


def window_property(session, window, name):
    """One property of an X window as xprop prints it after the "=", or None when the window has none."""
    answer = session.run(["xprop", "-id", window, "-notype", name])
    line = answer.stdout.strip()
    if answer.returncode != 0 or "=" not in line:
        return None
    return line.split("=", 1)[1].strip()


def window_title(session, window):
    """The title the window gives the desktop; xprop writes bytes outside its locale as octal escapes."""
    title = window_property(session, window, "_NET_WM_NAME")
    return title and codecs.escape_decode(title.strip('"').encode())[0].decode("utf-8", "replace")


def has_state(node, state):
    try:
        return node.get_state_set().contains(state)
    except gi.repository.GLib.Error:
        return False


def showing(node):
    """An accessible object on the screen now, with an area to click."""
    box = node.get_extents(Atspi.CoordType.SCREEN)
    return has_state(node, Atspi.StateType.SHOWING) and box.width > 0 and box.height > 0


def label_names(node):
    return [child.get_name() for child in descendants(node) if child.get_role() == Atspi.Role.LABEL]


def descendants(node, depth=0):
    found = []
    try:
        for i in range(node.get_child_count() if depth < 6 else 0):
            child = node.get_child_at_index(i)
            if child is not None:
                found += [child] + descendants(child, depth + 1)
    except gi.repository.GLib.Error:
        pass
    return found


def action_names(node):
    try:
        # Debian 12's bindings mark this deprecated, yet offer no other way to name an action.
        with warnings.catch_warnings():
            warnings.simplefilter("ignore", DeprecationWarning)
            return [node.get_action_name(i) for i in range(node.get_n_actions())]
    except (gi.repository.GLib.Error, NotImplementedError):
        return []


def result_table(app):
    return find_accessible(app, lambda n: n.get_role() in (Atspi.Role.TREE_TABLE, Atspi.Role.TREE, Atspi.Role.TABLE))


def do_action(node, name):
    node.do_action(action_names(node).index(name))


def checked_rows(app):
    table = result_table(app)
    try:
        cells = [table.get_accessible_at(row, 0) for row in range(table.get_n_rows())]
        return [has_state(cell, Atspi.StateType.CHECKED) for cell in cells]
    except gi.repository.GLib.Error:
        return []  # the list changed while it was read


def check_checklist(program, app):
    """The list as a screen reader works it: the three columns on screen, a name cell that says whether it is
    checked and toggles its check (a group's passing to its items), and no check on the other cells."""
    table = result_table(app)
    if table.get_n_columns() != 3:
        raise Failure(f"the list offers {table.get_n_columns()} columns to a screen reader, not the 3 on screen")

    def cell(row, column=0):
        return table.get_accessible_at(row, column)

    def checked(row):
        return has_state(cell(row), Atspi.StateType.CHECKED)

    for row, name in enumerate(EXPECTED_ROWS):
        if TOGGLE not in action_names(cell(row)) or not checked(row):
            raise Failure(f"row {name}: actions {action_names(cell(row))}, checked {checked(row)}")
        for column in (1, 2):
            if TOGGLE in action_names(cell(row, column)) or has_state(cell(row, column), Atspi.StateType.CHECKED):
                raise Failure(f"row {name}, column {column} offers a check")

    def toggle(row):
        do_action(cell(row), TOGGLE)

    group = EXPECTED_ROWS.index("Pellidore II")
    items = range(group, group + 1 + len(PRODUCTS["Pellidore II"][1]))
    toggle(group)
    wait_for("a group unchecked by its toggle, with its items", WINDOW_LIMIT,
             lambda: not any(checked(row) for row in items), program)
    toggle(group)
    wait_for("a group checked again by its toggle, with its items", WINDOW_LIMIT,
             lambda: all(checked(row) for row in items), program)


def focus_check_box(program, app, reader):
    """Gives the focus to the check box below the list and waits until Orca has said so, so that what it says
    next of the list is what arriving in the list makes it say."""
    box = find_accessible(app, lambda n: n.get_role() == Atspi.Role.CHECK_BOX)
    if box is None:
        raise Failure("the main window has no check box on the accessibility bus")
    since = reader.mark()
    box.grab_focus()
    reader.hear("on arriving at the check box", [check_box(box.get_name(), has_state(box, Atspi.StateType.CHECKED))],
                since, program)


def check_tab_into_list(session, program, app, window, reader):
    """Shift+Tab from the check box below the list: Orca says the row that is current (the group Pellidore II,
    left unchecked by the keyboard's checks), not only the list."""
    focus_check_box(program, app, reader)
    since = reader.mark()
    press_keys(session, window, "shift+Tab")
    reader.hear("on tabbing into the list", [check_box("Pellidore II", False)], since, program)


def check_checklist_speech(session, program, app, window, reader):
    """The checklist by keyboard, as Orca speaks it. Leaves the group Pellidore II unchecked."""
    group = EXPECTED_ROWS.index("Pellidore II")
    item, item_row = "Pellidore II.app", group + 1
    focus_check_box(program, app, reader)
    since = reader.mark()
    do_action(result_table(app).get_accessible_at(group, 0), SET_FOCUS)
    reader.hear("on arriving at a group", [check_box("Pellidore II", True), "Pellidore II expanded"], since, program)
    steps = [
        ("Down", "on arriving at an item", [check_box(item, True)]),
        ("space", "when Space unchecks it", ["space", "not checked"]),
        ("KP_Enter", "asked where am I", [check_box(item, False)]),
        ("space", "when Space checks it", ["space", "checked"]),
        ("Up", "on arriving at its group", [check_box("Pellidore II", True), "Pellidore II expanded"]),
        ("Left", "when the group is closed", ["collapsed"]),
        ("Right", "when the group is opened", ["expanded"]),
    ]
    for key, when, expected in steps:
        since = reader.mark()
        press_keys(session, window, key)
        reader.hear(when, expected, since, program)

    # Orca speaks no check change of an object that opens and closes, so a group's new state is heard on the
    # next arrival, at the latest.
    press_keys(session, window, "space")
    wait_for("the group unchecked by Space, with its items", WINDOW_LIMIT,
             lambda: not any(checked_rows(app)[group:item_row + 1]), program)
    for key, name in (("Down", item), ("Up", "Pellidore II")):
        since = reader.mark()
        press_keys(session, window, key)
        reader.hear("on the next arrival after a group's Space", [check_box(name, False)], since, program)


def check_stopped_removal(session, program, app, window, readers, gate):
    """Stops a removal of the checked items at its first move and starts a collection again: each reader says
    each status as the line shows it. Answers the rows that the collection lists afterwards."""
    rows = listed_rows(app)
    do_action(result_table(app).get_accessible_at(rows.index("Moradex"), 0), TOGGLE)
    wait_for("only Quillet's rows checked", WINDOW_LIMIT,
             lambda: [name for name, checked in zip(rows, checked_rows(app)) if checked]
             == ["Quillet", "Quillet.app", "Quillet"], program)

    def hear(when, status, act):
        marks = [reader.mark() for reader in readers]
        act()
        for reader, since in zip(readers, marks):
            reader.hear(when, [status], since, program)

    def start_removal():
        click(session, button(app, TRASH_BUTTON))
        question = wait_for("the question before a removal", WINDOW_LIMIT,
                            lambda: [w for w in top_windows(session, program.pid) if w != window], program)[0]
        press_keys(session, question, "Return")
        wait_for("the removal's first move", WINDOW_LIMIT, gate.reached.exists, program)

    def stop_removal():
        click(session, button(app, STOP_BUTTON))
        gate.open()

    hear("as the removal starts", REMOVING, start_removal)
    hear("when the removal is stopped", STOPPED, stop_removal)
    hear("when a collection starts again", COLLECTING, lambda: click(session, button(app, AUTO_BUTTON)))
    # The first item had gone to the Trash; the stop kept the second.
    return [name for name in EXPECTED_ROWS if name != "Quillet.app"]


def main_frame(app):
    frame = find_accessible(app, lambda n: n.get_role() == Atspi.Role.FRAME and n.get_name() == SHOWN_NAME)
    if frame is None:
        raise Failure("the main window is not on the accessibility bus")
    return frame


def focused_field(app):
    """The text field that has the keyboard, if any."""
    return find_accessible(app, lambda n: has_state(n, Atspi.StateType.FOCUSED)
                           and has_state(n, Atspi.StateType.EDITABLE))


def field_text(node):
    try:
        return Atspi.Text.get_text(node, 0, -1)
    except gi.repository.GLib.Error:
        return None


def check_typed_folder_search(session, program, app, window, home):
    """Answers the question before a search that clears the list, then types a folder's path into the chooser's
    name field and presses Return, as a keyboard user does: the main window is active again while the search runs,
    and after it."""
    folder = home / "Empty folder"
    folder.mkdir()
    # The window has the keyboard first, as a window manager gives it; with none here, the driver gives it.
    frame = main_frame(app)
    session.run(["xdotool", "windowfocus", "--sync", window])
    wait_for("main window to be active", WINDOW_LIMIT, lambda: has_state(frame, Atspi.StateType.ACTIVE), program)
    click(session, button(app, FIND_BUTTON))
    question = wait_for("the question before a search", WINDOW_LIMIT,
                        lambda: [w for w in top_windows(session, program.pid) if w != window], program)[0]
    press_keys(session, question, "Return")
    chooser = wait_for("folder chooser", WINDOW_LIMIT,
                       lambda: [w for w in top_windows(session, program.pid) if w not in (window, question)], program)[0]
    field = wait_for("the chooser's name field to take the keys", WINDOW_LIMIT, lambda: focused_field(app), program)
    answer = session.run(["xdotool", "windowfocus", "--sync", chooser, "type", "--delay", "20", str(folder)])
    if answer.returncode != 0:
        raise Failure(f"xdotool could not type into the chooser: {answer.stderr}")
    wait_for("the typed path in the chooser's name field", WINDOW_LIMIT, lambda: field_text(field) == str(folder),
             program)
    press_keys(session, chooser, "Return")
    wait_for("chooser to close", WINDOW_LIMIT, lambda: top_windows(session, program.pid) == [window], program)
    wait_for("main window to be active after the chooser", WINDOW_LIMIT,
             lambda: has_state(frame, Atspi.StateType.ACTIVE), program)
    wait_for("the search to end", COLLECT_LIMIT,
             lambda: has_state(button(app, AUTO_BUTTON), Atspi.StateType.ENABLED), program)
    if not has_state(frame, Atspi.StateType.ACTIVE):
        raise Failure("the main window is no longer active once the search has ended")
    folder.rmdir()


def check_removal_end(session, program, app, window, readers):
    """A removal of nothing checked ends as one that moved every checked item: the status line goes and the list
    stays, and each reader hears that it ended."""
    rows = listed_rows(app)
    table = result_table(app)
    for row, name in enumerate(rows):
        if name in PRODUCTS and checked_rows(app)[row]:
            do_action(table.get_accessible_at(row, 0), TOGGLE)
    wait_for("no row checked", WINDOW_LIMIT, lambda: not any(checked_rows(app)), program)
    for reader in readers:
        reader.settle("after the checks", program)
    marks = [reader.mark() for reader in readers]
    click(session, button(app, TRASH_BUTTON))
    question = wait_for("the question before a removal", WINDOW_LIMIT,
                        lambda: [w for w in top_windows(session, program.pid) if w != window], program)[0]
    press_keys(session, question, "Return")
    for reader, since in zip(readers, marks):
        reader.hear("as the removal ends", [REMOVAL_ENDED], since, program)
    if listed_rows(app) != rows:
        raise Failure(f"the list changed with the removal: {listed_rows(app)}, was {rows}")


def check_about_panel(session, program, app, window, reader, artefacts):
    """Opens the About panel from the Edit menu with the keyboard, checks it and what Orca says of it, pictures it
    and closes it with a click."""
    bar = find_accessible(app, lambda n: n.get_role() == Atspi.Role.MENU_BAR)
    if bar is None:
        raise Failure("the main window has no menu bar on the accessibility bus")
    menu = find_accessible(bar, lambda n: n.get_name() == EDIT_MENU)
    if menu is None:
        raise Failure(f"the menu bar has no menu {EDIT_MENU}")
    # Opened and chosen without the pointer, as a screen reader's user does (Up picks the last item, the About
    # item): Orca takes the window under a click that it reads only after the panel has opened for the active one,
    # without a word, and then does not announce the panel.
    do_action(menu, SHOW_MENU)
    item = wait_for(f"menu item {ABOUT_ITEM}", WINDOW_LIMIT,
                    lambda: find_accessible(menu, lambda n: n.get_name() == ABOUT_ITEM and showing(n)), program)
    press_keys(session, None, "Up")
    wait_for(f"menu item {ABOUT_ITEM} to be the current one", WINDOW_LIMIT,
             lambda: has_state(item, Atspi.StateType.FOCUSED), program)
    since = reader.mark()
    press_keys(session, None, "Return")

    def panel_window():
        for candidate in top_windows(session, program.pid):
            kind = window_property(session, candidate, "_NET_WM_WINDOW_TYPE") or ""
            if candidate != window and "_NET_WM_WINDOW_TYPE_DIALOG" in kind:
                return candidate
        return None

    panel = wait_for("About panel", WINDOW_LIMIT, panel_window, program)
    dialog = wait_for("About panel on the accessibility bus", WINDOW_LIMIT,
                      lambda: find_accessible(app, lambda n: n.get_role() == Atspi.Role.DIALOG
                                              and n.get_name() == ABOUT_ITEM and showing(n)), program)
    screenshot(session, panel, artefacts / "smoke-about-panel.png")

    # The desktop's frame: titled by the program's name, with a close button and no minimise or maximise one.
    if window_title(session, panel) != SHOWN_NAME:
        raise Failure(f"the About panel is titled {window_title(session, panel)!r}, not {SHOWN_NAME!r}")
    hints = [int(field, 16) for field in (window_property(session, panel, "_MOTIF_WM_HINTS") or "").split(",")]
    if len(hints) < 2 or not hints[0] & MWM_HINTS_FUNCTIONS or not hints[1] & MWM_FUNC_CLOSE \
            or hints[1] & (MWM_FUNC_MINIMIZE | MWM_FUNC_MAXIMIZE):
        raise Failure(f"the About panel asks its frame for more than a close button: Motif hints {hints}")
    # And the window manager knows it as the main window's dialog, which it frames as one.
    owner = session.run(["xprop", "-id", panel, "WM_TRANSIENT_FOR"]).stdout.strip()
    if owner.split()[-1:] != [hex(int(window))]:
        raise Failure(f"the About panel is no dialog of the main window for the desktop: WM_TRANSIENT_FOR {owner}")
    texts = wait_for("the About panel's texts", WINDOW_LIMIT,
                     lambda: (lambda names: all(t in names for t in ABOUT_TEXTS) and names)(label_names(dialog)),
                     program)
    cut = [text for text in texts if "\u2026" in text]
    about = [text for text in texts if text.startswith("TAVON Software")]
    if cut or len(about) != 1 or len(about[0].split("\n")) != 8:
        raise Failure(f"the About panel's texts are not whole: {texts}")
    # As it opens, Orca names it and reads every text of it, top to bottom.
    lines = [line for line in about[0].split("\n") if line]
    reader.hear_within("as the About panel opens", [f"{ABOUT_ITEM} dialog", " ".join([*ABOUT_TEXTS, *lines])],
                       since, program)

    # A click on the panel ends it, and the main window has the focus again.
    click(session, dialog)
    wait_for("About panel to close", WINDOW_LIMIT, lambda: panel not in top_windows(session, program.pid), program)
    frame = main_frame(app)
    wait_for("main window to be active again", WINDOW_LIMIT, lambda: has_state(frame, Atspi.StateType.ACTIVE),
             program)


def top_windows(session, pid):
    answer = session.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)])
    return answer.stdout.split()


def smoke(executable, artefacts, root):
    session = Session(root)
    listeners = []
    saved_env = dict(os.environ)
    try:
        home = Path(session.env["HOME"])
        write_home(home)
        session.start_x_server()
        session.start_session_bus()
        for name, value in session.env.items():
            os.environ[name] = value  # the accessibility library finds the buses through these
        reader = screen_reader(session)
        notices = notice_reader(session)
        listeners += [reader, notices]

        gate = MoveGate(root)
        env = dict(session.env, PATH=f"{gate.folder / 'bin'}:{session.env['PATH']}", QT_QPA_PLATFORM="xcb",
                   ASAN_OPTIONS="detect_leaks=0:abort_on_error=1",
                   UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1")
        with open(root / "program.log", "wb") as log:
            program = session.start([executable], env=env, stdout=log, stderr=subprocess.STDOUT)

        window = wait_for("main window", WINDOW_LIMIT, lambda: top_windows(session, program.pid), program)[0]
        app = wait_for("accessible application", WINDOW_LIMIT, lambda: application(program.pid), program)
        wait_for("toolbar button " + AUTO_BUTTON, WINDOW_LIMIT, lambda: button(app, AUTO_BUTTON), program)
        screenshot(session, window, artefacts / "smoke-main-window.png")
        if window_title(session, window) != SHOWN_NAME:
            raise Failure(f"the main window is titled {window_title(session, window)!r}")
        if app.get_name() != SHOWN_NAME:
            raise Failure(f"the accessibility bus names the application {app.get_name()!r}, not {SHOWN_NAME!r}")

        # The folder chooser, pictured and then dismissed: nothing is searched.
        click(session, button(app, FIND_BUTTON))
        chooser = wait_for("folder chooser", WINDOW_LIMIT,
                           lambda: [w for w in top_windows(session, program.pid) if w != window], program)[0]
        time.sleep(0.5)  # its folder list fills after it maps
        screenshot(session, chooser, artefacts / "smoke-folder-chooser.png")
        if not (window_title(session, chooser) or "").endswith(SHOWN_NAME):
            raise Failure(f"the folder chooser is titled {window_title(session, chooser)!r}")
        press_keys(session, chooser, "Escape")
        wait_for("chooser to close", WINDOW_LIMIT, lambda: top_windows(session, program.pid) == [window], program)

        click(session, button(app, AUTO_BUTTON))
        try:
            wait_for("list of the installed products", COLLECT_LIMIT, lambda: listed_rows(app) == EXPECTED_ROWS,
                     program, step=0.5)
        except Failure as failure:
            raise Failure(f"{failure}; listed {listed_rows(app)}, expected {EXPECTED_ROWS}") from None
        screenshot(session, window, artefacts / "smoke-main-window-listed.png")
        check_checklist(program, app)
        check_checklist_speech(session, program, app, window, reader)
        check_tab_into_list(session, program, app, window, reader)
        listed = check_stopped_removal(session, program, app, window, [reader, notices], gate)
        try:
            wait_for("list after the stopped removal", COLLECT_LIMIT, lambda: listed_rows(app) == listed, program,
                     step=0.5)
        except Failure as failure:
            raise Failure(f"{failure}; listed {listed_rows(app)}, expected {listed}") from None

        check_about_panel(session, program, app, window, reader, artefacts)
        check_removal_end(session, program, app, window, [reader, notices])
        check_typed_folder_search(session, program, app, window, home)

        press_keys(session, window, "ctrl+q")
        try:
            status = program.wait(timeout=QUIT_LIMIT)
        except subprocess.TimeoutExpired:
            raise Failure(f"the program did not quit within {QUIT_LIMIT} s of its quit shortcut") from None
        if status != 0:
            raise Failure(f"the program quit with status {status}")
        leftover = live_processes(program.pid)
        if leftover:
            raise Failure(f"processes of the program left behind: {leftover}")
        # Only the item whose move was under way when the removal was stopped has gone, to the Trash.
        changed = changed_files(home)
        trashed = trashed_items(Path(session.env["XDG_DATA_HOME"]) / "Trash")
        if changed != [QUILLET_APP] or trashed != ["Quillet.app"]:
            raise Failure(f"files gone or changed: {changed}; in the Trash: {trashed}; only Quillet.app should move")
    finally:
        for listener in listeners:
            listener.stop()
        forced = session.end()
        os.environ.clear()
        os.environ.update(saved_env)
    if forced:
        raise Failure(f"these did not end when asked: {forced}")


def main():
    executable, artefacts = sys.argv[1], Path(sys.argv[2])
    artefacts.mkdir(parents=True, exist_ok=True)
    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(RUN_LIMIT)
    root = Path(tempfile.mkdtemp(prefix="tavon-smoke-"))
    try:
        smoke(executable, artefacts, root)
    except (Failure, TimeUp) as failure:
        log = root / "program.log"
        if log.exists():
            sys.stderr.write(log.read_text(errors="replace")[-4000:])
        speech = root / "orca-debug.log"
        if speech.exists():
            shutil.copyfile(speech, artefacts / "smoke-orca-debug.log")
        print(f"FAILED: {failure}")
        return 1
    finally:
        signal.alarm(0)
        shutil.rmtree(root, ignore_errors=True)
    print("Smoke test passed.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
