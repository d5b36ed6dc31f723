#!/usr/bin/env bash
# The bash completion of zemtar-cli: what it offers after the program, after a command, and after
# --port. Run by CTest: check_completion.sh <the completion file>
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _zemtar_cli
    echo "${COMPREPLY[*]}"
}
expect() {
    if [ "$1" != "$2" ]; then
        echo "offered '$1', expected '$2'" >&2
        exit 1
    fi
}
expect "$(offered zemtar-cli '')" "ports read watch calibrate config --help -h --version -V"
expect "$(offered zemtar-cli ca)" "calibrate"
expect "$(offered zemtar-cli read --)" "--port --address --retries --json --trace --low-latency --help"
expect "$(offered zemtar-cli watch --port COM5 --j)" "--json"
expect "$(offered zemtar-cli watch --port COM5 --c)" "--count --csv"
expect "$(offered zemtar-cli read --port COM1)" "COM1 COM10 COM11 COM12 COM13 COM14 COM15 COM16"
expect "$(offered zemtar-cli read --address '')" ""
echo "completion: ok"
