# Loading screen: bright and expectant, 120 bpm in C major, harp arpeggios over a soft pad.
KIND=music
make_sound() {
    local bpm=120
    voice "$WORK/pad.wav" $bpm triangle "$(rep 'C4+E4+G4:16 A3+C4+E4:16 F3+A3+C4:16 G3+B3+D4:16' 2)" tremolo 4 20
    voice "$WORK/arp.wav" $bpm pluck "$(rep 'C5:2 E5:2 G5:2 C6:2 G5:2 E5:2 C5:2 E5:2
        A4:2 C5:2 E5:2 A5:2 E5:2 C5:2 A4:2 C5:2 F4:2 A4:2 C5:2 F5:2 C5:2 A4:2 F4:2 A4:2
        G4:2 B4:2 D5:2 G5:2 D5:2 B4:2 G4:2 B4:2' 2)"
    voice "$WORK/bass.wav" $bpm triangle "$(rep 'C3:4 C3:4 G2:4 C3:4 A2:4 A2:4 E2:4 A2:4 F2:4 F2:4 C3:4 F2:4
        G2:4 G2:4 D3:4 G2:4' 2)"
    voice "$WORK/lead.wav" $bpm square "G5:6 E5:2 C5:8 A5:6 E5:2 C5:8 A5:4 C6:4 F5:8 D5:4 G5:4 B5:8
        E5:4 G5:4 C6:6 B5:2 A5:4 E5:4 C5:8 F5:4 A5:4 C6:4 A5:4 G5:6 F5:2 D5:4 B4:4" lowpass 2500
    drums "$WORK/kick.wav" $bpm "$(rep_pattern 'k.......k.......' 8)"
    drums "$WORK/hat.wav" $bpm "$(rep_pattern '..h...h...h...h.' 8)"
    drums "$WORK/snare.wav" $bpm "$(rep_pattern '....s.......s...' 8)"
    song "$1" 2 "$WORK/pad.wav@0@-10" "$WORK/arp.wav@-0.4@-3" "$WORK/bass.wav@0@-4" "$WORK/lead.wav@0.3@-14" \
        "$WORK/kick.wav@0@-5" "$WORK/hat.wav@0.5@-10" "$WORK/snare.wav@-0.2@-12"
}
