# Big win: a horn fanfare and a shower of coins.
make_sound() {
    brass "$WORK/a.wav" 0.15 C5 E5
    brass "$WORK/b.wav" 0.15 D5 F5
    brass "$WORK/c.wav" 0.15 E5 G5
    brass "$WORK/d.wav" 1.3 C5 E5 G5 C6
    coin_shower "$WORK/coins.wav" 20 1.6 2500
    tone "$WORK/boom.wav" 0.5 sine 90:40 fade q 0 0.5 0.45 gain -2
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0.17" "$WORK/c.wav@0.34" "$WORK/d.wav@0.51" "$WORK/boom.wav@0.51" \
        "$WORK/coins.wav@0.6@-4"
}
