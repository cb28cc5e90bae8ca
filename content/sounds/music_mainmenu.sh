# Lobby: an easy lounge bossa at 112 bpm in F, vibraphone tune over piano comping and a walking bass.
KIND=music
make_sound() {
    local bpm=112
    local comp='F4+A4+C5+E5:3 F4+A4+C5+E5:3 -:2 F4+A4+C5+E5:3 F4+A4+C5+E5:3 -:2
        D4+F4+A4+C5:3 D4+F4+A4+C5:3 -:2 D4+F4+A4+C5:3 D4+F4+A4+C5:3 -:2
        G4+Bb4+D5+F5:3 G4+Bb4+D5+F5:3 -:2 G4+Bb4+D5+F5:3 G4+Bb4+D5+F5:3 -:2
        C4+E4+G4+Bb4:3 C4+E4+G4+Bb4:3 -:2 C4+E4+G4+Bb4:3 C4+E4+G4+Bb4:3 -:2'
    voice "$WORK/comp.wav" $bpm pluck "$(rep "$comp" 2)"
    voice "$WORK/bass.wav" $bpm triangle "$(rep 'F2:6 C3:2 F2:6 C3:2 D2:6 A2:2 D2:6 A2:2 G2:6 D3:2 G2:6 D3:2
        C2:6 G2:2 C3:4 E2:4' 2)"
    voice "$WORK/vibes.wav" $bpm sine "A5:6 G5:2 F5:4 C5:4 D5:6 F5:2 A5:8 Bb5:6 A5:2 G5:4 D5:4 E5:12 -:4
        C6:6 Bb5:2 A5:4 F5:4 D5:4 F5:4 A5:8 G5:6 F5:2 D5:4 Bb4:4 C5:8 E5:4 G5:4" tremolo 5 40
    drums "$WORK/kick.wav" $bpm "$(rep_pattern 'k.....k.k.....k.' 8)"
    drums "$WORK/rim.wav" $bpm "$(rep_pattern '...c..c....c..c.' 8)"
    drums "$WORK/hat.wav" $bpm "$(rep_pattern 'h.hhh.hhh.hhh.hh' 8)"
    song "$1" 2 "$WORK/comp.wav@-0.3@-9" "$WORK/bass.wav@0@-3" "$WORK/vibes.wav@0.3@-7" \
        "$WORK/kick.wav@0@-8" "$WORK/rim.wav@-0.4@-18" "$WORK/hat.wav@0.5@-14"
}
