# The lucky wheel turning, looped while it spins: its pointer flicking over the pegs, 8 flicks a second.
make_sound() {
    tone "$WORK/flick.wav" 0.04 square 900 synth 0.04 noise mix band 2500 1500 fade q 0 0.04 0.035
    local parts=() i
    for ((i = 0; i < 8; i++)); do
        parts+=("$WORK/flick.wav@0.$((i * 125))")
    done
    silence "$WORK/len.wav" 1.0
    mix "$1" "$WORK/len.wav" "${parts[@]/@0.0@/@0.000@}"
}
