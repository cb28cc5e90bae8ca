# A padlock springing open: a click, a metallic clack.
make_sound() {
    tone "$WORK/click.wav" 0.03 noise band 3000 1500 fade q 0 0.03 0.025
    clink "$WORK/clack.wav" 1800 0.3
    tone "$WORK/spring.wav" 0.2 sine 600:1400 fade q 0.005 0.2 0.15 gain -10
    mix "$1" "$WORK/click.wav" "$WORK/spring.wav@0.05" "$WORK/clack.wav@0.12@-2"
}
