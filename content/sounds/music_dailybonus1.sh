# The happy slot: a bouncy marimba tune at 128 bpm in G with an oom-pah bass and hand claps.
KIND=music
make_sound() {
    local bpm=128
    voice "$WORK/bass.wav" $bpm triangle "$(rep 'G2:4 D3:4 G2:4 D3:4 C3:4 G2:4 C3:4 G2:4 D3:4 A2:4 D3:4 A2:4
        G2:4 D3:4 G2:2 A2:2 B2:4' 2)"
    voice "$WORK/offbeat.wav" $bpm pluck "$(rep '-:2 G3+B3+D4:2' 8) $(rep '-:2 C4+E4+G4:2' 8)
        $(rep '-:2 D4+F#4+A4:2' 8) $(rep '-:2 G3+B3+D4:2' 8)"
    voice "$WORK/marimba.wav" $bpm sine "D5:2 G5:2 B5:2 G5:2 D5:2 G5:2 B5:4 C6:2 B5:2 A5:2 G5:2 E5:4 C5:4
        A5:2 F#5:2 D5:2 F#5:2 A5:4 C6:4 B5:2 A5:2 G5:4 D5:4 -:4
        B5:2 C6:2 D6:4 B5:4 G5:4 C6:2 B5:2 A5:2 G5:2 E5:4 G5:4 F#5:2 G5:2 A5:2 B5:2 C6:4 A5:4
        G5:4 D5:4 G5:8" tremolo 9 20
    voice "$WORK/bell.wav" $bpm sine "$(rep 'G6:1 -:31' 2) $(rep 'D6:1 -:31' 1) $(rep 'G6:1 -:31' 1)"
    drums "$WORK/kick.wav" $bpm "$(rep_pattern 'k.......k.......' 8)"
    drums "$WORK/clap.wav" $bpm "$(rep_pattern '....c.......c..c' 8)"
    drums "$WORK/hat.wav" $bpm "$(rep_pattern '..h...h...h...hh' 8)"
    song "$1" 2 "$WORK/bass.wav@0@-3" "$WORK/offbeat.wav@-0.4@-8" "$WORK/marimba.wav@0.3@-4" \
        "$WORK/bell.wav@0.6@-14" "$WORK/kick.wav@0@-5" "$WORK/clap.wav@-0.2@-12" "$WORK/hat.wav@0.4@-13"
}
