# A purchase: a register bell, then coins pouring into the wallet.
make_sound() {
    arp "$WORK/bell.wav" sine 0.09 E6 B6
    coin_shower "$WORK/c.wav" 14 0.8 2500
    mix "$1" "$WORK/bell.wav" "$WORK/c.wav@0.2@-2"
}
