// The page's side of WebRunner: tells the page the game has ended (Module.onGameEnded), and the text input
// the page shows over a focused field.
// SDL's audio and main-loop code on this emscripten calls autoResumeAudioContext and dynCall without pulling
// them in; the dependency here does.
mergeInto(LibraryManager.library, {
  kobal_web_game_ended__deps: ['$autoResumeAudioContext', '$dynCall'],
  kobal_web_game_ended: function () {
    if (Module['onGameEnded']) Module['onGameEnded']();
  },

  // The editor: an <input> over the field, as large as the field and in its font size, so that a phone
  // brings up its keyboard. What is typed and deleted there is handed to the field as the difference
  // between what the input holds and what the field was last known to hold (a composition, such as a
  // Chinese input method's, counts once it is committed). Keys typed there stay out of the game's own
  // keyboard handling; Return gives the field's focus back as it does on the desktop.
  $kobalEditor__deps: ['malloc', 'free'],
  $kobalEditor: {
    element: null,
    place: null,
    known: '',
    composing: false,
    send: function (text) {
      var size = lengthBytesUTF8(text) + 1;
      var ptr = _malloc(size);
      stringToUTF8(text, ptr, size);
      _kobal_web_editor_typed(ptr);
      _free(ptr);
    },
    commit: function () {
      var input = kobalEditor.element;
      var before = Array.from(kobalEditor.known);
      var after = Array.from(input.value);
      var same = 0;
      while (same < before.length && same < after.length && before[same] === after[same]) same += 1;
      kobalEditor.known = input.value;
      if (before.length > same) _kobal_web_editor_deleted(before.length - same);
      if (after.length > same) kobalEditor.send(after.slice(same).join(''));
    },
    layout: function () {
      var input = kobalEditor.element;
      var place = kobalEditor.place;
      if (!input || !place) return;
      var box = Module['canvas'].getBoundingClientRect();
      input.style.left = (box.left + place.x * box.width) + 'px';
      input.style.top = (box.top + place.y * box.height) + 'px';
      input.style.width = (place.w * box.width) + 'px';
      input.style.height = (place.h * box.height) + 'px';
      input.style.fontSize = (place.font * box.height) + 'px';
    },
    create: function () {
      var input = document.createElement('input');
      input.id = 'kobal-text-input';
      input.type = 'text';
      input.autocomplete = 'off';
      input.spellcheck = false;
      input.setAttribute('autocapitalize', 'off');
      input.setAttribute('autocorrect', 'off');
      input.setAttribute('enterkeyhint', 'done');
      input.style.cssText = 'position:fixed;box-sizing:border-box;margin:0;padding:0 0.2em;z-index:5;' +
        'border:2px solid #f5c542;border-radius:0.3em;background:rgba(20,10,30,0.92);color:#fff;' +
        'text-align:center;outline:none;font-family:"WenQuanYi Micro Hei",sans-serif;display:none';
      var keep = function (event) { event.stopPropagation(); };
      input.addEventListener('keydown', function (event) {
        event.stopPropagation();
        if (event.key === 'Enter' && !event.isComposing) {
          event.preventDefault();
          kobalEditor.send('\n');
        }
      });
      input.addEventListener('keyup', keep);
      input.addEventListener('keypress', keep);
      input.addEventListener('compositionstart', function () { kobalEditor.composing = true; });
      input.addEventListener('compositionend', function () {
        kobalEditor.composing = false;
        kobalEditor.commit();
      });
      input.addEventListener('input', function (event) {
        if (!kobalEditor.composing && !event.isComposing) kobalEditor.commit();
      });
      window.addEventListener('resize', kobalEditor.layout);
      document.body.appendChild(input);
      kobalEditor.element = input;
    },
  },

  kobal_web_editor_show__deps: ['$kobalEditor'],
  kobal_web_editor_show: function (x, y, w, h, fontSize, textPtr) {
    if (!kobalEditor.element) kobalEditor.create();
    var input = kobalEditor.element;
    var text = UTF8ToString(textPtr);
    var appearing = input.style.display === 'none';
    kobalEditor.place = { x: x, y: y, w: w, h: h, font: fontSize };
    kobalEditor.layout();
    // The field may refuse or change what was typed: the input follows it, but never mid-composition.
    if (!kobalEditor.composing && text !== kobalEditor.known) {
      input.value = text;
      kobalEditor.known = text;
    }
    if (appearing) {
      input.style.display = 'block';
      input.focus({ preventScroll: true });
    }
  },

  kobal_web_editor_hide__deps: ['$kobalEditor'],
  kobal_web_editor_hide: function () {
    var input = kobalEditor.element;
    if (!input) return;
    kobalEditor.place = null;
    kobalEditor.composing = false;
    input.style.display = 'none';
    if (document.activeElement === input) input.blur();
  },
});
