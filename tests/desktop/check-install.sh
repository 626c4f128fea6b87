#!/usr/bin/env bash
# Installs BUILD into a temporary DESTDIR with the prefix /usr and checks that exactly
# the two programs, the three desktop files, the manual pages, the shell completions and
# the Debian documentation files land, each where it is looked for, and that the desktop
# files are the ones in SRC.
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
./usr/share/bash-completion/completions/sorvane
./usr/share/doc/sorvane-app/changelog.gz
./usr/share/doc/sorvane-app/copyright
./usr/share/doc/sorvane/changelog.gz
./usr/share/doc/sorvane/copyright
./usr/share/fish/vendor_completions.d/sorvane.fish
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/sorvane-app.1.gz
./usr/share/man/man1/sorvane.1.gz
./usr/share/metainfo/$id.metainfo.xml
./usr/share/zsh/vendor-completions/_sorvane"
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
for file in $(cd "$dest" && find usr/share -type f); do
  [ "$(stat -c %a "$dest/$file")" = 644 ] || fail "/$file is not mode 644"
done

exit $failed
