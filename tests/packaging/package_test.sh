#!/usr/bin/env bash
# package_test.sh SOURCE_DIR [PACKAGE.deb]: unpacks the Debian package into a temporary root
# and uses it as installed: the programs run from there (--version, a convert of a known data
# file), the desktop file, AppStream metadata and manual pages pass their validators, every
# file a user needs is in it, and lintian reports no errors.
# Without PACKAGE.deb it takes $SLM_PACKAGE_DEB, else the one scripts/package last built
# (SOURCE_DIR/build/package/package/*.deb); exit 77 (skipped) when there is none or a tool is
# missing.
set -uo pipefail

source_dir=$1
deb=${2:-${SLM_PACKAGE_DEB:-}}
skip() { echo "SKIP: $*"; exit 77; }
if [ -z "$deb" ]; then
    shopt -s nullglob
    debs=("$source_dir"/build/package/package/*.deb)
    [ ${#debs[@]} -gt 0 ] || skip "no package built; scripts/package builds it (scripts/test does)"
    deb=${debs[0]}
fi
for tool in dpkg-deb desktop-file-validate appstreamcli lintian man; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps installs it)"
done
echo "package: $deb"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $deb"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)

for file in usr/bin/slmeter usr/bin/slmeter-sim \
    usr/share/applications/slmeter.desktop usr/share/icons/hicolor/scalable/apps/slmeter.svg \
    usr/lib/udev/rules.d/60-slmeter.rules usr/share/doc/slmeter/user-guide.html \
    usr/share/doc/slmeter/copyright usr/share/doc/slmeter/changelog.gz \
    usr/share/man/man1/slmeter.1.gz usr/share/man/man1/slmeter-sim.1.gz \
    usr/share/bash-completion/completions/slmeter usr/share/bash-completion/completions/slmeter-sim \
    usr/share/doc-base/slmeter-user-guide usr/lib/systemd/system/slmeter-log@.service \
    usr/lib/sysusers.d/slmeter.conf; do
    [ -f "$root/$file" ] || fail "the package lacks /$file"
done
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "the package lacks AppStream metadata in /usr/share/metainfo"

# The programs as installed, without a display.
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/slmeter" --version 2>&1)
[ "$out" = "slmeter $version" ] || fail "slmeter --version printed '$out', the package is $version"
out=$("$root/usr/bin/slmeter-sim" --version 2>&1)
[ "$out" = "slmeter-sim $version" ] || fail "slmeter-sim --version printed '$out', the package is $version"
xls="$root/out.xls"
if ! out=$(env -u DISPLAY "$root/usr/bin/slmeter" convert "$source_dir/tests/data/data_file_good.txt" --xls "$xls" 2>&1); then
    fail "slmeter convert failed: $out"
elif ! cmp -s "$xls" "$source_dir/tests/data/data_file_good.xls"; then
    fail "slmeter convert wrote something else than tests/data/data_file_good.xls"
fi

out=$(desktop-file-validate "$root/usr/share/applications/slmeter.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
out=$(appstreamcli validate --no-net "${metainfo[@]}" 2>&1) || fail "appstreamcli validate: $out"
for page in "$root"/usr/share/man/man1/*.1.gz; do
    # As lintian checks manual pages: every warning of man and groff counts.
    out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    [ -z "$out" ] || fail "${page##*/} has warnings: $out"
done

# The logger's service unit as systemd reads it in the unpacked root: the program it starts must
# be there, and every remark (an unknown key, a bad value) counts. The root gets the machine's own
# units for the targets the unit is ordered against; the manual page it names is the package's.
if command -v systemd-analyze >/dev/null; then
    cp -rn /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/" 2>/dev/null
    out=$(MANPATH="$root/usr/share/man" systemd-analyze verify --root="$root" slmeter-log@north.service 2>&1) \
        || fail "systemd-analyze verify slmeter-log@north.service: $out"
    [ -z "$out" ] || fail "systemd-analyze verify has remarks on slmeter-log@.service: $out"
else
    echo "package: systemd-analyze is missing, the service unit is not verified"
fi

out=$(lintian --fail-on error --display-info --allow-root "$deb" 2>&1)
status=$?
echo "lintian: ${out:-no tags}"
[ $status -eq 0 ] || fail "lintian reports errors (exit $status)"
# The programs read files and devices that others may have written: built hardened.
! grep -q "hardening-no-" <<<"$out" || fail "the programs are not built with Debian's hardening flags"

if [ $failures -ne 0 ]; then
    echo "package: $failures failed"
    exit 1
fi
echo "package: all checks passed"
