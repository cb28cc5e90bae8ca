# Scratching a card cover: gritty noise strokes.
make_sound() {
    tone "$WORK/s.wav" 0.14 brownnoise highpass 1500 band 3500 2500 tremolo 40 90 fade q 0.01 0.14 0.05
    silence "$WORK/gap.wav" 0.04
    cat_wav "$1" "$WORK/s.wav" "$WORK/gap.wav" "$WORK/s.wav"
}
