# A good win: a brass stab and bells.
make_sound() {
    brass "$WORK/b.wav" 0.6 F4 A4 C5 F5
    arp "$WORK/a.wav" sine 0.07 F5 A5 C6 F6
    coin_shower "$WORK/c.wav" 5 0.4 2600
    mix "$1" "$WORK/b.wav" "$WORK/a.wav@0.05" "$WORK/c.wav@0.35@-5"
}
