# The 777 machine: a driving boogie at 140 bpm in A, square-wave lead and a rolling bass.
KIND=music
make_sound() {
    local bpm=140
    local a='A2:2 C#3:2 E3:2 F#3:2 G3:2 F#3:2 E3:2 C#3:2' d='D3:2 F#3:2 A3:2 B3:2 C4:2 B3:2 A3:2 F#3:2'
    local e='E2:2 G#2:2 B2:2 C#3:2 D3:2 C#3:2 B2:2 G#2:2'
    voice "$WORK/bass.wav" $bpm sawtooth "$a $a $d $a $e $d $a $e" lowpass 900
    voice "$WORK/chords.wav" $bpm square "$(rep '-:2 A3+C#4+E4:2' 8) $(rep '-:2 D4+F#4+A4:2' 4)
        $(rep '-:2 A3+C#4+E4:2' 4) $(rep '-:2 E3+G#3+B3:2' 4) $(rep '-:2 D4+F#4+A4:2' 4)
        $(rep '-:2 A3+C#4+E4:2' 4) $(rep '-:2 E3+G#3+B3:2' 4)" lowpass 1800
    voice "$WORK/lead.wav" $bpm square "E5:2 E5:2 A5:4 G5:2 E5:2 C#5:4 E5:2 A5:2 C6:2 A5:2 G5:4 E5:4
        F#5:2 A5:2 D6:4 C6:2 A5:2 F#5:4 E5:2 C#5:2 E5:2 A5:2 E5:8
        B5:4 G#5:2 E5:2 B4:4 E5:4 F#5:2 A5:2 D6:2 A5:2 F#5:8 E5:2 C#5:2 A4:4 C#5:2 E5:2 A5:4
        B5:2 G#5:2 E5:2 G#5:2 B5:8" lowpass 3000
    drums "$WORK/kick.wav" $bpm "$(rep_pattern 'k.....k.k.......' 8)"
    drums "$WORK/snare.wav" $bpm "$(rep_pattern '....s.......s...' 7)....s.......s.ss"
    drums "$WORK/hat.wav" $bpm "$(rep_pattern 'h.h.h.h.h.h.h.ho' 8)"
    song "$1" 3 "$WORK/bass.wav@0@-3" "$WORK/chords.wav@-0.4@-14" "$WORK/lead.wav@0.3@-10" \
        "$WORK/kick.wav@0@-3" "$WORK/snare.wav@0.1@-8" "$WORK/hat.wav@0.5@-12"
}
