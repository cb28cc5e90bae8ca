# A waterfall of coins: a long cascade that thins out.
make_sound() {
    coin_shower "$WORK/a.wav" 26 1.4 2300
    coin_shower "$WORK/b.wav" 10 0.6 3000
    tone "$WORK/hiss.wav" 1.8 pinknoise highpass 4000 fade q 0.1 1.8 1.2 gain -24
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0.9@-4" "$WORK/hiss.wav"
}
