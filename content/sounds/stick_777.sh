# Pulling the machine's lever: a ratchet going down and the spring's twang.
make_sound() {
    tone "$WORK/tick.wav" 0.02 noise band 2200 1200 fade q 0 0.02 0.018
    local parts=() i
    for ((i = 0; i < 7; i++)); do
        parts+=("$WORK/tick.wav@0.$((10 + i * 5))")
    done
    tone "$WORK/spring.wav" 0.35 sine 220:140 synth 0.35 sine mix 440:280 tremolo 25 60 fade q 0 0.35 0.3 gain -3
    mix "$1" "${parts[@]}" "$WORK/spring.wav@0.45"
}
