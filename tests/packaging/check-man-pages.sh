#!/usr/bin/env bash
# Checks the built manual pages: man renders each without a warning (the check lintian
# makes), lexgrog reads the NAME line that whatis and apropos use, and every option that
# `sorvane --help`, each command's --help and `sorvane-app --help` show is in the page.
# Usage: check-man-pages.sh SORVANE SORVANE_APP DIR (DIR holds sorvane.1.gz, sorvane-app.1.gz)
set -uo pipefail
sorvane=$1 app=$2 dir=$3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

for page in sorvane sorvane-app; do
  file=$dir/$page.1.gz
  [ -s "$file" ] || { fail "$file is missing"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page(1) renders with warnings:
$warnings"
  whatis=$(lexgrog "$file") || fail "lexgrog finds no NAME line in $page(1)"
  [[ $whatis == *"\"$page - "* ]] || fail "the NAME line of $page(1) reads: $whatis"
done

# The options a help text shows: words that begin with one or two hyphens and a letter.
options() { grep -oE -- '(^|[^[:alnum:]-])--?[[:alpha:]][[:alnum:]-]*' | sed -E 's/^[^-]+//' | sort -u; }
# Every option of HELP must stand as a word in PAGE (a line as wide as it needs: no breaks).
covers() {
  local page=$1 help=$2 what=$3 text option
  text=$(LC_ALL=C.UTF-8 MANWIDTH=400 man -l "$dir/$page.1.gz" 2>/dev/null)
  [ -n "$help" ] || { fail "$what printed no help"; return; }
  while read -r option; do
    grep -qE -- "(^|[^[:alnum:]-])$option([^[:alnum:]-]|\$)" <<<"$text" ||
      fail "$page(1) does not mention $option, which $what shows"
  done < <(options <<<"$help")
}

covers sorvane "$("$sorvane" --help)" "sorvane --help"
for command in scan browse list clean size history restore exclude; do
  covers sorvane "$("$sorvane" "$command" --help)" "sorvane $command --help"
done
covers sorvane-app "$(env -u DISPLAY -u WAYLAND_DISPLAY "$app" --help)" "sorvane-app --help"

# A page that shows no option at all would pass the checks above.
[ "$("$sorvane" clean --help | options | wc -l)" -ge 6 ] || fail "the options of clean --help were not found"

exit $failed
