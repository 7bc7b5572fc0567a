#!/bin/busybox sh
# PID 1 of the guest: the SCSI stack and the user-space target, the simulated unit behind a real
# /dev/sgN, then the tool's start-up on it and the device layer's checks; the result lines go to the
# second serial port.
export PATH=/bin
mkdir -p /proc /sys /dev /run /tmp
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
say() { echo "GUEST-INIT: $(cut -d' ' -f1 /proc/uptime) $*"; }
fail() { say "$*"; echo "GUEST-RESULT: FAIL set-up: $*" >/dev/ttyS1; poweroff -f; }
for m in $(cat /modules.order); do
  insmod "/lib/modules/$m.ko" || fail "insmod $m"
done
# The tool's own clock runs faster, so its waits and time-outs take seconds, not minutes.
export SXH_TIME_SCALE=$(cat /time-scale)
say "modules loaded"

/sxh_guest_test --in-process || say "in-process page read failed"

mount -t configfs configfs /sys/kernel/config || fail "configfs"
C=/sys/kernel/config/target
B=$C/core/user_0/sxh480
mkdir -p $B || fail "backstore"
echo -n "dev_config=sxh480/none" > $B/control
echo -n "dev_size=1048576" > $B/control
echo -n "max_data_area_mb=64" > $B/control
echo -n 1 > $B/enable || fail "enable backstore"
# A command the unit never answers is failed by the kernel after this many seconds.
echo -n 10 > $B/attrib/cmd_time_out || say "cmd_time_out not set"
i=0; while [ ! -e /dev/uio0 ] && [ $i -lt 100 ]; do usleep 50000; i=$((i+1)); done
[ -e /dev/uio0 ] || fail "no /dev/uio0"
W=$C/loopback/naa.5001405000000001/tpgt_1
mkdir -p $W/lun/lun_0 || fail "loopback target"
echo -n naa.5001405000000002 > $W/nexus || fail "nexus"
/sxh_guest_unit /dev/uio0 $B $W/lun/lun_0/sxh480 /run/unit.sock 2>/dev/console &
i=0; while [ ! -S /run/unit.sock ] && [ $i -lt 100 ]; do usleep 50000; i=$((i+1)); done
[ -S /run/unit.sock ] || fail "the unit did not start"
ln -s $B $W/lun/lun_0/sxh480 || fail "LUN link"
# The SCSI scan runs asynchronously.
i=0; while [ ! -e /dev/sg0 ] && [ $i -lt 200 ]; do usleep 50000; i=$((i+1)); done
[ -e /dev/sg0 ] || fail "no /dev/sg0"
say "unit on $(ls /sys/class/scsi_generic) $(cat /sys/class/scsi_generic/sg0/device/vendor) $(cat /sys/class/scsi_generic/sg0/device/model) type $(cat /sys/class/scsi_generic/sg0/device/type)"

# The tool's own start-up on the unit, as on a machine with real units: no simulator in the process.
(
  unset SXH_SIMULATOR
  mkdir -p /tmp/app
  mkdir -m 0700 /tmp/app/run
  export XDG_RUNTIME_DIR=/tmp/app/run HOME=/tmp/app XDG_CONFIG_HOME=/tmp/app SXH_SYSTEM_REGISTRY_DIR=/tmp/app SXH_PROGRAM_FILES_DIR=/tmp/app
  export TMPDIR=/tmp/app SXH_ACCESS_CODES=/access-codes QT_QPA_PLATFORM=offscreen
  # A sanitizer build of the program checks memory here as on the host; its leaks are the host
  # tests' to find, and the small guest keeps the quarantine small.
  export ASAN_OPTIONS=detect_leaks=0:quarantine_size_mb=32 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LD_LIBRARY_PATH=/lib/x86_64-linux-gnu:/usr/lib/x86_64-linux-gnu
  /sxh_guest_app /dev/ttyS1 /run/unit.sock
) 2>/dev/console
say "start-up done ($?)"

/sxh_guest_test /dev/ttyS1 /run/unit.sock
say "checks done ($?)"
poweroff -f
