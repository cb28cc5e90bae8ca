# The best line win: a full fanfare.
make_sound() {
    brass "$WORK/a.wav" 0.16 G4 B4 D5
    brass "$WORK/b.wav" 1.0 C5 E5 G5 C6
    arp "$WORK/bells.wav" sine 0.06 C6 E6 G6 C7 E7
    coin_shower "$WORK/c.wav" 10 0.8 2600
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0.18" "$WORK/bells.wav@0.2@-3" "$WORK/c.wav@0.4@-5"
}
