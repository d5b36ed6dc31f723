#!/usr/bin/env bash
# The bash completion of zemtar-cli: what it offers after the program, after a command, after
# --port (as "--port COM", "--port=COM" in the words bash makes of it, and whole) and after --trace
# (file names with blanks, folders). Run by CTest: check_completion.sh <the completion file>
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
# What the completion asks of readline: -o filenames makes readline quote the names it inserts
# and end a folder with "/" and no blank.
compopt() {
    local IFS=' '
    COMPOPT+=" $*"
}
# The replies, one string with "|" between them, and after a "#" what was asked of readline (the
# completion runs in this shell, as bash runs it: an option asked for in a subshell is lost).
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    COMPOPT=
    _zemtar_cli
    local IFS='|'
    echo "${COMPREPLY[*]}${COMPOPT:+#$COMPOPT}"
}
expect() {
    if [ "$1" != "$2" ]; then
        echo "offered '$1', expected '$2'" >&2
        exit 1
    fi
}
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
# The ports of the test's own folder: COM1, COM5 and COM12 are there, the others are not.
export ZEMTAR_PORT_DIR=$folder/ports
mkdir "$ZEMTAR_PORT_DIR"
touch "$ZEMTAR_PORT_DIR/COM1" "$ZEMTAR_PORT_DIR/COM5" "$ZEMTAR_PORT_DIR/COM12"
mkdir "$folder/my traces"
touch "$folder/my trace.txt" "$folder/other.txt"

expect "$(offered zemtar-cli '')" "help|ports|read|watch|calibrate|config|scan|records|--help|-h|--version|-V"
expect "$(offered zemtar-cli ca)" "calibrate"
expect "$(offered zemtar-cli help '')" "ports|read|watch|calibrate|config|scan|records"
expect "$(offered zemtar-cli calibrate --re)" "--retries|--record|--reference-id"
expect "$(offered zemtar-cli scan --)" "--port|--from|--to|--timeout|--json|--trace|--help"
expect "$(offered zemtar-cli scan --timeout '')" ""
expect "$(offered zemtar-cli calibrate --operator '')" ""
expect "$(offered zemtar-cli read --)" "--port|--address|--retries|--json|--trace|--low-latency|--help"
expect "$(offered zemtar-cli calibrate --j)" "--json"
expect "$(offered zemtar-cli watch --port COM5 --c)" "--count|--csv"
expect "$(offered zemtar-cli watch --port COM5 --j)" "--json"
expect "$(offered zemtar-cli read --port serial:A)" ""
expect "$(offered zemtar-cli read --address '')" ""
# Only the ports whose device is there.
expect "$(offered zemtar-cli read --port '')" "COM1|COM5|COM12"
expect "$(offered zemtar-cli read --port COM1)" "COM1|COM12"
expect "$(offered zemtar-cli read --port = '')" "COM1|COM5|COM12"
expect "$(offered zemtar-cli read --port =)" "COM1|COM5|COM12"
expect "$(offered zemtar-cli read --port = COM5)" "COM5"
expect "$(offered zemtar-cli read --port=COM1)" "--port=COM1|--port=COM12"
expect "$(offered zemtar-cli read --address = 3 --port = CO)" "COM1|COM5|COM12"
# File names: one a reply however many blanks they hold, typed with a backslash or a quote.
# -o filenames: readline quotes the names it inserts and ends a folder with "/" and no blank.
expect "$(offered zemtar-cli read --trace "$folder/my")" "$folder/my trace.txt|$folder/my traces# -o filenames"
expect "$(offered zemtar-cli read --trace "$folder/my\\ trace.")" "$folder/my trace.txt# -o filenames"
expect "$(offered zemtar-cli read --trace "'$folder/my trace.")" "$folder/my trace.txt# -o filenames"
expect "$(offered zemtar-cli watch --trace = "$folder/ot")" "$folder/other.txt# -o filenames"
expect "$(offered zemtar-cli calibrate --record "$folder/ot")" "$folder/other.txt# -o filenames"
expect "$(offered zemtar-cli records "$folder/ot")" "$folder/other.txt# -o filenames"
expect "$(offered zemtar-cli read --port "$folder/ports/COM1")" "$folder/ports/COM1|$folder/ports/COM12# -o filenames"
echo "completion: ok"
