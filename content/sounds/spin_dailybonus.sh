# The happy slot's digit reels running: fast ticks that slow down.
make_sound() {
    local parts=() i t=0 step
    tone "$WORK/tick.wav" 0.025 square 1200 synth 0.025 noise mix gain -6 highpass 800 fade q 0 0.025 0.02
    for ((i = 0; i < 22; i++)); do
        parts+=("$WORK/tick.wav@$(awk -v t=$t 'BEGIN{printf "%.3f", t/1000}')@-$((i / 4))")
        step=$((45 + i * i / 6))
        t=$((t + step))
    done
    mix "$1" "${parts[@]}"
}
