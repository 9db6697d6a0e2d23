#!/usr/bin/env bash
# udev_rule_test.sh RULES DEVICES: applies the udev rule RULES (after the distribution's
# 60-serial.rules) to the emulated USB serial bridges of the umockdev file DEVICES with
# `udevadm test`, and checks what it does to each. udevadm test makes links under /dev and a
# database under /run/udev, so every run happens in a private mount namespace with its own
# /dev, /run and rules folders: the machine's are never touched.
# DEVICES (data/cp210x.umockdev): ttyUSB0 a CP2102 (10c4:ea60, serial number 0001), ttyUSB1 an
# FTDI FT232R, ttyUSB2 a CP2102 without a serial number.
# Exit 77 (skipped) when not root, without mount namespaces, or without umockdev or udevadm.
set -uo pipefail

rules=$1
devices=$2
parent_keys_rule="$(dirname "$0")/data/60-slmeter-parent-keys.rules"

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root for a private mount namespace (unshare -m)"
command -v umockdev-run >/dev/null || skip "umockdev-run is missing (Debian package umockdev)"
command -v udevadm >/dev/null || skip "udevadm is missing (Debian package udev)"
serial_rules=/usr/lib/udev/rules.d/60-serial.rules
[ -f "$serial_rules" ] || skip "$serial_rules is missing (Debian package udev)"
unshare -m true 2>/dev/null || skip "cannot make a mount namespace here: $(unshare -m true 2>&1)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# udevadm_test RULE_FILE TTY: prints udevadm test's output for /dev/TTY under RULE_FILE.
udevadm_test() {
    local rule=$1 tty=$2
    rm -rf "$work/rules" && mkdir "$work/rules"
    cp "$serial_rules" "$work/rules/"
    cp "$rule" "$work/rules/60-slmeter.rules"
    local sys
    sys=$(grep -E "^P: .*/tty/$tty\$" "$devices" | cut -c4-)
    unshare -m bash -euc '
        mount --make-rprivate /
        mount -t tmpfs tmpfs /run
        mount -t tmpfs -o mode=755 tmpfs /dev
        mknod -m 666 /dev/null c 1 3; mknod -m 666 /dev/zero c 1 5
        mknod -m 666 /dev/random c 1 8; mknod -m 666 /dev/urandom c 1 9
        mkdir /dev/pts; mount -t devpts -o newinstance,ptmxmode=0666 devpts /dev/pts; ln -s pts/ptmx /dev/ptmx
        mount --bind "$1" /usr/lib/udev/rules.d
        for dir in /etc/udev/rules.d /run/udev/rules.d; do mkdir -p "$dir"; mount -t tmpfs tmpfs "$dir"; done
        umockdev-run --device "$2" -- udevadm test --action=add "/sys$3" 2>&1
        echo "links in the private /dev:"; find /dev -type l -name "slmeter-*" | sort
    ' bash "$work/rules" "$devices" "$sys"
}

# expect OUTPUT DESCRIPTION PATTERN: OUTPUT has a line matching the extended regex PATTERN.
expect() { grep -qE "$3" <<<"$1" || fail "$2: no line matches /$3/"; }
expect_not() { ! grep -qE "$3" <<<"$1" || fail "$2: a line matches /$3/: $(grep -E "$3" <<<"$1" | head -1)"; }

dialout=$(getent group dialout | cut -d: -f3)
[ -n "$dialout" ] || skip "this machine has no dialout group"
host_links_before=$(ls /dev/slmeter-* 2>/dev/null)

# The meter's bridge with a serial number: every effect of the rule.
out=$(udevadm_test "$rules" ttyUSB0)
expect "$out" "CP2102 ttyUSB0" "60-slmeter\.rules:[0-9]+ GROUP $dialout\$"
expect "$out" "CP2102 ttyUSB0" "60-slmeter\.rules:[0-9]+ MODE 0660\$"
expect "$out" "CP2102 ttyUSB0" "60-slmeter\.rules:[0-9]+ LINK 'slmeter-0001'"
expect "$out" "CP2102 ttyUSB0" "^ID_MM_DEVICE_IGNORE=1\$"
expect "$out" "CP2102 ttyUSB0" "^(CURRENT_)?TAGS=.*:uaccess:"
expect "$out" "CP2102 ttyUSB0" "^DEVLINKS=.*/dev/slmeter-0001( |\$)"
expect "$out" "CP2102 ttyUSB0" "^/dev/slmeter-0001\$"
[ $failures -eq 0 ] || { echo "--- udevadm test output for ttyUSB0:"; echo "$out"; }

# Another maker's bridge: untouched.
out=$(udevadm_test "$rules" ttyUSB1)
expect "$out" "FTDI ttyUSB1 (udevadm ran)" "^ID_USB_DRIVER=ftdi_sio\$"
expect_not "$out" "FTDI ttyUSB1" "60-slmeter\.rules:[0-9]+ "
expect_not "$out" "FTDI ttyUSB1" "ID_MM_DEVICE_IGNORE|uaccess|slmeter-"

# A CP2102 without a serial number: access and no probing, but no "/dev/slmeter-" link.
out=$(udevadm_test "$rules" ttyUSB2)
expect "$out" "CP2102 ttyUSB2 without serial" "60-slmeter\.rules:[0-9]+ GROUP $dialout\$"
expect "$out" "CP2102 ttyUSB2 without serial" "^ID_MM_DEVICE_IGNORE=1\$"
expect_not "$out" "CP2102 ttyUSB2 without serial" "slmeter-"

# The rule with parent keys from two devices does nothing: the check above tells them apart.
out=$(udevadm_test "$parent_keys_rule" ttyUSB0)
expect "$out" "parent-keys rule (udevadm ran)" "^ID_VENDOR_ID=10c4\$"
expect_not "$out" "parent-keys rule" "60-slmeter\.rules:[0-9]+ (GROUP|MODE|LINK)|ID_MM_DEVICE_IGNORE"

[ "$(ls /dev/slmeter-* 2>/dev/null)" = "$host_links_before" ] || fail "the machine's /dev changed"

if [ $failures -ne 0 ]; then
    echo "udev rule: $failures failed"
    exit 1
fi
echo "udev rule: all checks passed"
