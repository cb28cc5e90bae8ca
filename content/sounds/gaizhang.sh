# A rubber stamp thumped onto paper.
make_sound() {
    tone "$WORK/thud.wav" 0.25 sine 110:50 fade q 0 0.25 0.22
    tone "$WORK/slap.wav" 0.06 noise lowpass 2500 fade q 0 0.06 0.05
    mix "$1" "$WORK/thud.wav" "$WORK/slap.wav@0@-2"
}
