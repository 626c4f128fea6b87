#!/usr/bin/python3
"""What a screen reader reads of the running app, through AT-SPI.

    check-accessibility.py SORVANE_APP

Starts an X server (Xvfb), a session bus and the accessibility bus (at-spi-bus-launcher) of
its own, and the real app on them over a small developer's home; then reads the app's
accessibility tree with pyatspi, as Orca reads it, on the overview, a category, the clean
sheet, History and Preferences, getting to each through the tree's own actions as a screen
reader user would (CHECK_ACCESSIBILITY_SHOW=1 prints each screen's tree). Every control a user can reach (focusable, or of an interactive role)
must have a name, and a few key controls must have the names they show. Each wait has a
deadline; a part that cannot start fails with the reason.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import fail, processes, wait_for  # noqa: E402


def taken(display):
    """Whether an X server anywhere answers for `display`: one in another mount namespace (a
    container, a chroot) holds no lock file here but does hold the abstract socket, where
    clients look first, so sharing its number would send our clients to it."""
    if os.path.exists("/tmp/.X%d-lock" % display):
        return True
    probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    try:
        probe.connect("\0/tmp/.X11-unix/X%d" % display)
        return True
    except OSError:
        return False
    finally:
        probe.close()


def start_xvfb(log):
    if not shutil.which("Xvfb"):
        fail("Xvfb is missing (package xvfb)")
    for display in range(400 + os.getpid() % 400, 1200):
        if taken(display):
            continue
        server = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1280x800x24",
                                   "-nolisten", "tcp"], stdout=log, stderr=log)
        path = "/tmp/.X11-unix/X%d" % display

        def ready():
            if server.poll() is not None:
                return "gone"
            probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            try:
                probe.connect(path)
                return "ready"
            except OSError:
                return None
            finally:
                probe.close()

        if wait_for("Xvfb on :%d" % display, ready) == "ready":
            return server, ":%d" % display
        # Another server took the number first: the next one.
    fail("no display number was free for Xvfb")


def start_bus(log):
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, stderr=log)
    address = bus.stdout.readline().decode().strip()
    if not address:
        fail("dbus-daemon did not start")
    return bus, address


def make_home(home):
    """Two caches of 12.5 MB unused for 200 days: the overview lists them, cleanable."""
    old = time.time() - 200 * 86400
    for folder in (".npm/_cacache/content-v2/sha512/ab", ".cache/pip/http/a/b"):
        path = os.path.join(home, folder)
        os.makedirs(path)
        for index in range(5):
            with open(os.path.join(path, "entry%d" % index), "wb") as out:
                out.write(b"x" * 2_500_000)
    for dirpath, dirnames, filenames in os.walk(home):
        for name in filenames + dirnames + ["."]:
            os.utime(os.path.join(dirpath, name), (old, old))


def main():
    if len(sys.argv) != 2:
        fail("usage: check-accessibility.py SORVANE_APP")
    app_path = sys.argv[1]
    launcher = "/usr/libexec/at-spi-bus-launcher"
    if not os.path.exists(launcher):
        fail(launcher + " is missing (package at-spi2-core)")

    scratch = tempfile.TemporaryDirectory(prefix="sorvane-a11y-")
    root = scratch.name
    home = os.path.join(root, "home")
    make_home(home)
    runtime = os.path.join(root, "runtime")
    os.mkdir(runtime, 0o700)
    log = open(os.path.join(root, "log"), "w+")

    with processes(log) as children:
        xvfb, display = start_xvfb(log)
        children.append(xvfb)
        bus, address = start_bus(log)
        children.append(bus)
        env = dict(os.environ)
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "AT_SPI_BUS_ADDRESS"):
            env.pop(name, None)
        env.update({
            "DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": address, "HOME": home,
            "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        })
        children.append(subprocess.Popen([launcher, "--launch-immediately"], env=env,
                                         stdout=log, stderr=log))
        app_env = dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       QT_QUICK_BACKEND="software", SORVANE_COLOR_SCHEME="light")
        app = subprocess.Popen([app_path], env=app_env, stdout=log, stderr=log)
        children.append(app)

        # pyatspi finds the accessibility bus through the session bus it starts on.
        os.environ.update(env)
        import pyatspi
        check(pyatspi, app, xvfb)


def interactive_roles(pyatspi):
    return {
        pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
        pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
        pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_MENU, pyatspi.ROLE_COMBO_BOX,
        pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SLIDER,
        pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_LINK, pyatspi.ROLE_LIST_ITEM,
        pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_TREE_ITEM, pyatspi.ROLE_LIST, pyatspi.ROLE_TABLE,
        pyatspi.ROLE_TREE, pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_DIALOG,
    }


def nodes(pyatspi, accessible, path=()):
    """Every showing node under `accessible`, with the path of role names to it, as the app
    has them now (nothing of an earlier look is kept)."""
    if not path:
        accessible.clearCache()
    try:
        count = accessible.childCount
    except Exception:
        return
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            continue
        if child is None:
            continue
        try:
            states = child.getState()
            role = child.getRole()
            role_name = child.getRoleName()
            name = child.name or ""
        except Exception:
            continue  # gone while the tree was read: the next look sees what came instead
        if not states.contains(pyatspi.STATE_SHOWING) and not states.contains(
                pyatspi.STATE_VISIBLE):
            continue
        here = path + ("%s %r" % (role_name, name),)
        yield child, role, name, states, here
        yield from nodes(pyatspi, child, here)


def nameless(pyatspi, top):
    roles = interactive_roles(pyatspi)
    found = []
    for node, role, name, states, path in nodes(pyatspi, top):
        reachable = states.contains(pyatspi.STATE_FOCUSABLE) or role in roles
        if reachable and not name.strip():
            found.append(" > ".join(path))
    return found


def find(pyatspi, top, role, name):
    for node, node_role, node_name, states, path in nodes(pyatspi, top):
        if node_role == role and node_name == name:
            return node
    return None


def find_prefix(pyatspi, top, role, prefix):
    for node, node_role, node_name, states, path in nodes(pyatspi, top):
        if node_role == role and node_name.startswith(prefix):
            return node
    return None


def press(node):
    action = node.queryAction()
    if os.environ.get("CHECK_ACCESSIBILITY_SHOW"):
        print("press %r: %s" % (node.name, [action.getName(i) for i in range(action.nActions)]))
    for index in range(action.nActions):
        if action.getName(index) in ("Press", "press", "click", "Toggle", "toggle"):
            action.doAction(index)
            return
    if action.nActions:
        action.doAction(0)
        return
    fail("%s has no action to press" % node.name)


def check(pyatspi, app, xvfb):
    desktop = pyatspi.Registry.getDesktop(0)

    def the_app():
        if app.poll() is not None:
            fail("the app ended with status %d (Xvfb %s)" % (
                app.returncode, "running" if xvfb.poll() is None else "gone"))
        for index in range(desktop.childCount):
            candidate = desktop.getChildAtIndex(index)
            if candidate is not None and candidate.name == "Sorvane":
                return candidate
        return None

    sorvane = wait_for("the app on the accessibility bus", the_app)
    problems = []

    def window(title):
        def look():
            for index in range(sorvane.childCount):
                child = sorvane.getChildAtIndex(index)
                if child is not None and child.name.startswith(title):
                    return child
            return None
        return wait_for("the window " + title, look)

    def screen(what, top):
        if os.environ.get("CHECK_ACCESSIBILITY_SHOW"):
            print("== " + what)
            for node, role, name, states, path in nodes(pyatspi, top):
                print("  " * len(path) + path[-1])
        for path in nameless(pyatspi, top):
            problems.append("%s: no name: %s" % (what, path))

    def expect(what, top, role, name):
        return wait_for("%s: %s" % (what, name), lambda: find(pyatspi, top, role, name))

    main = window("Sorvane")
    # The overview once the scan is done: its key controls by the names they show.
    expect("overview", main, pyatspi.ROLE_PUSH_BUTTON, "Overview")
    expect("overview", main, pyatspi.ROLE_PUSH_BUTTON, "History")
    where = wait_for("the scan to end",
                     lambda: find_prefix(pyatspi, main, pyatspi.ROLE_PUSH_BUTTON, "npm cache, "))
    screen("overview", main)

    # A category, from the overview's list of where the space is.
    press(where)
    wait_for("the category's rows",
             lambda: find_prefix(pyatspi, main, pyatspi.ROLE_CHECK_BOX, ""))
    screen("category", main)

    # The clean sheet for its first row.
    box = find_prefix(pyatspi, main, pyatspi.ROLE_CHECK_BOX, "")
    press(box)
    clean = wait_for("a Clean button",
                     lambda: find_prefix(pyatspi, main, pyatspi.ROLE_PUSH_BUTTON, "Clean"))
    press(clean)
    sheet = expect("the clean sheet", main, pyatspi.ROLE_DIALOG, "Clean")
    expect("the clean sheet", sheet, pyatspi.ROLE_LIST_ITEM, "npm cache, 13 MB")
    screen("clean sheet", main)
    press(find(pyatspi, main, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))
    wait_for("the sheet to close",
             lambda: not find(pyatspi, main, pyatspi.ROLE_PUSH_BUTTON, "Cancel"))

    # History.
    press(find(pyatspi, main, pyatspi.ROLE_PUSH_BUTTON, "History"))
    wait_for("the History page", lambda: find(pyatspi, main, pyatspi.ROLE_SCROLL_BAR, "History"))
    screen("history", main)

    # Preferences, from the app's menu.
    # Qt 6.4 gives a menu bar's titles the role of the bar itself.
    menu = expect("menu bar", main, pyatspi.ROLE_MENU_BAR, "Sorvane")
    press(menu)
    item = wait_for("Preferences… in the menu",
                    lambda: find_prefix(pyatspi, sorvane, pyatspi.ROLE_MENU_ITEM, "Preferences"))
    press(item)
    preferences = window("Preferences")
    wait_for("preferences: Start at login",
             lambda: find_prefix(pyatspi, preferences, pyatspi.ROLE_CHECK_BOX, "Start at login"))
    screen("preferences", preferences)

    if problems:
        fail("%d controls a screen reader cannot name:\n  %s"
             % (len(problems), "\n  ".join(problems)))
    print("check-accessibility: every reachable control has a name")


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    main()
