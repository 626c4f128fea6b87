#!/usr/bin/env bash
# Checks the desktop entry and the AppStream metainfo in DIR with the freedesktop
# validators, and that they agree with each other, with the icon and with VERSION.
# Usage: check-desktop-files.sh DIR VERSION
set -uo pipefail
dir=$1 version=$2
id=dev.sorvane.Sorvane
entry=$dir/$id.desktop metainfo=$dir/$id.metainfo.xml icon=$dir/$id.svg
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Errors and warnings both count; hints do not.
out=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate rejects $entry"
complaints=$(printf '%s\n' "$out" | grep -v -e '^$' -e ': hint: ')
[ -z "$complaints" ] || fail "desktop-file-validate: $complaints"

# --strict fails on anything above pedantic.
appstreamcli validate --no-net --strict "$metainfo" >&2 || fail "appstreamcli rejects $metainfo"

key() { sed -n "s/^$1=//p" "$entry"; }
element() { sed -n "s:.*<$1[^>]*>\(.*\)</$1>.*:\1:p" "$metainfo"; }

[ "$(element id)" = "$id" ] || fail "metainfo id is '$(element id)', not $id"
[ "$(element launchable)" = "$id.desktop" ] || fail "metainfo launches '$(element launchable)'"
[ "$(key Icon)" = "$id" ] || fail "the desktop entry's icon is '$(key Icon)'"
# Qt names the X11 window class after the application name (Wayland uses the desktop
# file name), so the class is what matches the window to this entry on both.
[ "$(key StartupWMClass)" = "Sorvane" ] || fail "StartupWMClass is '$(key StartupWMClass)'"
exec_program=$(key Exec | cut -d' ' -f1)
element binary | grep -qx "$exec_program" || fail "Exec=$exec_program is not a provided binary"
for binary in sorvane-app sorvane; do
  element binary | grep -qx "$binary" || fail "the metainfo does not provide $binary"
done
newest=$(sed -n 's/.*<release [^>]*version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
[ "$newest" = "$version" ] || fail "the newest release in the metainfo is '$newest', the project is $version"

python3 - "$icon" <<'PY' || fail "$icon is not a well-formed SVG"
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
sys.exit(0 if root.tag == '{http://www.w3.org/2000/svg}svg' and root.get('viewBox') else 1)
PY

exit $failed
