#!/usr/bin/env bash
# run-guest.sh PROGRAM_DIR APP_PROGRAM WORK_DIR: boots the guest of the SCSI generic test under QEMU (TCG) and
# judges it by the result line on its second serial port. QEMU exits 0 even when the guest kernel
# panics, so only a PASS line passes; a guest that does not come up fails the test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
app_program=$2
work=$3
deadline=${SXH_GUEST_SECONDS:-170}
mkdir -p "$work"
for p in qemu-system-x86_64 busybox; do
  command -v "$p" >/dev/null || [ -x "/bin/$p" ] || { echo "missing $p: run scripts/install-deps" >&2; exit 1; }
done
for p in sxh_guest_unit sxh_guest_test; do
  [ -x "$bin/$p" ] || { echo "missing $bin/$p: build the target guest_programs" >&2; exit 1; }
done
[ -x "$app_program" ] || { echo "missing $app_program: build the target sxh_guest_app" >&2; exit 1; }
"$here/fetch-kernel.sh" "$work/kernel"

# The initramfs: busybox, the modules in load order, the programs and PID 1.
root=$(mktemp -d "$work/root.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/bin" "$root/lib/modules"
cp "$(command -v busybox || echo /bin/busybox)" "$root/bin/busybox"
for a in sh mount mkdir cat ls cut insmod usleep poweroff echo ln; do ln -s busybox "$root/bin/$a"; done
order=(scsi_common scsi_mod sg configfs uio target_core_mod target_core_user tcm_loop)
for m in "${order[@]}"; do
  cp "$(find "$work/kernel/lib/modules" -name "$m.ko" -print -quit)" "$root/lib/modules/$m.ko"
done
printf '%s\n' "${order[@]}" >"$root/modules.order"
echo "${SXH_GUEST_TIME_SCALE:-0.05}" >"$root/time-scale"
cp "$bin/sxh_guest_unit" "$bin/sxh_guest_test" "$root/"
# The application's start-up program is linked against the host's Qt: it brings its libraries, the
# offscreen platform plugin with its own, one font and a fontconfig that names it.
qtplugin=$(qtpaths6 -query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -f "$qtplugin/platforms/libqoffscreen.so" ] || { echo "missing the Qt offscreen platform plugin" >&2; exit 1; }
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || { echo "missing $font: run scripts/install-deps" >&2; exit 1; }
carry() { mkdir -p "$root$(dirname "$1")" && cp -L "$1" "$root$1"; }
# Without its debugging sections: the guest never reads them, and they would double its size.
strip --strip-debug -o "$root/sxh_guest_app" "$app_program"
carry "$qtplugin/platforms/libqoffscreen.so"
for l in $( (ldd "$app_program"; ldd "$qtplugin/platforms/libqoffscreen.so") \
           | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' | sort -u); do
  carry "$l"
done
carry "$font"
mkdir -p "$root/etc/fonts"
printf '%s\n' '<?xml version="1.0"?>' '<fontconfig>' "  <dir>$(dirname "$font")</dir>" \
  '  <cachedir>/tmp/fontconfig</cachedir>' '</fontconfig>' >"$root/etc/fonts/fonts.conf"
# The login: a code table written by the installation's own script, and the key file beside the
# program with the first service code.
printf '%s\n' GUESTSERVA GUESTSERVB GUESTSERVC GUESTFACT GUESTCHECK GUESTMONI GUESTADMIN \
  | "$here/../../scripts/write-access-codes" "$root/access-codes" >/dev/null
printf 'guestservA\n' >"$root/sxh_guest_app.KEY"
cp "$here/init.sh" "$root/init"
chmod +x "$root/init"
(cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initramfs.cgz"
echo "initramfs $(du -sk "$root" | cut -f1) KiB, packed $(( $(stat -c %s "$work/initramfs.cgz") / 1024 )) KiB"

rm -f "$work/console.txt" "$work/result.txt"
set +e
start=$(date +%s)
# timeout stops the QEMU that it started, by its process id, at the deadline.
timeout --kill-after=5 "$deadline" qemu-system-x86_64 -accel tcg,thread=multi -smp 2 -m 768 \
  -nodefaults -no-user-config -display none -monitor none -no-reboot \
  -kernel "$work/kernel/boot/vmlinuz" -initrd "$work/initramfs.cgz" \
  -append "console=ttyS0 panic=-1 quiet" \
  -serial "file:$work/console.txt" -serial "file:$work/result.txt" </dev/null
rc=$?
set -e
echo "guest ran $(( $(date +%s) - start )) s (qemu status $rc)"
grep -E '^GUEST-(INIT|CHECK: FAIL|TEXT|FIGURE:|UNIT)|GUEST-UNIT|Kernel panic' "$work/console.txt" | tr -d '\r' || true
result=$(tr -d '\r' <"$work/result.txt" 2>/dev/null | grep -m1 '^GUEST-RESULT:' || true)
app=$(tr -d '\r' <"$work/result.txt" 2>/dev/null | grep -m1 '^GUEST-APP:' || true)
figures=$(tr -d '\r' <"$work/result.txt" 2>/dev/null | grep -m1 '^GUEST-FIGURES:' || true)
echo "${app:-GUEST-APP: none (the start-up program did not report; see $work/console.txt)}"
[ -z "$figures" ] || echo "$figures"
echo "${result:-GUEST-RESULT: none (the guest did not report; see $work/console.txt)}"
[ $rc -ne 124 ] && [ $rc -ne 137 ] || echo "the guest was stopped at its deadline of $deadline s"
[[ "$app" == "GUEST-APP: PASS"* ]] && [[ "$result" == "GUEST-RESULT: PASS"* ]]
