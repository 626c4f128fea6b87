# shellcheck shell=bash
# A fresh Debian 12 root for the scripts that try the project the way a new machine meets
# it (scripts/package-test, scripts/fresh-debian): debootstrap from the mirror this
# machine's apt uses, the mounts a chroot needs, and their undoing. Sourced, not run; the
# caller runs as root under `set -euo pipefail`. Needs python3 on the host.

# The Debian suites this machine's apt takes from the main component, as "URI SUITE" lines,
# from both source formats (one-line .list files and deb822 .sources files).
debian_sources() {
  python3 - /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources <<'PY'
import re, sys
wanted = re.compile(r"^bookworm(-updates|-security)?$")
entries = []
for path in sys.argv[1:]:
    try:
        text = open(path).read()
    except OSError:
        continue
    if path.endswith(".sources"):
        for stanza in re.split(r"\n\s*\n", text):
            fields, key = {}, None
            for line in stanza.splitlines():
                if line.startswith("#"):
                    continue
                if line[:1] in (" ", "\t") and key:
                    fields[key] += " " + line.strip()
                elif ":" in line:
                    key, value = line.split(":", 1)
                    key = key.strip().lower()
                    fields[key] = value.strip()
            if fields.get("enabled", "yes").lower() == "no":
                continue
            if "deb" not in fields.get("types", "").split():
                continue
            if "main" not in fields.get("components", "").split():
                continue
            for uri in fields.get("uris", "").split():
                for suite in fields.get("suites", "").split():
                    entries.append((uri, suite))
    else:
        for line in text.splitlines():
            words = re.sub(r"\[[^\]]*\]", "", line.split("#", 1)[0]).split()
            if len(words) >= 4 and words[0] == "deb" and "main" in words[3:]:
                entries.append((words[1], words[2]))
for uri, suite in entries:
    if wanted.match(suite) and re.match(r"^https?://", uri):
        print(uri, suite)
PY
}

# The mirror debootstrap takes bookworm from: the first that apt has it from. Fails when
# there is none.
bookworm_mirror() {
  local uri suite
  while read -r uri suite; do
    [ "$suite" = bookworm ] && { echo "$uri"; return 0; }
  done < <(debian_sources)
  return 1
}

# make_debian_root ROOT MIRROR LOG: debootstrap --variant=minbase bookworm into ROOT (its
# output in LOG, the end of it shown on failure), with apt taking every suite this machine
# takes (updates and security too) and this machine's name servers.
make_debian_root() {
  local root=$1 mirror=$2 log=$3 sources
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$log" 2>&1 ||
    { tail -n 20 "$log" >&2; return 1; }
  sources=$(debian_sources) || return 1
  while read -r uri suite; do
    [ -z "$uri" ] || echo "deb $uri $suite main"
  done <<<"$sources" | sort -u >"$root/etc/apt/sources.list" || return 1
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}

# What is mounted inside the roots, in the order mounted; unmount_debian_root undoes it.
debian_root_mounts=()

mount_in() { # mount_in ROOT PATH MOUNT-ARGUMENTS…: mounts at ROOT/PATH
  local target=$1$2
  shift 2
  mkdir -p "$target"
  mount "$@" "$target"
  debian_root_mounts+=("$target")
}

# mount_debian_root ROOT: what a chroot needs to run apt and programs. The bind mounts are
# made private so that nothing mounted below them reaches the host's /dev where / is shared.
mount_debian_root() {
  mount_in "$1" /proc -t proc proc
  mount_in "$1" /sys -t sysfs sysfs
  mount_in "$1" /dev --bind --make-private /dev
  mount_in "$1" /dev/pts --bind --make-private /dev/pts
}

# stop_debian_root_processes ROOT: ends whatever still runs chrooted in ROOT (a daemon that
# a package's scripts or a test started), which would keep its mounts busy.
stop_debian_root_processes() {
  local root link pid pids=() tries
  root=$(realpath "$1" 2>/dev/null) || return 0
  for link in /proc/[0-9]*/root; do
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
    pid=${link#/proc/}
    pids+=("${pid%/root}")
  done
  [ ${#pids[@]} -gt 0 ] || return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  for ((tries = 0; tries < 50; tries++)); do
    kill -0 "${pids[@]}" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
}

# unmount_debian_root [ROOT]: stops what runs in ROOT, then unmounts everything mount_in
# mounted, last first. Fails when something is still mounted under ROOT afterwards, so that
# the caller does not remove it.
unmount_debian_root() {
  local i
  [ -z "${1:-}" ] || stop_debian_root_processes "$1"
  for ((i = ${#debian_root_mounts[@]} - 1; i >= 0; i--)); do
    umount "${debian_root_mounts[i]}" 2>/dev/null || umount -l "${debian_root_mounts[i]}" || true
  done
  debian_root_mounts=()
  [ -z "${1:-}" ] && return 0
  ! awk -v root="$(realpath "$1" 2>/dev/null || echo "$1")" \
    '$2 == root || index($2, root "/") == 1 { found = 1 } END { exit !found }' /proc/self/mounts
}

# installed_packages ROOT: the names of the packages installed in ROOT, sorted.
installed_packages() {
  chroot "$1" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    dpkg-query -W -f='${db:Status-Status} ${Package}\n' |
    awk '$1 == "installed" { print $2 }' | LC_ALL=C sort
}
