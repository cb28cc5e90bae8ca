# The lucky wheel: a mysterious habanera at 116 bpm in A minor with a reedy lead and toms.
KIND=music
make_sound() {
    local bpm=116
    voice "$WORK/bass.wav" $bpm triangle "A2:3 A2:1 C3:2 E3:2 A2:3 A2:1 C3:2 E3:2 D2:3 D2:1 F2:2 A2:2 D2:3 D2:1 F2:2 A2:2
        E2:3 E2:1 G#2:2 B2:2 E2:3 E2:1 G#2:2 B2:2 A2:3 A2:1 C3:2 E3:2 A2:3 A2:1 C3:2 E3:2
        F2:3 F2:1 A2:2 C3:2 F2:3 F2:1 A2:2 C3:2 G2:3 G2:1 B2:2 D3:2 G2:3 G2:1 B2:2 D3:2
        E2:3 E2:1 G#2:2 B2:2 E2:3 E2:1 G#2:2 B2:2 A2:3 A2:1 C3:2 E3:2 A2:4 E2:4"
    voice "$WORK/pad.wav" $bpm sawtooth "A3+C4+E4:16 D4+F4+A4:16 E3+G#3+B3+D4:16 A3+C4+E4:16 F3+A3+C4:16
        G3+B3+D4:16 E3+G#3+B3+D4:16 A3+C4+E4:16" lowpass 1200 tremolo 3 30
    voice "$WORK/lead.wav" $bpm trapezium "E5:6 F5:2 E5:4 C5:4 D5:6 E5:2 F5:4 A5:4 G#5:6 F5:2 E5:4 D5:4
        C5:6 B4:2 A4:8 A5:6 G5:2 F5:4 C5:4 B5:6 A5:2 G5:4 D5:4 G#5:4 B5:4 E5:4 G#5:4 A5:12 -:4" lowpass 2200
    drums "$WORK/tom.wav" $bpm "$(rep_pattern 't..t..t.t...t...' 8)"
    drums "$WORK/clap.wav" $bpm "$(rep_pattern '....c.......c...' 8)"
    drums "$WORK/shaker.wav" $bpm "$(rep_pattern 'hhhhhhhhhhhhhhhh' 8)"
    song "$1" 2 "$WORK/bass.wav@0@-3" "$WORK/pad.wav@-0.3@-14" "$WORK/lead.wav@0.3@-8" \
        "$WORK/tom.wav@-0.2@-6" "$WORK/clap.wav@0.2@-14" "$WORK/shaker.wav@0.5@-18"
}
