# Level up: a short horn fanfare.
make_sound() {
    brass "$WORK/a.wav" 0.14 G4 D5
    brass "$WORK/b.wav" 0.14 C5 E5
    brass "$WORK/c.wav" 0.14 E5 G5
    brass "$WORK/d.wav" 0.9 C5 G5 C6 E6
    arp "$WORK/bells.wav" sine 0.06 C6 E6 G6 C7
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0.15" "$WORK/c.wav@0.3" "$WORK/d.wav@0.45" "$WORK/bells.wav@0.5@-6"
}
