# Pressing the wheel's spin button: a heavy push and a whoosh as the wheel takes off.
make_sound() {
    tone "$WORK/push.wav" 0.1 sine 180:90 fade q 0 0.1 0.08
    tone "$WORK/whoosh.wav" 0.45 pinknoise band 900 1200 fade q 0.1 0.45 0.3
    mix "$1" "$WORK/push.wav" "$WORK/whoosh.wav@0.04@-3"
}
