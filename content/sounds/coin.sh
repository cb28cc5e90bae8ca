# One coin landing: a bright metallic ding.
make_sound() {
    clink "$WORK/a.wav" 2637 0.45
    clink "$WORK/b.wav" 3520 0.35
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0.06@-4"
}
