# Three sevens: jackpot bells ringing over a horn chord.
make_sound() {
    arp "$WORK/bells1.wav" sine 0.07 C6 E6 G6 C7 G6 E6 C6 E6 G6 C7
    brass "$WORK/chord.wav" 1.4 C4 G4 C5 E5 G5
    coin_shower "$WORK/coins.wav" 16 1.2 2600
    mix "$1" "$WORK/chord.wav" "$WORK/bells1.wav" "$WORK/coins.wav@0.5@-5"
}
