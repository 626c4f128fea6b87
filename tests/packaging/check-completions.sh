#!/usr/bin/env bash
# Drives the shell completions of sorvane the way each shell does, against the built
# sorvane (first on PATH) and a saved scan of a small home in a temporary XDG_DATA_HOME:
# commands, options, category ids, risks, folders, the saved scan's item numbers, and the
# IDs of what a clean moved to the Trash.
# Usage: check-completions.sh bash|fish|zsh SORVANE COMPLETIONS_DIR
set -uo pipefail
shell=$1 sorvane=$2 completions=$3
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share
unset XDG_CACHE_HOME XDG_CONFIG_HOME
export PATH=$(dirname "$sorvane"):$PATH
[ "$(command -v sorvane)" = "$sorvane" ] || { echo "FAIL: $sorvane is not first on PATH" >&2; exit 1; }

# A home with a few caches and a project, scanned with nothing left out.
mkdir -p "$HOME"/{.npm/_cacache,.cache/pip/http,.cache/sometool,code/web/node_modules/left-pad,docs}
for file in .npm/_cacache/index .cache/pip/http/wheel .cache/sometool/blob \
            code/web/node_modules/left-pad/index.js; do
  head -c 300000 /dev/urandom >"$HOME/$file"
done
echo '{"name": "web"}' >"$HOME/code/web/package.json"
touch "$HOME/docs/notes.txt" "$HOME/docs/other.txt"
sorvane scan --min-size 0 --root "$HOME/code" >/dev/null || { echo "FAIL: the scan failed" >&2; exit 1; }

# The numbers `clean` can act on, read from the saved report as `sorvane list --json` prints it.
items=$(sorvane list --json | python3 -c '
import json, sys
findings = json.load(sys.stdin)["findings"]
print(" ".join(str(n) for n, f in enumerate(findings, 1) if "reportOnly" not in f["action"]))')
[ -n "$items" ] || { echo "FAIL: the scan found nothing to clean" >&2; exit 1; }
# Each item's description gives its size in the unit that fits, as the table does: these
# are a few hundred kilobytes each, not "0 MB".
sizes=$(sorvane __complete items | cut -f2 | sed 's/ \xc2\xb7 .*//' | sort -u | tr '\n' ',')
[[ $sizes =~ ^([0-9]+\ kB,)+$ ]] || fail "item sizes in the completions: $sizes"
categories=$(sorvane __complete categories | cut -f1 | sort | tr '\n' ' ')
[[ " $categories " == *" npm-cache "* ]] || fail "no npm-cache among the categories: $categories"

# offered WORD...: what the shell offers for the last word (sorted, one line, spaces between).
case $shell in
bash)
  registered=$(bash --norc --noprofile -c 'source "$1" && complete -p sorvane' _ "$completions/sorvane.bash")
  [ "$registered" = "complete -F _sorvane sorvane" ] || fail "complete -p sorvane: $registered"
  offered() {
    bash --norc --noprofile -c '
      source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
      COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _sorvane sorvane "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"' _ "$completions/sorvane.bash" sorvane "$@" |
      sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
  }
  folder=$HOME/docs file=$HOME/docs/notes.txt # bash adds a folder's slash when it shows it
  excluded_docs='~/docs' 
  ;;
fish)
  offered() {
    local line="sorvane $*"
    fish --no-config -c 'source $argv[1]; complete -C $argv[2]' "$completions/sorvane.fish" "$line" |
      cut -f1 | sort | tr '\n' ' ' | sed 's/ $//'
  }
  folder=$HOME/docs/ file=$HOME/docs/notes.txt
  excluded_docs='~/docs'
  ;;
zsh)
  # zsh completes only inside its line editor: an interactive zsh on a pseudo-terminal
  # (zpty) with compinit loading the file from fpath, and compadd wrapped to print each
  # match it is given; the completion ends that zsh once it is done.
  cat >"$work/capture.zsh" <<'ZSH'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PROMPT=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi; local -a hits; builtin compadd -A hits "$@"; local h; for h in $hits; do print -r -- "<<""$h"">>"; done; }'
zpty -w z 'comppostfuncs=(finish); finish() { print -r -- "<<""END"">>"; exit }'
zpty -wn z "$2"$'\t'
zpty -r z out '*<<END>>*'
print -r -- "$out"
zpty -d z
ZSH
  registered=$(zsh -f -c 'fpath=($1 $fpath); autoload -Uz compinit; compinit -u -D; print -r -- $_comps[sorvane]' _ "$completions")
  [ "$registered" = _sorvane ] || fail "compinit does not register _sorvane for sorvane: $registered"
  offered() {
    local line="sorvane $*"
    timeout 60 zsh -f "$work/capture.zsh" "$completions" "$line" | grep -ao '<<[^>]*>>' |
      sed 's/^<<//; s/>>$//' | grep -v -e '^END$' -e '"' | sort -u | tr '\n' ' ' | sed 's/ $//'
  }
  folder=docs file=notes.txt # zsh matches the last part of a path
  excluded_docs='\~/docs' # quoted, so that the shell hands the "~" on as it is
  ;;
*)
  echo "usage: check-completions.sh bash|fish|zsh SORVANE COMPLETIONS_DIR" >&2
  exit 2
  ;;
esac

expect() { # expect "WORDS…" "OFFERED"
  local words=$1 expected=$2 got
  read -ra argv <<<"$words"
  [[ $words == *" " || -z $words ]] && argv+=("")
  got=$(offered "${argv[@]}")
  [ "$got" = "$expected" ] || fail "$shell offers [$got] for 'sorvane $words', not [$expected]"
}
sorted() { tr ' ' '\n' <<<"$*" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'; }

expect "" "$(sorted browse clean exclude help history list restore scan size)"
expect "cl" "clean"
expect "help c" "clean"
expect "clean --category " "$(sorted $categories)"
expect "clean --category npm-" "npm-cache"
expect "clean --risk " "careful review safe"
expect "clean --older-than 3" ""
expect "clean " "$(sorted $items)"
first=${items%% *}
expect "clean $first " "$(sorted $(tr ' ' '\n' <<<"$items" | grep -vx "$first"))"
expect "clean --all" "--allow-stale"
expect "scan --r" "--root"
expect "scan --root $HOME/d" "$folder"
expect "size $HOME/docs/n" "$file"
expect "list --" "$(sorted --help --json)"
expect "browse --re" "--rescan"
expect "browse --" "$(sorted --exclude --help --min-size --rescan --root --saved)"
expect "history --" "$(sorted --days --help --json)"
expect "history --days " ""

# What a clean moved to the Trash, by the ID `restore` takes; an ID given is not offered again.
mkdir -p "$HOME/.android/avd/Pixel.avd"
head -c 300000 /dev/urandom >"$HOME/.android/avd/Pixel.avd/disk.img"
sorvane scan --min-size 0 --root "$HOME/code" >/dev/null || fail "the second scan failed"
avd=$(sorvane list --json | python3 -c '
import json, sys
findings = json.load(sys.stdin)["findings"]
print(next(n for n, f in enumerate(findings, 1) if f["path"].endswith("/Pixel.avd")))')
sorvane clean "$avd" --yes >/dev/null || fail "the clean of the emulator failed"
id=$(sorvane history --json | python3 -c '
import json, sys
print(json.load(sys.stdin)["cleans"][0]["items"][0]["id"])')
[[ $id =~ ^[0-9a-f]{8}$ ]] || fail "no ID for the emulator in the Trash: $id"
expect "restore " "$id"
expect "restore $id " ""
expect "restore --" "--help"

# The exclusions: the actions, folders to add, and the entries there are to remove.
expect "exclude " "$(sorted add list remove)"
expect "exclude add $HOME/d" "$folder"
expect "scan --exclude $HOME/d" "$folder"
sorvane exclude add "$HOME/docs" >/dev/null || fail "exclude add failed"
expect "exclude remove " "$excluded_docs"
expect "exclude list --" "--help --json"

# Without a saved scan there are no numbers to offer, and nothing is written on the line.
rm -f "$XDG_DATA_HOME/varnel/last-scan.json"
expect "clean " ""

exit $failed
