# A new machine unlocked: a shimmering rising arpeggio landing on a bright chord.
make_sound() {
    arp "$WORK/up.wav" triangle 0.07 C5 E5 G5 C6 E6 G6
    brass "$WORK/chord.wav" 0.9 C5 E5 G5 C6
    tone "$WORK/shine.wav" 1.2 sine 3000:6000 tremolo 12 80 fade q 0.2 1.2 0.8 gain -18
    mix "$1" "$WORK/up.wav" "$WORK/chord.wav@0.42" "$WORK/shine.wav@0.3"
}
