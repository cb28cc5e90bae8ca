# The smallest win: two happy notes.
make_sound() {
    arp "$1" pluck 0.1 E5 A5
}
