# The cats pay out: a "meow" glide over a happy arpeggio.
make_sound() {
    tone "$WORK/meow.wav" 0.5 triangle 520:880 synth 0.5 sine mix 1040:1760 gain -6 bend .05,300,.2 .3,-200,.15 \
        fade q 0.05 0.5 0.25 gain -3
    tone "$WORK/meow2.wav" 0.35 triangle 900:600 synth 0.35 sine mix 1800:1200 fade q 0.02 0.35 0.2 gain -3
    arp "$WORK/arp.wav" pluck 0.09 C5 E5 G5 C6 E6
    mix "$1" "$WORK/arp.wav" "$WORK/meow.wav@0.05" "$WORK/meow2.wav@0.55"
}
