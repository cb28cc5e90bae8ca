# Not enough coins: a sad descending "wah wah wah".
make_sound() {
    tone "$WORK/a.wav" 0.3 sawtooth G3 synth 0.3 sawtooth mix G2 lowpass 900 tremolo 6 30 fade q 0.02 0.3 0.1
    tone "$WORK/b.wav" 0.3 sawtooth F#3 synth 0.3 sawtooth mix F#2 lowpass 900 tremolo 6 30 fade q 0.02 0.3 0.1
    tone "$WORK/c.wav" 0.7 sawtooth F3:E3 synth 0.7 sawtooth mix F2:E2 lowpass 800 tremolo 5 50 \
        fade q 0.02 0.7 0.4
    mix "$1" "$WORK/a.wav" "$WORK/b.wav@0.32" "$WORK/c.wav@0.64"
}
