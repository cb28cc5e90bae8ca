# Mega win: a bigger fanfare that climbs a key higher, cymbal swell and a long coin cascade.
make_sound() {
    brass "$WORK/a.wav" 0.15 C5 E5 G5
    brass "$WORK/b.wav" 0.15 D5 F#5 A5
    brass "$WORK/c.wav" 0.15 E5 G#5 B5
    brass "$WORK/d.wav" 1.8 F5 A5 C6 F6
    arp "$WORK/bells.wav" sine 0.06 F6 A6 C7 F7 C7 A6 F6 A6 C7 F7
    tone "$WORK/swell.wav" 0.6 noise gain -12 highpass 5000 fade q 0.55 0.6 0.05
    tone "$WORK/boom.wav" 0.6 sine 90:35 fade q 0 0.6 0.55
    coin_shower "$WORK/coins.wav" 30 2.4 2400
    mix "$1" "$WORK/swell.wav" "$WORK/a.wav" "$WORK/b.wav@0.17" "$WORK/c.wav@0.34" "$WORK/d.wav@0.51" \
        "$WORK/boom.wav@0.51" "$WORK/bells.wav@0.6@-4" "$WORK/coins.wav@0.7@-5"
}
