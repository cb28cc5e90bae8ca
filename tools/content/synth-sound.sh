#!/bin/bash
# synth-sound.sh RECIPE OUT.mp3
# Makes one game sound: sources the recipe (content/sounds/<name>.sh), whose make_sound function writes a WAV
# with the helpers of soxlib.sh, then normalises it to -3 dBFS peak and encodes it as MP3 with lame.
# A recipe that sets KIND=music is encoded as 44.1 kHz stereo at 128 kbit/s, an effect as mono at 96 kbit/s.
# PEAK_DB (default -3) sets the normalised peak level: quieter for sounds that are repeated rapidly.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: synth-sound.sh RECIPE OUT.mp3" >&2
    exit 2
fi
recipe=$1
out=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/kobal-sound.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

# shellcheck source=soxlib.sh
source "$here/soxlib.sh"
KIND=effect
PEAK_DB=-3
# shellcheck disable=SC1090
source "$recipe"
if ! declare -F make_sound >/dev/null; then
    echo "synth-sound.sh: $recipe defines no make_sound function" >&2
    exit 1
fi
make_sound "$WORK/raw.wav"
if [ ! -s "$WORK/raw.wav" ]; then
    echo "synth-sound.sh: $recipe made no sound" >&2
    exit 1
fi

if [ "$KIND" = music ]; then
    sx "$WORK/raw.wav" -b 16 -r $SR -c 2 "$WORK/norm.wav" gain -n "$PEAK_DB"
    bitrate=128
else
    sx "$WORK/raw.wav" -b 16 -r $SR -c 1 "$WORK/norm.wav" gain -n "$PEAK_DB"
    bitrate=96
fi
mkdir -p "$(dirname "$out")"
lame --silent --noreplaygain -q 2 -b "$bitrate" "$WORK/norm.wav" "$WORK/out.mp3"
mv "$WORK/out.mp3" "$out"
