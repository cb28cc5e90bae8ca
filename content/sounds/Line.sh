# A winning line lighting up: a rising zap.
make_sound() {
    tone "$WORK/zap.wav" 0.3 square 400:1600 synth 0.3 sine mix 800:3200 gain -6 lowpass 4000 fade q 0.01 0.3 0.2
    clink "$WORK/ding.wav" 3136 0.25
    mix "$1" "$WORK/zap.wav" "$WORK/ding.wav@0.2@-4"
}
