# A handful of coins poured out.
make_sound() {
    coin_shower "$1" 9 0.6 2400
}
