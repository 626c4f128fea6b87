#!/usr/bin/env bash
# Makes the .deb packages of BUILD with cpack in a temporary folder and checks what each
# holds and declares: sorvane has the command-line tool and needs neither Qt nor X;
# sorvane-app has the desktop app and depends on sorvane of the same version; each has
# its copyright file and a changelog of VERSION, compressed the way Debian wants.
# Usage: check-packages.sh BUILD VERSION
set -uo pipefail
build=$1 version=$2
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
arch=$(dpkg --print-architecture)
cli=$out/sorvane_${version}_$arch.deb app=$out/sorvane-app_${version}_$arch.deb
made=$(cd "$out" && ls -- *.deb | LC_ALL=C sort | tr '\n' ' ')
[ "$made" = "sorvane-app_${version}_$arch.deb sorvane_${version}_$arch.deb " ] ||
  { echo "FAIL: cpack made: $made" >&2; exit 1; }

files() { dpkg-deb -c "$1" | awk '{print $6}' | grep -v '/$' | LC_ALL=C sort; }
expected_cli="./usr/bin/sorvane
./usr/share/bash-completion/completions/sorvane
./usr/share/doc/sorvane/changelog.gz
./usr/share/doc/sorvane/copyright
./usr/share/fish/vendor_completions.d/sorvane.fish
./usr/share/man/man1/sorvane.1.gz
./usr/share/zsh/vendor-completions/_sorvane"
expected_app="./usr/bin/sorvane-app
./usr/share/applications/dev.sorvane.Sorvane.desktop
./usr/share/doc/sorvane-app/changelog.gz
./usr/share/doc/sorvane-app/copyright
./usr/share/icons/hicolor/scalable/apps/dev.sorvane.Sorvane.svg
./usr/share/man/man1/sorvane-app.1.gz
./usr/share/metainfo/dev.sorvane.Sorvane.metainfo.xml"
[ "$(files "$cli")" = "$expected_cli" ] || fail "sorvane holds other files:
$(diff <(echo "$expected_cli") <(files "$cli"))"
[ "$(files "$app")" = "$expected_app" ] || fail "sorvane-app holds other files:
$(diff <(echo "$expected_app") <(files "$app"))"

field() { dpkg-deb -f "$1" "$2"; }
for deb in "$cli" "$app"; do
  [ "$(field "$deb" Version)" = "$version" ] || fail "$deb has version $(field "$deb" Version)"
  [ "$(field "$deb" Source)" = sorvane ] || fail "$deb names source '$(field "$deb" Source)'"
done

depends=$(field "$cli" Depends)
for library in libc6 libgit2 libplist libncursesw6; do
  [[ $depends == *"$library"* ]] || fail "sorvane does not depend on $library: $depends"
done
graphical=$(sed 's/, /\n/g' <<<"$depends" |
  grep -E '^(libqt|qml|libx11|libxcb|libgl1|libegl|libopengl|libwayland|libfontconfig|libglib)' || true)
[ -z "$graphical" ] || fail "sorvane depends on the graphical stack: $graphical"
[ -z "$(field "$cli" Recommends)" ] || fail "sorvane recommends '$(field "$cli" Recommends)'; it starts no git"

depends=$(field "$app" Depends)
[[ ", $depends," == *", sorvane (= $version),"* ]] ||
  fail "sorvane-app does not depend on sorvane (= $version): $depends"
for package in libqt6quick6 libqt6widgets6 libsodium qml6-module-qtquick-controls \
               qml6-module-qtquick-shapes; do
  [[ $depends == *"$package"* ]] || fail "sorvane-app does not depend on $package: $depends"
done
[ "$(field "$app" Recommends)" = "xdg-utils, qt6-wayland" ] ||
  fail "sorvane-app recommends '$(field "$app" Recommends)'"

# Compressed files: gzip without a stored name or time stamp, so builds repeat exactly.
for deb in "$cli" "$app"; do
  package=$(field "$deb" Package)
  root=$out/$package
  dpkg-deb -x "$deb" "$root"
  for gz in "$root"/usr/share/doc/"$package"/changelog.gz "$root"/usr/share/man/man1/*.gz; do
    header=$(od -An -tx1 -N8 "$gz" | tr -d ' ')
    [[ $header == 1f8b08* ]] || { fail "$gz is not gzip"; continue; }
    flags=$((16#${header:6:2}))
    (((flags & 8) == 0)) || fail "$gz stores a file name"
    [ "${header:8:8}" = 00000000 ] || fail "$gz stores a time stamp"
  done
  newest=$(zcat "$root/usr/share/doc/$package/changelog.gz" | head -n 1)
  [[ $newest == "sorvane ($version) "* ]] || fail "the changelog of $package begins: $newest"
  head -n 1 "$root/usr/share/doc/$package/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file of $package is not in the machine-readable format"
done
# The app's copyright names the works compiled into it.
for work in "Files: app/ui/symbols/\*" "Files: app/ui/fonts/\*" "License: ISC" "License: OFL-1.1"; do
  grep -q "^$work" "$out/sorvane-app/usr/share/doc/sorvane-app/copyright" ||
    fail "the copyright file does not name '$work'"
done

exit $failed
