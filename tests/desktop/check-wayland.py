#!/usr/bin/python3
"""The app as a Wayland client, under a real compositor, and its tray panel.

    check-wayland.py SORVANE_APP [PICTURES]

Starts a session bus and sway with its headless backend and its bar as the tray host (as
the user nobody when run as root: sway refuses root) in a runtime folder of its own, and a
virtual keyboard (wtype), then the real app on it with Qt's Wayland platform (qt6-wayland).
It checks through sway's own IPC (swaymsg) that the app's window is there under its desktop
id and has the keyboard focus, and through grim that it drew. Then it opens the tray panel
as the bar does when its icon is clicked, by calling the icon's Activate over the bus, and
checks that the panel floats at the size it asked for, wholly inside the screen's free
area, drawn to its bottom margin, with the focus and taking keys; that Escape closes it, a
second click on the icon too, and so does the focus going to the main window.

With PICTURES (a folder), the same again in light and in dark with the main window
floating, and pictures kept there: the main window at its default and its minimum size,
and the panel (the whole screen and the panel alone). Every wait has a deadline; a part
that cannot start fails with the reason.
"""
import json
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import fail, processes, wait_for  # noqa: E402

APP_ID = "dev.sorvane.Sorvane"
# The keyboard focus ring's colour in each scheme (Theme.focusRing).
FOCUS_RING = {"light": bytes.fromhex("8A5A0C"), "dark": bytes.fromhex("F0BF6A")}


class Picture:
    """The output as grim took it, in pixels."""

    def __init__(self, ppm):
        parts = ppm.split(b"\n", 3) if ppm else []
        if len(parts) != 4 or parts[0] != b"P6":
            raise ValueError("not a picture")
        self.width, self.height = (int(n) for n in parts[1].split())
        self.pixels = parts[3]

    def at(self, x, y):
        start = (y * self.width + x) * 3
        return self.pixels[start:start + 3]

    def colours(self, rect, step=1):
        return [self.at(x, y) for y in range(rect["y"], rect["y"] + rect["height"], step)
                for x in range(rect["x"], rect["x"] + rect["width"], step)]


class Session:
    """sway, its bar, a session bus and a virtual keyboard, in a scratch folder; the app on
    them; what sway and the bus say about it."""

    def __init__(self, root, children, log, scheme, floating):
        self.root, self.children, self.log, self.scheme = root, children, log, scheme
        # sway refuses to run as root: as root, the compositor (and the bus) run as nobody.
        self.as_user = []
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.as_user = ["setpriv", "--reuid=%d" % nobody.pw_uid,
                            "--regid=%d" % nobody.pw_gid, "--clear-groups"]
        self.runtime = os.path.join(root, "compositor")
        os.mkdir(self.runtime, 0o700)
        if self.as_user:
            os.chown(self.runtime, nobody.pw_uid, nobody.pw_gid)
        self.bus = self.start_bus()
        config = os.path.join(root, "sway.conf")
        with open(config, "w") as out:
            out.write("output HEADLESS-1 resolution 1280x800\nxwayland disable\n"
                      # the bar at the bottom, its tray the host of the app's icon
                      "bar {\n  tray_output *\n}\n")
            if floating:
                out.write('for_window [app_id="%s"] floating enable\n' % APP_ID)
        os.chmod(config, 0o644)
        compositor_env = {
            "PATH": "/usr/bin:/bin", "HOME": self.runtime, "XDG_RUNTIME_DIR": self.runtime,
            "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman", "DBUS_SESSION_BUS_ADDRESS": self.bus,
        }
        self.sway = self.start(self.as_user + ["env", "-i"] +
                               ["%s=%s" % item for item in compositor_env.items()] +
                               ["sway", "-c", config])
        self.display = wait_for("sway's Wayland socket", lambda: self.socket_of("wayland-"))
        self.ipc = wait_for("sway's IPC socket", lambda: self.socket_of("sway-ipc."))
        # The app looks for a tray when it starts: the bar's host comes first.
        wait_for("the bar's tray host", lambda: self.bus_call(
            "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
            "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
            "IsStatusNotifierHostRegistered").startswith("(<true>"))
        # A keyboard for the whole session, so that the app has one before any key comes.
        self.start(self.compositor_command(["wtype", "-s", "3600000"]))
        self.app = None

    def start(self, command, **kwargs):
        process = subprocess.Popen(command, stdout=self.log, stderr=self.log, **kwargs)
        self.children.append(process)
        return process

    def start_bus(self):
        config = os.path.join(self.root, "bus.conf")
        # The bus runs as the compositor's user; the app and this script, as ours.
        with open(config, "w") as out:
            out.write("""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="%s"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""" % (os.path.join(self.runtime, "bus"), pwd.getpwuid(os.geteuid()).pw_name))
        os.chmod(config, 0o644)
        bus = subprocess.Popen(self.as_user + ["dbus-daemon", "--nofork", "--print-address=1",
                                               "--config-file=" + config],
                               stdout=subprocess.PIPE, stderr=self.log)
        self.children.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            fail("dbus-daemon did not start")
        return address

    def socket_of(self, prefix):
        if self.sway.poll() is not None:
            fail("sway ended with status %d" % self.sway.returncode)
        for name in os.listdir(self.runtime):
            if name.startswith(prefix) and not name.endswith(".lock"):
                return os.path.join(self.runtime, name)
        return None

    def compositor_command(self, command):
        return self.as_user + ["env", "-i", "PATH=/usr/bin:/bin",
                               "XDG_RUNTIME_DIR=" + self.runtime,
                               "WAYLAND_DISPLAY=" + self.display, "SWAYSOCK=" + self.ipc] + command

    def as_compositor(self, command):
        return subprocess.run(self.compositor_command(command), stdout=subprocess.PIPE,
                              stderr=self.log)

    def bus_call(self, destination, path, method, *arguments):
        """gdbus's answer, as text; empty when the call failed."""
        call = subprocess.run(["gdbus", "call", "--session", "--dest", destination,
                               "--object-path", path, "--method", method] + list(arguments),
                              env=dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.bus),
                              stdout=subprocess.PIPE, stderr=self.log, text=True)
        return call.stdout.strip() if call.returncode == 0 else ""

    def swaymsg(self, *command):
        if self.as_compositor(["swaymsg"] + list(command)).returncode != 0:
            fail("swaymsg %s failed" % " ".join(command))

    def start_app(self, app_path):
        home = os.path.join(self.root, "home")
        app_runtime = os.path.join(self.root, "app-runtime")
        os.makedirs(home)
        os.mkdir(app_runtime, 0o700)
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        env.update({
            # An absolute WAYLAND_DISPLAY: the socket in the compositor's runtime folder.
            "WAYLAND_DISPLAY": self.display, "XDG_RUNTIME_DIR": app_runtime,
            "QT_QPA_PLATFORM": "wayland", "QT_QUICK_BACKEND": "software", "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "SORVANE_COLOR_SCHEME": self.scheme, "DBUS_SESSION_BUS_ADDRESS": self.bus,
        })
        self.app = self.start([app_path], env=env)

    def windows(self):
        """The app's windows in sway's tree, and the workspace's free area."""
        if self.app.poll() is not None:
            fail("the app ended with status %d" % self.app.returncode)
        tree = self.as_compositor(["swaymsg", "-t", "get_tree", "-r"])
        if tree.returncode != 0:
            return [], None
        found, area = [], []

        def walk(node):
            if node.get("type") == "workspace" and node.get("name") == "1":
                area.append(node["rect"])
            if node.get("app_id") == APP_ID:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(tree.stdout))
        return found, area[0] if area else None

    def picture(self, region=None):
        command = ["grim", "-t", "ppm"] + (["-g", region] if region else []) + ["-"]
        try:
            return Picture(self.as_compositor(command).stdout)
        except ValueError:
            return None

    def keep_picture(self, path, region=None):
        """A picture once the screen has settled: five in a row alike, half a second apart
        from the first to the last, so that no scan or animation is caught halfway."""
        command = ["grim"] + (["-g", region] if region else []) + ["-"]
        last = []

        def settled():
            shot = self.as_compositor(command)
            if shot.returncode != 0:
                fail("grim could not take " + path)
            if last and last[-1] != shot.stdout:
                last.clear()
            last.append(shot.stdout)
            return len(last) >= 5
        wait_for("the screen to settle for " + path, settled)
        with open(path, "wb") as out:
            out.write(last[-1])

    def wait_drawn(self, what, rect):
        """A window that drew its views has many colours; an empty one, one."""
        def drawn():
            shot = self.picture()
            return shot and len(set(shot.colours(rect, 7))) > 20
        wait_for(what, drawn)


def content(node):
    """Where a window's content is on the screen."""
    rect, inner = node["rect"], node["window_rect"]
    return {"x": rect["x"] + inner["x"], "y": rect["y"] + inner["y"],
            "width": inner["width"], "height": inner["height"]}


def region(rect):
    return "%d,%d %dx%d" % (rect["x"], rect["y"], rect["width"], rect["height"])


def main_window(session):
    def focused():
        found, _ = session.windows()
        return found[0] if len(found) == 1 and found[0].get("focused") else None
    node = wait_for("the app's window, focused, on sway", focused)
    if node.get("name") != "Sorvane":
        fail("the window is titled %r, not 'Sorvane'" % node.get("name"))
    session.wait_drawn("the app to draw", content(node))
    return node


class Panel:
    """The tray icon as the bar sees it, and the panel it opens."""

    def __init__(self, session, main_id):
        self.session, self.main_id = session, main_id
        # The icon the app registered with the bar's watcher: "SERVICE/PATH".
        def registered():
            answer = session.bus_call(
                "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                "RegisteredStatusNotifierItems")
            return re.findall(r"'([^'/]+)(/[^']*)'", answer)
        items = wait_for("the app's icon in the bar's tray", registered)
        if len(items) != 1:
            fail("the tray holds %d icons, not the app's one" % len(items))
        self.service, self.path = items[0]

    def click(self):
        """What the bar does when its icon is clicked: Activate, at the click's place (the
        bar's right end, at the bottom of the screen)."""
        if not self.session.bus_call(self.service, self.path, "org.kde.StatusNotifierItem.Activate",
                                     "1268", "788"):
            fail("the icon's Activate failed")

    def node(self):
        found, _ = self.session.windows()
        panels = [node for node in found if node["id"] != self.main_id]
        return panels[0] if panels else None

    def open(self):
        self.click()
        def focused():
            node = self.node()
            return node if node and node.get("focused") else None
        node = wait_for("the panel, focused", focused)
        _, area = self.session.windows()
        if node.get("type") != "floating_con":
            fail("the panel was tiled, not floating: %s" % node.get("type"))
        inner = content(node)
        asked = node["geometry"]
        if (inner["width"], inner["height"]) != (asked["width"], asked["height"]):
            fail("the panel shows at %dx%d, not the %dx%d it asked for" % (
                inner["width"], inner["height"], asked["width"], asked["height"]))
        if not (area["x"] <= node["rect"]["x"] and area["y"] <= node["rect"]["y"]
                and node["rect"]["x"] + node["rect"]["width"] <= area["x"] + area["width"]
                and node["rect"]["y"] + node["rect"]["height"] <= area["y"] + area["height"]):
            fail("the panel %s is not inside the free area %s" % (node["rect"], area))
        self.session.wait_drawn("the panel to draw", inner)
        return node

    def check_whole(self, node):
        """Drawn to its bottom margin: the rows above its 1-pixel edge are the background
        its top margin shows, so no content runs past the window's foot."""
        inner = content(node)
        shot = self.session.picture(region(inner))
        if not shot:
            fail("grim could not take the panel")
        background = shot.at(4, 4)
        band = {"x": 2, "y": shot.height - 11, "width": shot.width - 4, "height": 9}
        if set(shot.colours(band)) != {background}:
            fail("the panel's content runs into its bottom margin: it was cut short")

    def take_keys(self, node):
        """Tab until the panel shows a focus ring: the app then counts the panel as its
        focused window (Qt applies a focus change after a round trip to the compositor,
        so a key sent as the compositor hands over the focus may come first)."""
        inner = region(content(node))
        ring = FOCUS_RING[self.session.scheme]

        def rings():
            shot = self.session.picture(inner)
            return shot.colours({"x": 0, "y": 0, "width": shot.width,
                                 "height": shot.height}).count(ring) if shot else 0
        if rings():
            fail("the panel shows a focus ring before any key")
        tries = []

        def ringed():
            if len(tries) % 20 == 0:  # a Tab every 2 s until one arrives
                self.session.as_compositor(["wtype", "-k", "Tab"])
            tries.append(1)
            return rings() > 100
        wait_for("the panel to take a Tab", ringed)

    def wait_closed(self, why):
        def closed():
            found, _ = self.session.windows()
            return len(found) == 1 and found[0]["id"] == self.main_id and found[0].get("focused")
        wait_for("the panel to close on " + why + ", the main window focused again", closed)


def run(app_path, scheme, pictures=None):
    scratch = tempfile.TemporaryDirectory(prefix="sorvane-wayland-")
    root = scratch.name
    os.chmod(root, 0o755)
    log = open(os.path.join(root, "log"), "w+")
    with processes(log) as children:
        session = Session(root, children, log, scheme, floating=pictures is not None)
        session.start_app(app_path)
        main = main_window(session)
        if pictures:
            session.keep_picture(os.path.join(pictures, "main-%s-default.png" % scheme))
            # As small as the app lets it be: sway takes the size the app holds to, its
            # minimum, once the app has answered; then back to the middle of the screen.
            session.swaymsg("[con_id=%d]" % main["id"], "resize", "set", "1", "px", "1", "px")
            default = main["window_rect"]

            def answered():
                found, _ = session.windows()
                inner = found[0]["window_rect"] if found else default
                return 200 < inner["width"] < default["width"]
            wait_for("the main window at its minimum size", answered)
            session.swaymsg("[con_id=%d]" % main["id"], "move", "position", "center")

            def centred():
                found, area = session.windows()
                rect = found[0]["rect"] if found else None
                return rect and rect["x"] >= 0 and rect["x"] + rect["width"] <= area["width"] \
                    and found[0]
            small = wait_for("the main window in the middle at its minimum size", centred)
            session.wait_drawn("the app to draw at its minimum size", content(small))
            session.keep_picture(os.path.join(pictures, "main-%s-minimum.png" % scheme))
            print("check-wayland: the main window's smallest size is %dx%d" % (
                small["window_rect"]["width"], small["window_rect"]["height"]))

        panel = Panel(session, main["id"])
        node = panel.open()
        panel.check_whole(node)
        if pictures:
            session.keep_picture(os.path.join(pictures, "panel-%s.png" % scheme))
            session.keep_picture(os.path.join(pictures, "panel-%s-alone.png" % scheme),
                                 region(content(node)))
        panel.take_keys(node)
        session.as_compositor(["wtype", "-k", "Escape"])
        panel.wait_closed("Escape")

        # A second click on the icon closes it, as a click on an open menu's button does.
        panel.open()
        panel.click()
        panel.wait_closed("a second click on the icon")

        node = panel.open()
        panel.take_keys(node)
        session.swaymsg("[con_id=%d]" % main["id"], "focus")
        panel.wait_closed("losing the focus")


def main():
    if len(sys.argv) not in (2, 3):
        fail("usage: check-wayland.py SORVANE_APP [PICTURES]")
    app_path = sys.argv[1]
    pictures = sys.argv[2] if len(sys.argv) == 3 else None
    for tool, package in (("sway", "sway"), ("swaybar", "sway"), ("swaymsg", "sway"),
                          ("grim", "grim"), ("wtype", "wtype"), ("dbus-daemon", "dbus-daemon"),
                          ("gdbus", "libglib2.0-bin")):
        if not shutil.which(tool):
            fail("%s is missing (package %s)" % (tool, package))
    plugins = subprocess.run(["qtpaths6", "--plugin-dir"], capture_output=True, text=True)
    plugin_dir = plugins.stdout.strip() or "/usr/lib/x86_64-linux-gnu/qt6/plugins"
    if not os.path.exists(os.path.join(plugin_dir, "platforms/libqwayland-generic.so")):
        fail("Qt's Wayland platform is missing (package qt6-wayland)")
    if pictures:
        os.makedirs(pictures, exist_ok=True)
        for scheme in ("light", "dark"):
            run(app_path, scheme, pictures)
    else:
        run(app_path, "light")
    print("check-wayland: the app runs, draws and has the focus under sway; its tray panel "
          "floats whole on the screen, takes the focus and keys, and closes on Escape, on a "
          "second click and when it loses the focus")


if __name__ == "__main__":
    main()
