#!/usr/bin/env bash
# docs_test.sh BUILD_DIR SOURCE_DIR: the manual pages and bash completion that the build
# rendered from the help texts, read as a user's man and bash would: no warnings, every
# command and option that the programs' own help prints, completions that offer them; and the
# desktop file and AppStream metadata pass their validators.
# Exit 77 (skipped) when man, desktop-file-validate or appstreamcli is missing.
set -uo pipefail

build=$1
source_dir=$2
skip() { echo "SKIP: $*"; exit 77; }
for tool in man desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/install-deps installs it)"
done
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
gen="$build/packaging"
export MANWIDTH=200  # one line per synopsis, so whole usage forms can be found

render() { LC_ALL=C.UTF-8 MANROFFSEQ='' man --warnings -E UTF-8 -l "$1" 2>"$1.warnings"; }

for program in slmeter slmeter-sim; do
    page="$gen/man/$program.1"
    text=$(render "$page")
    [ -s "$page.warnings" ] && fail "$program.1 has warnings: $(cat "$page.warnings")"
    help=$(env -u DISPLAY "$build/bin/$program" --help)
    # Every option the program's help lists is in the page.
    for option in $(grep -oE '^  --[a-z-]+' <<<"$help"); do
        grep -qF -- "$option" <<<"$text" || fail "$program.1 lacks $option"
    done
done

text=$(render "$gen/man/slmeter.1")
commands=$(env -u DISPLAY "$build/bin/slmeter" --help | sed -n '/^commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || fail "slmeter --help lists no commands"
for command in $commands; do
    usage=$("$build/bin/slmeter" help "$command" | head -1 | sed 's/^usage: //')
    grep -qF -- "$usage" <<<"$text" || fail "slmeter.1 lacks the usage '$usage'"
    for option in $("$build/bin/slmeter" help "$command" | grep -oE '^  --[a-z-]+'); do
        completions=$(bash -c 'source "$1"; COMP_WORDS=(slmeter "$2" "--"); COMP_CWORD=2; _slmeter; printf "%s\n" "${COMPREPLY[@]}"' \
            bash "$gen/completion/slmeter" "$command")
        grep -qx -- "$option" <<<"$completions" || fail "completion of 'slmeter $command --' lacks $option"
    done
done

# complete WORDS...: what bash completion offers for the last word (in the source folder).
complete() {
    (cd "$source_dir" && bash -c 'program=$1; shift; source "$0"; COMP_WORDS=("$program" "$@"); COMP_CWORD=$#
        "_${program//-/_}"; ((${#COMPREPLY[@]} == 0)) || printf "%s\n" "${COMPREPLY[@]}"' "$gen/completion/$1" "$@") | sort | tr '\n' ' '
}
check() {
    local expected=$1; shift
    local got; got=$(complete "$@")
    [ "$got" = "$expected" ] || fail "completing '$*': got '$got', expected '$expected'"
}
check "convert " slmeter conv
check "--demo --help --port --version " slmeter -
check "--rate " slmeter record --r
check "0.1 0.2 0.5 " slmeter record --rate 0.
check "scripts " slmeter download --out-dir scrip
check "tests/data/data_file_good.csv tests/data/data_file_good.txt tests/data/data_file_good.xls " slmeter convert tests/data/data_file_go
check "download " slmeter help dow
check "" slmeter monitor --count ""
check "damaged demo empty none " slmeter-sim --logger ""
check "--unpaced " slmeter-sim --unp

out=$(desktop-file-validate "$source_dir/src/app/resources/slmeter.desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate has remarks: $out"
out=$(appstreamcli validate --no-net "$gen"/*.metainfo.xml 2>&1) || fail "appstreamcli validate: $out"

if [ $failures -ne 0 ]; then
    echo "docs: $failures failed"
    exit 1
fi
echo "docs: all checks passed"
