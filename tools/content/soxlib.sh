# soxlib.sh: the building blocks the sound recipes of content/sounds/ are written with. Sourced by
# synth-sound.sh; every function writes a 44.1 kHz 16-bit WAV file given as its first argument.
#
# Durations are in seconds ("0.25") or samples ("11025s"). Notes are sox note names (C4, F#5, Bb3) or Hz.
# Music is written on a 16th-note grid: a voice is a list of tokens NOTE:LEN with LEN in 16ths, "-" a rest,
# and "A4+C5+E5" a chord.

SR=44100
RANDOM=4242 # recipes that scatter clinks get the same file on every build

# Intermediate files are 32-bit float, so sums over full scale never clip before the final normalisation.
# Generators leave 6 dB of headroom after their oscillators so that filters do not clip either.
sx() { sox -R -V1 "$@"; }
F=(-e floating-point -b 32)

# tone OUT DUR SYNTH-ARGS... [effects...]: one generated sound, mono.
tone() {
    local out=$1 dur=$2
    shift 2
    sx -r $SR -c 1 -n "${F[@]}" "$out" synth "$dur" "$@"
}

# silence OUT DUR
silence() { sx -r $SR -c 1 -n "${F[@]}" "$1" trim 0 "$2"; }

# mix OUT IN... : sum of the inputs, each given as "file" or "file@offset" (seconds) or "file@offset@gain_dB".
mix() {
    local out=$1
    shift
    local args=() item file off gain tmp i=0
    for item in "$@"; do
        IFS=@ read -r file off gain <<<"$item"
        off=${off:-0}
        gain=${gain:-0}
        tmp="$WORK/.mix_$$_${i}.wav"
        i=$((i + 1))
        sx "$file" "${F[@]}" "$tmp" pad "$off" gain "$gain"
        args+=("$tmp")
    done
    if [ ${#args[@]} -eq 1 ]; then
        cp "${args[0]}" "$out"
    else
        sx -m "${args[@]}" "${F[@]}" "$out"
    fi
    rm -f "${args[@]}"
}

# cat_wav OUT IN... : the inputs one after another.
cat_wav() {
    local out=$1
    shift
    sx "$@" "${F[@]}" "$out"
}

# fx IN OUT EFFECTS... : run sox effects over a file.
fx() {
    local in=$1 out=$2
    shift 2
    sx "$in" "${F[@]}" "$out" "$@"
}

# clink OUT FREQ [DUR]: one coin hitting coins: two inharmonic partials and a tick of noise, ringing out.
clink() {
    local out=$1 f=$2 d=${3:-0.35}
    local f2=$((f * 27 / 10)) f3=$((f * 41 / 10))
    sx -r $SR -c 1 -n "${F[@]}" "$out" synth "$d" sine "$f" synth "$d" sine mix "$f2" synth "$d" sine mix "$f3" \
        synth 0.004 noise mix gain -8 highpass 1200 fade q 0 "$d" "$(awk "BEGIN{print $d*0.97}")"
}

# coin_shower OUT COUNT SPREAD [BASE]: COUNT clinks at random pitches scattered over SPREAD seconds.
coin_shower() {
    local out=$1 n=$2 spread=$3 base=${4:-2600}
    local parts=() i f off g
    for ((i = 0; i < n; i++)); do
        f=$((base + RANDOM % 1400))
        off=$(awk -v r=$RANDOM -v s="$spread" -v i=$i -v n=$n 'BEGIN{printf "%.3f", (i + r/32768) * s / n}')
        g=$((-(RANDOM % 8)))
        clink "$WORK/.clink_$i.wav" "$f" 0.3
        parts+=("$WORK/.clink_$i.wav@$off@$g")
    done
    mix "$out" "${parts[@]}"
    rm -f "$WORK"/.clink_*.wav
}

# arp OUT KIND STEP NOTE... : notes STEP seconds apart, each ringing on under the next (bells, harps).
arp() {
    local out=$1 kind=$2 step=$3
    shift 3
    local parts=() i=0 n off
    for n in "$@"; do
        off=$(awk -v i=$i -v s="$step" 'BEGIN{printf "%.3f", i * s}')
        sx -r $SR -c 1 -n "${F[@]}" "$WORK/.arp_$i.wav" synth 0.7 "$kind" "$n" synth 0.7 sine mix "$n" \
            fade q 0.003 0.7 0.6
        parts+=("$WORK/.arp_$i.wav@$off@-3")
        i=$((i + 1))
    done
    mix "$out" "${parts[@]}"
    rm -f "$WORK"/.arp_*.wav
}

# brass OUT DUR NOTE...: a bright chord with a soft attack, like a short horn section stab.
brass() {
    local out=$1 d=$2
    shift 2
    local args=(synth "$d" sawtooth "$1")
    shift
    local n
    for n in "$@"; do
        args+=(synth "$d" sawtooth mix "$n")
    done
    sx -r $SR -c 1 -n "${F[@]}" "$out" "${args[@]}" gain -6 lowpass 3500 \
        fade q 0.02 "$d" "$(awk "BEGIN{print $d*0.5}")"
}

# voice OUT BPM KIND "TOKENS" [per-note effects...]: one line of music on the 16th grid. KIND is a sox synth
# type (pluck, sine, square, triangle, sawtooth, trapezium); each note fades out over its last 40 %.
voice() {
    local out=$1 bpm=$2 kind=$3 tokens=$4
    shift 4
    local step=$((SR * 15 / bpm)) args=() tok note len d rel first=1 n
    for tok in $tokens; do
        note=${tok%%:*}
        len=${tok#*:}
        d=$((step * len))
        rel=$((d * 4 / 10))
        [ $first = 1 ] || args+=(:)
        first=0
        if [ "$note" = "-" ]; then
            args+=(synth "${d}s" sine 0 gain -90)
        else
            local chord=(${note//+/ })
            args+=(synth "${d}s" "$kind" "${chord[0]}")
            for n in "${chord[@]:1}"; do
                args+=(synth "${d}s" "$kind" mix "$n")
            done
            args+=(gain -6 fade q 64s "${d}s" "${rel}s" "$@")
        fi
    done
    sx -r $SR -c 1 -n "${F[@]}" "$out" "${args[@]}"
}

# drums OUT BPM "PATTERN": one drum lane on the 16th grid, one character a 16th:
# k kick, s snare, h closed hat, o open hat, c clap, t low tom, "." rest.
drums() {
    local out=$1 bpm=$2 pattern=$3
    local step=$((SR * 15 / bpm)) args=() i ch first=1
    for ((i = 0; i < ${#pattern}; i++)); do
        ch=${pattern:$i:1}
        [ $first = 1 ] || args+=(:)
        first=0
        case $ch in
        k) args+=(synth "${step}s" sine 130:45 gain -4 fade q 0 "${step}s" "$((step * 9 / 10))s") ;;
        s) args+=(synth "${step}s" noise synth "${step}s" sine mix 190 gain -8 band 1800 1600 \
            fade q 0 "${step}s" "$((step * 9 / 10))s") ;;
        c) args+=(synth "${step}s" noise gain -6 band 1400 900 fade q 0 "${step}s" "$((step * 8 / 10))s") ;;
        h) args+=(synth "${step}s" noise gain -16 highpass 7000 fade q 0 "${step}s" "$((step * 9 / 10))s") ;;
        o) args+=(synth "${step}s" noise gain -18 highpass 6000 fade q 0 "${step}s" "$((step / 3))s") ;;
        t) args+=(synth "${step}s" sine 110:70 gain -7 fade q 0 "${step}s" "$((step * 9 / 10))s") ;;
        *) args+=(synth "${step}s" sine 0 gain -90) ;;
        esac
    done
    sx -r $SR -c 1 -n "${F[@]}" "$out" "${args[@]}"
}

# stereo IN OUT PAN: mono to stereo, PAN from -1 (left) to 1 (right).
stereo() {
    local l r
    l=$(awk -v p="$3" 'BEGIN{printf "%.3f", (1 - p) / 2 + 0.25}')
    r=$(awk -v p="$3" 'BEGIN{printf "%.3f", (1 + p) / 2 + 0.25}')
    sx "$1" "${F[@]}" -c 2 "$2" remix "1v$l" "1v$r"
}

# rep TEXT N: TEXT repeated N times, separated by spaces (for voices) - use rep_pattern for drum lanes.
rep() {
    local out="" i
    for ((i = 0; i < $2; i++)); do
        out+="$1 "
    done
    printf '%s' "$out"
}
rep_pattern() {
    local out="" i
    for ((i = 0; i < $2; i++)); do
        out+="$1"
    done
    printf '%s' "$out"
}

# song OUT LOOPS LANE... : lanes "file@pan@gain_dB" mixed to stereo in a small room and played LOOPS times,
# so the track ends exactly where it starts again.
song() {
    local out=$1 loops=$2
    shift 2
    local parts=() item file pan gain i=0
    for item in "$@"; do
        IFS=@ read -r file pan gain <<<"$item"
        stereo "$file" "$WORK/.lane_$i.wav" "${pan:-0}"
        sx "$WORK/.lane_$i.wav" "${F[@]}" "$WORK/.lanev_$i.wav" gain "${gain:-0}"
        parts+=("$WORK/.lanev_$i.wav")
        i=$((i + 1))
    done
    sx -m "${parts[@]}" "${F[@]}" "$WORK/.song_mix.wav"
    local samples
    samples=$(soxi -s "$WORK/.song_mix.wav")
    sx "$WORK/.song_mix.wav" "${F[@]}" "$out" repeat $((loops - 1)) reverb 25 50 60 100 10 trim 0 "$((samples * loops))s"
    rm -f "$WORK"/.lane_*.wav "$WORK"/.lanev_*.wav "$WORK/.song_mix.wav"
}
