# A medium win: a bell arpeggio with a coin.
make_sound() {
    arp "$WORK/a.wav" pluck 0.08 D5 F#5 A5 D6
    clink "$WORK/c.wav" 2637 0.35
    mix "$1" "$WORK/a.wav" "$WORK/c.wav@0.3@-3"
}
