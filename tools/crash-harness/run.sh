#!/bin/sh
# Kills the record store's save loop N times (default 200) and checks the save after each kill.
#   tools/crash-harness/run.sh [N] [BUILD_DIR] [more crash-harness options, e.g. --game PATH --seed S]
set -eu
kills=${1:-200}
build=${2:-$(dirname "$0")/../../build}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
exe="$build/tools/crash-harness/crash-harness"
if [ ! -x "$exe" ]; then
    echo "run.sh: no $exe (build the crash-harness target first)" >&2
    exit 2
fi
exec nice "$exe" --kills "$kills" "$@"
