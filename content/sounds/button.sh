# Button press: a short bright click with a soft body.
make_sound() {
    tone "$WORK/a.wav" 0.06 sine 2200:900 fade q 0.001 0.06 0.05
    tone "$WORK/b.wav" 0.012 noise gain -6 highpass 3000 fade q 0 0.012 0.01
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0@-6"
}
