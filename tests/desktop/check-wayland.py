#!/usr/bin/python3
"""The app as a Wayland client, under a real compositor.

    check-wayland.py SORVANE_APP [PICTURE.png]

Starts sway with its headless backend (as the user nobody when run as root: sway refuses
root) in a runtime folder of its own, then the real app on it with Qt's Wayland platform
(qt6-wayland), and checks through sway's own IPC (swaymsg) that the app's window is there
under its desktop id and has the keyboard focus, and through grim that it drew: a picture
of the output holds more than the background. PICTURE.png keeps that picture. Every wait has
a deadline; a part that cannot start fails with the reason.
"""
import json
import os
import pwd
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_session import fail, processes, wait_for  # noqa: E402


def main():
    if len(sys.argv) not in (2, 3):
        fail("usage: check-wayland.py SORVANE_APP [PICTURE.png]")
    app_path = sys.argv[1]
    picture = sys.argv[2] if len(sys.argv) == 3 else None
    for tool, package in (("sway", "sway"), ("swaymsg", "sway"), ("grim", "grim")):
        if not shutil.which(tool):
            fail("%s is missing (package %s)" % (tool, package))
    plugins = subprocess.run(["qtpaths6", "--plugin-dir"], capture_output=True, text=True)
    plugin_dir = plugins.stdout.strip() or "/usr/lib/x86_64-linux-gnu/qt6/plugins"
    if not os.path.exists(os.path.join(plugin_dir, "platforms/libqwayland-generic.so")):
        fail("Qt's Wayland platform is missing (package qt6-wayland)")

    scratch = tempfile.TemporaryDirectory(prefix="sorvane-wayland-")
    root = scratch.name
    os.chmod(root, 0o755)
    # sway refuses to run as root: as root, the compositor runs as nobody.
    as_user = []
    if os.geteuid() == 0:
        nobody = pwd.getpwnam("nobody")
        as_user = ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
                   "--clear-groups"]
    runtime = os.path.join(root, "compositor")
    os.mkdir(runtime, 0o700)
    if as_user:
        os.chown(runtime, nobody.pw_uid, nobody.pw_gid)
    config = os.path.join(root, "sway.conf")
    with open(config, "w") as out:
        out.write("output HEADLESS-1 resolution 1280x800\nxwayland disable\n")
    os.chmod(config, 0o644)
    log = open(os.path.join(root, "log"), "w+")
    compositor_env = {
        "PATH": "/usr/bin:/bin", "HOME": runtime, "XDG_RUNTIME_DIR": runtime,
        "WLR_BACKENDS": "headless", "WLR_LIBINPUT_NO_DEVICES": "1", "WLR_RENDERER": "pixman",
    }
    with processes(log) as children:
        sway = subprocess.Popen(as_user + ["env", "-i"] +
                                ["%s=%s" % item for item in compositor_env.items()] +
                                ["sway", "-c", config], stdout=log, stderr=log)
        children.append(sway)

        def socket_of(prefix):
            if sway.poll() is not None:
                fail("sway ended with status %d" % sway.returncode)
            for name in os.listdir(runtime):
                if name.startswith(prefix) and not name.endswith(".lock"):
                    return os.path.join(runtime, name)
            return None

        display = wait_for("sway's Wayland socket", lambda: socket_of("wayland-"))
        ipc = wait_for("sway's IPC socket", lambda: socket_of("sway-ipc."))

        def as_compositor(command, **kwargs):
            return subprocess.run(as_user + ["env", "-i", "PATH=/usr/bin:/bin",
                                             "XDG_RUNTIME_DIR=" + runtime,
                                             "WAYLAND_DISPLAY=" + display, "SWAYSOCK=" + ipc]
                                  + command, stderr=log, **kwargs)

        home = os.path.join(root, "home")
        app_runtime = os.path.join(root, "app-runtime")
        os.makedirs(home)
        os.mkdir(app_runtime, 0o700)
        env = {key: value for key, value in os.environ.items()
               if key not in ("DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS")}
        env.update({
            # An absolute WAYLAND_DISPLAY: the socket in the compositor's runtime folder.
            "WAYLAND_DISPLAY": display, "XDG_RUNTIME_DIR": app_runtime,
            "QT_QPA_PLATFORM": "wayland", "QT_QUICK_BACKEND": "software", "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "SORVANE_COLOR_SCHEME": os.environ.get("SORVANE_COLOR_SCHEME", "light"),
            # No session bus: the app runs alone, as it does without one.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(root, "no-bus"),
        })
        app = subprocess.Popen([app_path], env=env, stdout=log, stderr=log)
        children.append(app)

        def window():
            if app.poll() is not None:
                fail("the app ended with status %d" % app.returncode)
            tree = as_compositor(["swaymsg", "-t", "get_tree", "-r"], stdout=subprocess.PIPE)
            if tree.returncode != 0:
                return None
            found = []

            def walk(node):
                if node.get("app_id") == "dev.sorvane.Sorvane":
                    found.append(node)
                for child in node.get("nodes", []) + node.get("floating_nodes", []):
                    walk(child)
            walk(json.loads(tree.stdout))
            return found[0] if found and found[0].get("focused") else None

        node = wait_for("the app's window, focused, on sway", window)
        if node.get("name") != "Sorvane":
            fail("the window is titled %r, not 'Sorvane'" % node.get("name"))

        rect = node["rect"]  # the window's content, below sway's title bar

        def drawn():
            shot = as_compositor(["grim", "-t", "ppm", "-"], stdout=subprocess.PIPE)
            parts = shot.stdout.split(b"\n", 3) if shot.returncode == 0 else []
            if len(parts) != 4 or parts[0] != b"P6":
                return None
            width = int(parts[1].split()[0])
            pixels = parts[3]
            # A window that drew its views has many colours; an empty one, one.
            colours = set()
            for y in range(rect["y"], rect["y"] + rect["height"], 7):
                row = (y * width + rect["x"]) * 3
                for x in range(0, rect["width"] * 3, 3 * 7):
                    colours.add(pixels[row + x:row + x + 3])
            return len(colours) > 20

        wait_for("the app to draw", drawn)
        if picture:
            shot = as_compositor(["grim", "-"], stdout=subprocess.PIPE)
            with open(picture, "wb") as out:
                out.write(shot.stdout)
        print("check-wayland: the app runs, draws and has the focus under sway")


if __name__ == "__main__":
    main()
