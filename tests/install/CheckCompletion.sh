#!/usr/bin/env bash
# CheckCompletion.sh COMPLETION_FILE PROGRAM
# Completes command lines through the completion function and checks what it
# offers; the options and commands it offers are those of `PROGRAM --help`.
set -uo pipefail
completion=$1
program=$2
name=$(basename "$completion")
# shellcheck source=/dev/null
source "$completion"
function=$(complete -p "$name" | sed -n 's/.*-F \([^ ]*\) .*/\1/p')
[ -n "$function" ] || { echo "$completion defines no completion for $name" >&2; exit 1; }
help=$("$program" --help) || { echo "$program --help failed" >&2; exit 1; }
failures=0

# offers WORD... : the sorted answers for the command line WORD... (the last
# word is the one being completed).
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    "$function" "$name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort -u | tr '\n' ' ' | sed 's/ $//'
}
# Options offered with a value (--trace=bus) count as the option.
option_offers() { offers "$@" | tr ' ' '\n' | sed 's/=.*//' | sorted; }
expect() { # EXPECTED WORD...
    check offers "$@"
}
expect_options() { # EXPECTED WORD...
    check option_offers "$@"
}
check() {
    local how=$1 expected=$2
    shift 2
    local got
    got=$("$how" "$@")
    if [ "$got" != "$expected" ]; then
        echo "'$*': offered '$got', expected '$expected'" >&2
        failures=$((failures + 1))
        # A case run in a subshell counts through its status.
        return 1
    fi
}
sorted() { tr ' ' '\n' | grep -v '^$' | sort -u | tr '\n' ' ' | sed 's/ $//'; }
# The options of a text: a dash or two and a word, not inside a word.
options_of() { grep -oE '(^|[][ |(])--?[a-z][a-z0-9-]*' | sed 's/^[][ |(]//' | sorted; }

case $name in
ravelin-cli)
    expect "$(options_of <<<"$help")" ravelin-cli -
    expect "audio both mkv mp4 system video" ravelin-cli -f ""
    expect "audio" ravelin-cli -o out -f a
    expect "0 1 2 4 8" ravelin-cli -j ""
    expect "" ravelin-cli -y -j 3
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir "$scratch/sub"
    touch "$scratch/a.DAT" "$scratch/b.dat" "$scratch/c.txt" "$scratch/m.cue" "$scratch/m.BIN" \
        "$scratch/n.nrg" "$scratch/t.toc" "$scratch/notes.cue.txt" "$scratch/c.CCD" "$scratch/c.img" \
        "$scratch/a.mds" "$scratch/a.mdf" "$scratch/r.CHD"
    (cd "$scratch" && expect "a.DAT a.mdf a.mds b.dat c.CCD c.img m.BIN m.cue n.nrg r.CHD sub t.toc" ravelin-cli -y "") ||
        failures=$((failures + 1))
    (cd "$scratch" && expect "m.BIN m.cue" ravelin-cli -t 2 m) || failures=$((failures + 1))
    ;;
halvard)
    commands=$(sed -n '/^commands:/,/^$/p' <<<"$help" | sed -n 's/^  \([a-z0-9]*\).*/\1/p' | sorted)
    expect "$commands" halvard ""
    expect "$commands" halvard --sim --module 1 ""
    usage=$(sed -n '1,/^$/p' <<<"$help" | options_of)
    for option in $usage; do
        case " $(offers halvard -) " in
        *" $option "*) ;;
        *) echo "'halvard -' does not offer $option" >&2; failures=$((failures + 1)) ;;
        esac
    done
    init=$(grep -E '^  init ' <<<"$help" | options_of)
    expect_options "$init" halvard init -
    expect_options "$init" halvard --sim signal -
    expect "read write" halvard reg ""
    expect "read write" halvard --module 2 i2c ""
    expect "" halvard probe ""
    expect "start stop" halvard capture ""
    expect "--both" halvard capture start --bo
    expect "--sim=nack= --sim=nackbyte= --sim=nackdata=" halvard --sim=nack
    expect "--sim=gem=yes,pass= --sim=gem=yes,pinstuck=" halvard --sim=gem=yes,p
    ;;
*)
    echo "no cases for $name" >&2
    exit 1
    ;;
esac
[ "$failures" -eq 0 ] || { echo "$failures completion cases failed" >&2; exit 1; }
echo "completion of $name: all cases passed"

