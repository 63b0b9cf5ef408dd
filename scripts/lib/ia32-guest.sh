#!/usr/bin/env bash
# Runs one command in an emulated x86-64 machine whose kernel runs 32-bit
# programs: the machine this runs on has that emulation off, so 32-bit Wine,
# and with it the shipped 32-bit program, runs only there.
#
#   ia32-guest.sh [--timeout SECONDS] [--memory MIB] [--share DIR]... -- COMMAND [ARGS...]
#
# The guest is this machine's own userland: its root folder, read-only over
# 9p, under a writable layer in the guest's memory; each --share DIR (and the
# current folder) is shared read-write at the same path. The command runs as
# root in the current folder with this environment's PATH, LANG, HOME and
# the variables named in IA32_GUEST_PASS (blank-separated). Its output is
# printed as it comes and its exit status returned; a guest still running
# after --timeout seconds (default 3600) is ended, status 124; one that does
# not start, cannot mount a shared folder or cannot reach the current
# folder ends at once, status 125, the reason on a line of its own that
# begins "ia32-guest:". The guest has
# two processors and --memory MiB (default 8192), of which its /tmp may take
# all but a gibibyte. The kernel
# (Debian's own, unpacked, never installed) and the small start-up image are
# made once in IA32_GUEST_CACHE (default build-i686-guest/ in the current
# folder). --prepare only makes them.
set -euo pipefail

timeout=3600
memory=8192
shares=()
prepare_only=false
while [ $# -gt 0 ]; do
  case "$1" in
  --timeout) timeout=$2; shift 2 ;;
  --memory) memory=$2; shift 2 ;;
  --share) shares+=("$(realpath "$2")"); shift 2 ;;
  --prepare) prepare_only=true; shift ;;
  --) shift; break ;;
  *) break ;;
  esac
done
if ! $prepare_only && [ $# -eq 0 ]; then
  echo "usage: $0 [--timeout SECONDS] [--memory MIB] [--share DIR]... -- COMMAND [ARGS...]" >&2
  exit 2
fi

cache=$(realpath -m "${IA32_GUEST_CACHE:-build-i686-guest}")
mkdir -p "$cache"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# What the guest needs on this machine: the emulator, a static shell for
# the start-up image, and 32-bit Wine for the guest to run.
"$(dirname "${BASH_SOURCE[0]}")/../install-deps.sh" --ia32-guest >&2

# The kernel: the one Debian's kernel metapackage depends on now, unpacked.
# apt's answer is read in the C locale: its words are translated.
kernel_dir=$cache/kernel
if [ ! -f "$kernel_dir/ready" ]; then
  rm -rf "$kernel_dir"
  mkdir -p "$kernel_dir/deb"
  package=$(LC_ALL=C apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  if [ -z "$package" ]; then
    "${sudo[@]}" apt-get update -q >&2
    package=$(LC_ALL=C apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-[0-9]/ { print $2; exit }')
  fi
  [ -n "$package" ] || { echo "ia32-guest: Debian's kernel package was not found" >&2; exit 1; }
  echo "Unpacking $package into $kernel_dir" >&2
  (cd "$kernel_dir/deb" && apt-get download "$package" >&2 2>/dev/null || apt-get download "$package" >&2)
  dpkg-deb -x "$kernel_dir"/deb/*.deb "$kernel_dir/root"
  rm -rf "$kernel_dir/deb"
  touch "$kernel_dir/ready"
fi
release=$(ls "$kernel_dir/root/lib/modules")
vmlinuz=$kernel_dir/root/boot/vmlinuz-$release
modules=$kernel_dir/root/lib/modules/$release

# The start-up image: busybox, the modules that mount the shares, and init.
initrd=$cache/initrd.gz
init_source=$(sed '1,/^# ---- init ----$/d' "$0")
stamp=$(printf '%s\n%s\n' "$release" "$init_source" | sha256sum | cut -c1-16)
if [ ! -f "$initrd" ] || [ "$(cat "$cache/initrd.stamp" 2>/dev/null)" != "$stamp" ]; then
  image=$(mktemp -d)
  mkdir -p "$image"/{bin,dev,proc,sys,mnt,newroot,modules}
  cp /bin/busybox "$image/bin/busybox"
  ordered=()
  add_module() {
    local name=$1 file dep
    for m in "${ordered[@]}"; do [ "$m" != "$name" ] || return 0; done
    file=$(find "$modules/kernel" -name "$name.ko" | head -n 1)
    [ -n "$file" ] || { echo "module $name not in $release" >&2; exit 1; }
    for dep in $(tr '\0' '\n' <"$file" | sed -n 's/^depends=//p' | tr , ' '); do add_module "$dep"; done
    ordered+=("$name")
    cp "$file" "$image/modules/"
  }
  for m in virtio_pci 9pnet_virtio 9p overlay; do add_module "$m"; done
  printf '%s\n' "${ordered[@]}" >"$image/modules/order"
  printf '%s\n' "$init_source" >"$image/init"
  chmod +x "$image/init"
  (cd "$image" && find . | busybox cpio -o -H newc 2>/dev/null | gzip -1) >"$initrd.new"
  mv "$initrd.new" "$initrd"
  echo "$stamp" >"$cache/initrd.stamp"
  rm -rf "$image"
fi
$prepare_only && exit 0

# One run: its folder holds the command, the environment, the output and the
# exit status, and is itself shared.
run=$(mktemp -d "$cache/run.XXXXXX")
# The emulator runs under timeout, which gives it a process group of its
# own: a stop of this script's group (the test command's, when it ends
# early) does not reach it, so the script ends it on the way out.
guest=
tailer=
trap '[ -z "$guest" ] || kill "$guest" 2>/dev/null || true
[ -z "$tailer" ] || kill "$tailer" 2>/dev/null || true
rm -rf "$run"' EXIT
trap 'exit 143' TERM INT HUP
shares=("$PWD" "${shares[@]}")
{
  printf 'cd %q || { echo "ia32-guest: the guest cannot reach %q" >&2; exit 125; }\n' "$PWD" "$PWD"
  for v in PATH LANG LC_ALL HOME ${IA32_GUEST_PASS:-}; do
    [ -z "${!v+x}" ] || printf 'export %s=%q\n' "$v" "${!v}"
  done
  printf 'exec'
  printf ' %q' "$@"
  printf '\n'
} >"$run/command.sh"
: >"$run/output"
virtfs=(-virtfs "local,path=/,mount_tag=root,security_model=none,readonly=on,multidevs=remap"
  -virtfs "local,path=$run,mount_tag=run,security_model=none,multidevs=remap")
i=0
for dir in "${shares[@]}"; do
  virtfs+=(-virtfs "local,path=$dir,mount_tag=share$i,security_model=none,multidevs=remap")
  printf '%s\n' "$dir" >>"$run/shares"
  i=$((i + 1))
done

tail -n +1 -f "$run/output" &
tailer=$!
status=0
# SMAP off: the emulator's TCG faults 32-bit Wine's return to user mode
# with it on. 5-level paging off: not needed, slower.
timeout --kill-after=10 "$timeout" qemu-system-x86_64 -accel tcg,thread=multi -smp 2 -m "$memory" \
  -cpu max,-smap,-la57 -nic none -display none -no-reboot -monitor none \
  -serial "file:$run/console" -kernel "$vmlinuz" -initrd "$initrd" \
  -append "console=ttyS0 quiet panic=-1 rdinit=/init tmp_mib=$((memory - 1024))" "${virtfs[@]}" \
  </dev/null &
guest=$!
# The guest's start-up: about ten seconds on idle cores. One that has not
# reached the command within IA32_GUEST_BOOT_TIMEOUT seconds (default 300,
# for busy cores) is ended at once, not after the command's whole time.
boot_limit=${IA32_GUEST_BOOT_TIMEOUT:-300}
boot_deadline=$((${EPOCHREALTIME//[!0-9]/} + boot_limit * 1000000))
started=true
while [ ! -e "$run/started" ] && kill -0 "$guest" 2>/dev/null; do
  if [ "${EPOCHREALTIME//[!0-9]/}" -ge "$boot_deadline" ]; then
    started=false
    kill "$guest" 2>/dev/null || true
    break
  fi
  sleep 0.2
done
wait "$guest" || status=$?
guest=
sleep 0.5
kill "$tailer" 2>/dev/null || true
wait "$tailer" 2>/dev/null || true
tailer=
if ! $started; then
  echo "ia32-guest: the guest did not start within $boot_limit s; its console:" >&2
  tail -n 40 "$run/console" >&2 2>/dev/null || true
  exit 125
fi
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "ia32-guest: the guest did not end within $timeout s" >&2
  exit 124
fi
if [ ! -f "$run/status" ]; then
  if [ -e "$run/started" ]; then
    echo "ia32-guest: the guest ended without the command's status; its console:" >&2
  else
    echo "ia32-guest: the guest did not start (the emulator's status $status); its console:" >&2
  fi
  tail -n 40 "$run/console" >&2 2>/dev/null || true
  exit 125
fi
exit "$(cat "$run/status")"

# ---- init ----
#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for m in $(cat /modules/order); do insmod "/modules/$m.ko"; done
opts=trans=virtio,version=9p2000.L,msize=512000,cache=loose
mkdir -p /mnt/lower /mnt/layer /mnt/run
mount -t 9p -o "$opts,ro" root /mnt/lower
mount -t 9p -o "$opts" run /mnt/run
mount -t tmpfs -o size=5g layer /mnt/layer
mkdir -p /mnt/layer/upper /mnt/layer/work
mount -t overlay -o lowerdir=/mnt/lower,upperdir=/mnt/layer/upper,workdir=/mnt/layer/work overlay /newroot
# The system's own folders first, the guest's /tmp among them, then the
# shares: a share under /tmp (a checkout there) is mounted over the guest's
# /tmp, not hidden by it.
mkdir -p /newroot/run/guest
mount --bind /mnt/run /newroot/run/guest
mount -t proc proc /newroot/proc
mount -t sysfs sys /newroot/sys
mount -t devtmpfs dev /newroot/dev
mkdir -p /newroot/dev/pts /newroot/dev/shm
mount -t devpts devpts /newroot/dev/pts
mount -t tmpfs shm /newroot/dev/shm
mount -t tmpfs -o "size=$(sed -n 's/.*tmp_mib=\([0-9]*\).*/\1/p' /proc/cmdline)m" tmp /newroot/tmp
i=0
while read -r dir; do
  if ! mkdir -p "/newroot$dir" || ! mount -t 9p -o "$opts" "share$i" "/newroot$dir"; then
    echo "ia32-guest: the guest could not mount the shared folder $dir" >>/mnt/run/output
    echo 125 >/mnt/run/status
    sync
    poweroff -f
  fi
  i=$((i + 1))
done </mnt/run/shares
ln -sf /proc/self/fd /newroot/dev/fd
hostname ia32-guest
# The loopback, which the private database server of the tests listens on.
ip link set lo up
: >/mnt/run/started
chroot /newroot /bin/bash /run/guest/command.sh >/mnt/run/output 2>&1 </dev/null
echo $? >/mnt/run/status
sync
poweroff -f
