# A small win: a rising three-note figure.
make_sound() {
    arp "$1" pluck 0.09 C5 E5 G5
}
