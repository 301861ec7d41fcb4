#!/usr/bin/env bash
# Runs a command where it can write nothing but the given folders and /tmp:
#   bash tools/host-readonly.sh FOLDER... -- COMMAND [ARGUMENT...]
#   bash tools/host-readonly.sh --can      (status 0 when it can be done here)
# The command runs in a private mount namespace (root only) in which every mount of the host is
# read-only: the host's root, the home, /var and any other file system. The kernel's own (/proc, /sys)
# and the devices (/dev with its shared memory /dev/shm) stay as they are; the given folders and /tmp
# (the display's and Wine's sockets, the sound servers) are bound writable again over the read-only
# ones. A write anywhere else fails at once, in the program that made it, with "Read-only file system"
# (a Windows program under Wine gets "access denied", error 5) and its path, whatever else runs on the machine, and the
# host sees none of these mounts. The command gets VEXRA_HOST_READONLY=1.
set -euo pipefail

if [ "${1:-}" = --can ]; then
  [ "$(id -u)" = 0 ] && unshare --mount true 2>/dev/null
  exit
fi
if [ "${1:-}" != --inside ]; then
  # Mounts made inside do not spread to the host (private propagation, unshare's default, said).
  exec unshare --mount --propagation private -- bash "$0" --inside "$@"
fi
shift
writable=(/tmp)
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  writable+=("$(cd "$1" && pwd -P)")
  shift
done
[ "${1:-}" = -- ] && [ $# -ge 2 ] || { echo "host-readonly.sh: usage: FOLDER... -- COMMAND [ARGUMENT...]" >&2; exit 2; }
shift

# Every mount read-only, with its other options (nosuid, nodev, ...) kept: a bind remount sets them
# all. mountinfo writes blanks and the like in a mount point as octal escapes (\040).
while read -r _ _ _ _ point options _; do
  point=$(printf '%b' "${point//\\/\\0}")
  case "$point" in /proc | /proc/* | /sys | /sys/* | /dev | /dev/*) continue ;; esac
  options=",$options,"
  options=${options//,rw,/,}
  options=${options#,}
  options=${options%,}
  mount -o "remount,bind,ro${options:+,$options}" "$point"
done < <(cat /proc/self/mountinfo)

# Then the writable folders, each a bind of itself (read-only like the mount it lies on) made writable.
for folder in "${writable[@]}"; do
  mount --bind "$folder" "$folder"
  mount -o remount,bind,rw "$folder"
done

export VEXRA_HOST_READONLY=1
exec "$@"
