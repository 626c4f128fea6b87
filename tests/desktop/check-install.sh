#!/usr/bin/env bash
# Installs BUILD into a temporary DESTDIR with the prefix /usr and checks that exactly
# the two programs and the three desktop files land, where the freedesktop specifications
# look for them, and that the desktop files are the ones in SRC.
# Usage: check-install.sh BUILD SRC
set -uo pipefail
build=$1 src=$2
id=dev.sorvane.Sorvane
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }

expected="./usr/bin/sorvane
./usr/bin/sorvane-app
./usr/share/applications/$id.desktop
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/metainfo/$id.metainfo.xml"
installed=$(cd "$dest" && find . ! -type d | LC_ALL=C sort)
[ "$installed" = "$expected" ] || fail "installed files differ from the expected ones:
$(diff <(echo "$expected") <(echo "$installed"))"

for program in sorvane sorvane-app; do
  [ -x "$dest/usr/bin/$program" ] || fail "/usr/bin/$program is not executable"
done
"$dest/usr/bin/sorvane" --version >/dev/null || fail "the installed sorvane does not run"

cmp -s "$src/$id.desktop" "$dest/usr/share/applications/$id.desktop" || fail "desktop entry differs"
cmp -s "$src/$id.metainfo.xml" "$dest/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo differs"
cmp -s "$src/$id.svg" "$dest/usr/share/icons/hicolor/scalable/apps/$id.svg" || fail "icon differs"
for file in usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/$id.svg; do
  [ "$(stat -c %a "$dest/$file")" = 644 ] || fail "/$file is not mode 644"
done

exit $failed
