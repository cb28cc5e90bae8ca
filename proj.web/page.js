// What the web program asks of its page: the language and sound asked for in the address, the network, the
// purchase question, and the marks the page and its tests watch (first frame, each new screen).
mergeInto(LibraryManager.library, {
  kobal_page_language: function () {
    var asked = new URLSearchParams(location.search).get('lang');
    var lang = asked || navigator.language || '';
    var size = lengthBytesUTF8(lang) + 1;
    var ptr = _malloc(size);
    stringToUTF8(lang, ptr, size);
    return ptr;
  },
  kobal_page_muted: function () {
    return new URLSearchParams(location.search).get('mute') === '1' ? 1 : 0;
  },
  kobal_page_stepped: function () {
    return new URLSearchParams(location.search).get('clock') === 'steps' ? 1 : 0;
  },
  kobal_page_online: function () {
    return navigator.onLine ? 1 : 0;
  },
  // The page asks (Module.askPurchase) and answers through kobal_web_purchase_answer; without a page that
  // can ask, the purchase is cancelled.
  kobal_page_confirm_purchase: function (ticket, product, offer) {
    var answer = function (yes) { _kobal_web_purchase_answer(ticket, yes ? 1 : 0); };
    if (Module['askPurchase']) Module['askPurchase'](UTF8ToString(product), UTF8ToString(offer), answer);
    else answer(false);
  },
  kobal_page_mark: function (name) {
    var mark = UTF8ToString(name);
    performance.mark(mark);
    if (Module['onMark']) Module['onMark'](mark);
  },
  kobal_page_screen: function (type) {
    var screen = UTF8ToString(type);
    Module['kobalScreens'] = Module['kobalScreens'] || [];
    Module['kobalScreens'].push({ screen: screen, time: performance.now() });
    if (Module['onScreen']) Module['onScreen'](screen);
  },
  kobal_page_open: function () {
    var asked = new URLSearchParams(location.search).get('open');
    if (!asked) return 0;
    var size = lengthBytesUTF8(asked) + 1;
    var ptr = _malloc(size);
    stringToUTF8(asked, ptr, size);
    return ptr;
  },
  kobal_page_later_content_in: function () {
    return Module['kobalLaterContentIn'] ? 1 : 0;
  },
  kobal_page_waiting: function (waiting) {
    Module['kobalWaiting'] = !!waiting;
    if (Module['onWaiting']) Module['onWaiting'](!!waiting);
  },
  kobal_page_event: function (name) {
    var event = UTF8ToString(name);
    if (Module[event]) Module[event]();
  },
});
