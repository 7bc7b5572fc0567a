#!/usr/bin/env bash
# run-guest.sh PROGRAM_DIR WORK_DIR: boots the guest of the SCSI generic test under QEMU (TCG) and
# judges it by the result line on its second serial port. QEMU exits 0 even when the guest kernel
# panics, so only a PASS line passes; a guest that does not come up fails the test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
work=$2
deadline=${SXH_GUEST_SECONDS:-170}
mkdir -p "$work"
for p in qemu-system-x86_64 busybox; do
  command -v "$p" >/dev/null || [ -x "/bin/$p" ] || { echo "missing $p: run scripts/install-deps" >&2; exit 1; }
done
for p in sxh_guest_unit sxh_guest_test; do
  [ -x "$bin/$p" ] || { echo "missing $bin/$p: build the target guest_programs" >&2; exit 1; }
done
"$here/fetch-kernel.sh" "$work/kernel"

# The initramfs: busybox, the modules in load order, the two programs and PID 1.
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
cp "$here/init.sh" "$root/init"
chmod +x "$root/init"
(cd "$root" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$work/initramfs.cgz"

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
grep -E '^GUEST-(INIT|CHECK: FAIL|TEXT|FIGURE|UNIT)|GUEST-UNIT|Kernel panic' "$work/console.txt" | tr -d '\r' || true
result=$(tr -d '\r' <"$work/result.txt" 2>/dev/null | grep -m1 '^GUEST-RESULT:' || true)
echo "${result:-GUEST-RESULT: none (the guest did not report; see $work/console.txt)}"
[ $rc -ne 124 ] && [ $rc -ne 137 ] || echo "the guest was stopped at its deadline of $deadline s"
[[ "$result" == "GUEST-RESULT: PASS"* ]]
