# A refused press: two low buzzes.
make_sound() {
    tone "$WORK/z.wav" 0.13 square 150 synth 0.13 square mix 158 gain -6 lowpass 1500 fade q 0.005 0.13 0.03
    silence "$WORK/gap.wav" 0.05
    cat_wav "$1" "$WORK/z.wav" "$WORK/gap.wav" "$WORK/z.wav"
}
