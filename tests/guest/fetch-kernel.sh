#!/usr/bin/env bash
# fetch-kernel.sh DIR: the distribution's cloud kernel and the modules that the guest needs, in
# DIR/boot/vmlinuz and DIR/lib/modules/<version>/. The package is downloaded and unpacked, never
# installed into the host; a finished DIR is kept and reused.
set -euo pipefail
dir=$1
[ -s "$dir/boot/vmlinuz" ] && [ -f "$dir/.complete" ] && exit 0
work=$(mktemp -d "${dir%/}.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
cloud_kernel() { apt-cache depends linux-image-cloud-amd64 2>/dev/null | awk '/Depends: linux-image-/{print $2; exit}'; }
pkg=$(cloud_kernel)
if [ -z "$pkg" ] && [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq && pkg=$(cloud_kernel)
fi
if [ -z "$pkg" ]; then
  echo "fetch-kernel: the package linux-image-cloud-amd64 is not known to apt (apt-get update?)" >&2
  exit 1
fi
(cd "$work" && apt-get download "$pkg" >/dev/null)
dpkg-deb -x "$work"/"$pkg"_*.deb "$work/full"
ver=$(ls "$work/full/lib/modules")
rm -rf "$dir"
mkdir -p "$dir/boot" "$dir/lib/modules/$ver"
cp "$work/full/boot/vmlinuz-$ver" "$dir/boot/vmlinuz"
# Only the SCSI stack and the user-space target; their dependencies come along by name.
for m in scsi_common scsi_mod sg configfs uio target_core_mod target_core_user tcm_loop; do
  f=$(find "$work/full/lib/modules" -name "$m.ko*" -print -quit)
  [ -n "$f" ] || { echo "fetch-kernel: module $m missing from $pkg" >&2; exit 1; }
  d="$dir/lib/modules/$ver/${f#"$work/full/lib/modules/$ver/"}"
  mkdir -p "$(dirname "$d")"
  cp "$f" "$d"
done
touch "$dir/.complete"
