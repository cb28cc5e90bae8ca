# A small coin tick, played for every coin flying into the loading bar (one every 0.06 s).
PEAK_DB=-8
make_sound() {
    clink "$WORK/a.wav" 3136 0.12
    cp "$WORK/a.wav" "$1"
}
