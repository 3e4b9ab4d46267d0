#!/usr/bin/env python3
"""What a screen reader sees of lumie, read through AT-SPI.

Starts the demo board and lumie on a throw-away profile under Xvfb with its
own session bus and accessibility bus, then walks lumie's accessible tree as a
screen reader would: finds the 新着 list and a topic row's title and count
line, moves the focus with Down and Up and opens the topic with Enter (keys
sent through AT-SPI), finds the opened topic's title, a comment's name and
text and the list of comments it stands in, focuses the comment with j and
opens its sheet with Enter to find the reply button. Prints every name it
found. Exits 0 when everything in REQUIRED was found, 1 when something was
not, and 77 (skipped) when the accessibility packages are missing.

    tools/a11y/atspi_check.py --lumie build/src/app/lumie --board build/tools/board/lumie-board
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
# What must be found.
REQUIRED = ("application", "新着 list", "topic title", "topic count line", "focus after Down", "opened topic",
            "comment", "comment text", "comment list", "reply button")


def skip(reason):
    print(f"atspi_check: skipped: {reason}")
    sys.exit(SKIP)


def python_with_pyatspi():
    """This interpreter, or the system's (the package installs for that one)."""
    for python in (sys.executable, "/usr/bin/python3"):
        if python and os.path.exists(python) and subprocess.run(
                [python, "-c", "import pyatspi"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
            return python
    return None


def outer(args):
    """Runs this script again inside Xvfb and a private session bus."""
    python = python_with_pyatspi()
    if not python:
        skip("python3-pyatspi is not installed (apt-get install python3-pyatspi at-spi2-core)")
    for tool in ("Xvfb", "dbus-run-session"):
        if not shutil.which(tool):
            skip(f"{tool} is not installed")
    if not os.path.exists(BUS_LAUNCHER):
        skip(f"{BUS_LAUNCHER} is missing (apt-get install at-spi2-core)")
    env = dict(os.environ)
    for key in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_QPA_PLATFORM"):
        env.pop(key, None)
    # The server picks a free display and tells its number: two checks
    # started at once (other builds on the machine) never share one.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1400x900x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        with os.fdopen(read_end) as announced:
            number = announced.readline().strip()
        if not number:
            print("atspi_check: Xvfb did not start")
            return 1
        env["DISPLAY"] = ":" + number
        command = ["dbus-run-session", "--", python, os.path.abspath(__file__), "--inner",
                   "--lumie", args.lumie, "--board", args.board, "--timeout", str(args.timeout)]
        return subprocess.run(command, env=env, timeout=args.timeout + 60).returncode
    finally:
        xvfb.terminate()
        try:
            xvfb.wait(5)
        except subprocess.TimeoutExpired:
            xvfb.kill()


class Session:
    def __init__(self, args):
        self.args = args
        self.home = tempfile.mkdtemp(prefix="lumie-atspi.")
        self.procs = []

    def start(self, command, env=None, log=None):
        out = open(os.path.join(self.home, log), "w") if log else subprocess.DEVNULL
        proc = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.STDOUT)
        self.procs.append(proc)
        return proc

    def close(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
        shutil.rmtree(self.home, ignore_errors=True)

    def start_board(self):
        config = os.path.join(self.home, "config", "lumie")
        os.makedirs(config)
        ini = os.path.join(config, "board.ini")
        self.start([self.args.board, "--port", "0", "--board-ini", ini, "--growth-ms", "0"], log="board.log")
        until(lambda: os.path.exists(ini) and os.path.getsize(ini) > 0, 20, "the demo board to start")

    def start_lumie(self):
        env = dict(os.environ)
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        env.update({
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_RUNTIME_DIR": runtime,
            "TMPDIR": os.path.join(self.home, "tmp"),
            "QT_QPA_PLATFORM": "xcb",
            # Qt asks the accessibility bus whether a screen reader is on; none
            # is running here, so it is told.
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        })
        os.makedirs(env["TMPDIR"])
        self.start([self.args.lumie], env=env, log="lumie.log")


def until(check, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    raise TimeoutError(f"timed out waiting for {what}")


def walk(node, limit=20000):
    """Every accessible below `node`, breadth first."""
    queue, seen = [node], 0
    while queue and seen < limit:
        current = queue.pop(0)
        seen += 1
        yield current
        try:
            queue.extend(child for child in current if child is not None)
        except Exception:  # an object gone while walking
            continue


def inner(args):
    import pyatspi

    session = Session(args)
    session.start([BUS_LAUNCHER, "--launch-immediately"])
    found = {}
    try:
        session.start_board()
        session.start_lumie()

        def app():
            for candidate in pyatspi.Registry.getDesktop(0):
                if candidate is not None and candidate.name in ("lumie", "ルミエ"):
                    return candidate
            return None

        lumie = until(app, args.timeout, "lumie on the accessibility bus")
        found["application"] = lumie.name

        def role(node):
            return node.getRole()

        def new_list():
            for node in walk(lumie):
                if role(node) == pyatspi.ROLE_LIST and "新着" in (node.name or ""):
                    rows = [c for c in node if c is not None and role(c) == pyatspi.ROLE_LIST_ITEM and c.name]
                    if rows:
                        return node, rows
            return None

        topics, rows = until(new_list, args.timeout, "the 新着 list with its rows")
        found["新着 list"] = topics.name
        row = rows[0]
        found["topic title"] = row.name
        found["topic count line"] = row.description

        # Walk and open as a keyboard user would: focus the row, Down and Up
        # move the focus (which the reader is told of), Enter opens.
        def focused(node):
            return node.getState().contains(pyatspi.STATE_FOCUSED)

        def key(keysym):
            pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)

        row.queryComponent().grabFocus()
        until(lambda: focused(row), 10, "the row to take the focus")
        if len(rows) > 1:
            key(0xFF54)  # Down
            until(lambda: focused(rows[1]), 10, "Down to focus the next row")
            found["focus after Down"] = rows[1].name
            key(0xFF52)  # Up
            until(lambda: focused(row), 10, "Up to focus the first row again")
        key(0xFF0D)  # Return

        def opened():
            for node in walk(lumie):
                if node.name == row.name and role(node) == pyatspi.ROLE_LABEL:
                    return node
            return None

        found["opened topic"] = until(opened, args.timeout, "the opened topic's title").name

        def comment():
            for node in walk(lumie):
                name = node.name or ""
                if role(node) == pyatspi.ROLE_LIST_ITEM and name.startswith("No.") and node.description:
                    return node
            return None

        tile = until(comment, args.timeout, "a comment of the opened topic")
        found["comment"] = tile.name
        found["comment text"] = tile.description.splitlines()[0] if tile.description else ""
        # The page holding it is a list of comments.
        page = tile.parent
        if page is not None and role(page) == pyatspi.ROLE_LIST:
            found["comment list"] = page.name

        # j focuses the first comment, Enter opens its sheet, whose first
        # choice replies.
        key(0x6A)  # j
        until(lambda: any(focused(n) for n in walk(lumie) if role(n) == pyatspi.ROLE_LIST_ITEM
                          and (n.name or "").startswith("No.")), 10, "j to focus a comment")
        key(0xFF0D)  # Return

        def reply_button():
            for node in walk(lumie):
                if role(node) == pyatspi.ROLE_PUSH_BUTTON and "返信" in (node.name or ""):
                    return node
            return None

        button = until(reply_button, 10, "the reply button")
        found["reply button"] = button.name
    except TimeoutError as error:
        print(f"atspi_check: {error}")
    finally:
        for what, name in found.items():
            print(f"atspi_check: {what}: {name}")
        missing = [what for what in REQUIRED if what not in found]
        logs = os.path.join(session.home, "lumie.log")
        if missing and os.path.exists(logs):
            with open(logs, errors="replace") as log:
                tail = log.read()[-2000:]
            if tail.strip():
                print("atspi_check: lumie's output ends with:\n" + tail)
        session.close()
    if missing:
        print("atspi_check: not found: " + ", ".join(missing))
    return 1 if missing else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--lumie", required=True)
    parser.add_argument("--board", required=True)
    parser.add_argument("--timeout", type=int, default=60)
    parser.add_argument("--inner", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    sys.exit(inner(args) if args.inner else outer(args))


if __name__ == "__main__":
    main()
