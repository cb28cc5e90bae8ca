# A reel stopping: a solid clunk.
make_sound() {
    tone "$WORK/clunk.wav" 0.18 sine 160:55 fade q 0 0.18 0.15
    tone "$WORK/knock.wav" 0.04 noise lowpass 1800 fade q 0 0.04 0.035
    mix "$1" "$WORK/clunk.wav" "$WORK/knock.wav@0@-3"
}
