# A digit reel stopping: a clunk and a little bell.
make_sound() {
    tone "$WORK/clunk.wav" 0.12 sine 200:70 synth 0.12 noise mix lowpass 1200 fade q 0 0.12 0.1
    clink "$WORK/ding.wav" 2093 0.3
    mix "$1" "$WORK/clunk.wav" "$WORK/ding.wav@0.03@-6"
}
