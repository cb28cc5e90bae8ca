// The page's side of WebRunner: tells the page the game has ended (Module.onGameEnded).
// SDL's audio and main-loop code on this emscripten calls autoResumeAudioContext and dynCall without pulling
// them in; the dependency here does.
mergeInto(LibraryManager.library, {
  kobal_web_game_ended__deps: ['$autoResumeAudioContext', '$dynCall'],
  kobal_web_game_ended: function () {
    if (Module['onGameEnded']) Module['onGameEnded']();
  },
});
