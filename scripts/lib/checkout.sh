# Sourced by the scripts that build: packages are installed as root, everything else runs
# as whoever owns the checkout, so that no build folder is left that its owner cannot
# write, and `sudo scripts/run scan` scans the owner's home, not root's.

# as_checkout_owner "$0" "$@": as root in someone else's checkout, runs this script again
# as the checkout's owner, with that user's home and nothing of root's own session; does
# nothing otherwise. Call it once the packages are in.
as_checkout_owner() {
  local script=$1 uid
  shift
  uid=$(stat -c %u .)
  if [ "$(id -u)" -ne 0 ] || [ "$uid" -eq 0 ]; then
    return 0
  fi
  local name home
  name=$(getent passwd "$uid" | cut -d: -f1)
  home=$(getent passwd "$uid" | cut -d: -f6)
  if [ -z "$name" ]; then
    echo "$(basename "$script"): the checkout belongs to user $uid, who has no account here" >&2
    exit 1
  fi
  echo "$(basename "$script"): the packages are in; going on as $name, who owns this checkout" >&2
  exec setpriv --reuid="$uid" --regid="$(id -g "$name")" --init-groups \
    env -u XDG_RUNTIME_DIR -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_CACHE_HOME \
    -u XDG_STATE_HOME -u DBUS_SESSION_BUS_ADDRESS HOME="$home" USER="$name" LOGNAME="$name" \
    "$script" "$@"
}

# usable_build_folder DIR: stops with what to do when DIR was left by another user (an
# earlier run as root), which this user could not write into.
usable_build_folder() {
  local dir=$1
  [ -e "$dir" ] || return 0
  if [ "$(stat -c %u "$dir")" -ne "$(id -u)" ] && [ "$(id -u)" -ne 0 ]; then
    echo "$(basename "$0"): $dir/ belongs to $(stat -c %U "$dir"), not to you (an earlier run as" \
      "root?); remove it with: sudo rm -rf $PWD/$dir" >&2
    exit 1
  fi
}
