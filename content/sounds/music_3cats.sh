# The three-cats scratch game: a playful pentatonic tune at 100 bpm on plucked strings, like a lucky-cat shop.
KIND=music
make_sound() {
    local bpm=100
    voice "$WORK/koto.wav" $bpm pluck "A5:2 B5:2 D6:4 B5:2 A5:2 F#5:4 E5:2 F#5:2 A5:4 F#5:2 E5:2 D5:4
        B4:2 D5:2 E5:4 F#5:2 A5:2 B5:4 A5:2 F#5:2 E5:2 D5:2 E5:8
        D6:2 B5:2 A5:4 B5:2 A5:2 F#5:4 A5:2 F#5:2 E5:4 D5:2 E5:2 F#5:4
        E5:2 F#5:2 A5:2 B5:2 A5:4 F#5:4 E5:4 D5:4 D5:8"
    voice "$WORK/harp.wav" $bpm pluck "$(rep 'D4:2 A4:2 D5:2 A4:2' 4) $(rep 'B3:2 F#4:2 B4:2 F#4:2' 4)
        $(rep 'G3:2 D4:2 G4:2 D4:2' 4) $(rep 'A3:2 E4:2 A4:2 E4:2' 4)"
    voice "$WORK/bass.wav" $bpm triangle "$(rep 'D2:8 D2:8' 2) $(rep 'B1:8 B1:8' 2) $(rep 'G1:8 G1:8' 2)
        $(rep 'A1:8 A1:8' 2)"
    drums "$WORK/wood.wav" $bpm "$(rep_pattern 'h...h.h.h...h.hh' 8)"
    drums "$WORK/tom.wav" $bpm "$(rep_pattern 't.......t..t....' 8)"
    song "$1" 2 "$WORK/koto.wav@0.2@-3" "$WORK/harp.wav@-0.4@-9" "$WORK/bass.wav@0@-5" \
        "$WORK/wood.wav@0.4@-14" "$WORK/tom.wav@-0.2@-7"
}
