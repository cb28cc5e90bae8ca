# A wheel prize: a bright jingle.
make_sound() {
    arp "$WORK/a.wav" pluck 0.08 G5 B5 D6 G6
    arp "$WORK/b.wav" sine 0.08 D6 G6 B6
    coin_shower "$WORK/c.wav" 6 0.4 2800
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0.4@-3" "$WORK/c.wav@0.5@-6"
}
