# The reels spinning, looped while they run: a steady mechanical whirr with fast ticks, exactly 1 s long.
make_sound() {
    tone "$WORK/whirr.wav" 1.0 sawtooth 70 synth 1.0 sine mix 140 lowpass 600 tremolo 16 40 gain -6
    tone "$WORK/tick.wav" 0.02 noise band 3000 1500 fade q 0 0.02 0.018
    local parts=() i
    for ((i = 0; i < 16; i++)); do
        parts+=("$WORK/tick.wav@$(awk -v i=$i 'BEGIN{printf "%.4f", i / 16}')@-6")
    done
    mix "$WORK/m.wav" "$WORK/whirr.wav" "${parts[@]}"
    fx "$WORK/m.wav" "$1" trim 0 1.0
}
