# A counting blip for numbers running up.
PEAK_DB=-6
make_sound() {
    tone "$1" 0.05 square 1568 synth 0.05 sine mix 3136 gain -6 lowpass 5000 fade q 0.002 0.05 0.04
}
