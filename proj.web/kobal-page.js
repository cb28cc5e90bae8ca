// The game's page: its own texts in the player's language, the download's progress and its second package,
// the first tap (so the loading music can play), one game per save across the browser's tabs, the page's
// purchase question, the end of the game with "play again", the phone's back gesture, and the service
// worker that keeps the page for offline starts. The game itself is kobal-slots.js (its Module is set up here).
//
// One game per save: the tab that plays holds the Web Lock "kobal-slots-game" for as long as the game runs.
// A tab that finds it held shows the other-tab page and loads nothing; its "play here" asks the playing tab
// (over the BroadcastChannel "kobal-slots") to stop, which saves the record, waits until the save has
// reached IndexedDB, and only then lets the lock go, so the new tab reads the save the old one wrote last.
(function () {
  'use strict';

  var TEXTS = {
    en: {
      loading: 'Loading…',
      loadingPercent: 'Loading… {0} %',
      more: 'Downloading the game…',
      morePercent: 'Downloading the game… {0} %',
      tap: 'Tap to play',
      ended: 'The game has ended.',
      playAgain: 'Play again',
      failed: 'The game could not start in this browser.',
      loadFailed: 'The game could not be loaded. Check the connection and try again.',
      crashed: 'The game stopped on an error.',
      tryAgain: 'Try again',
      otherTab: 'The game is already open in another tab.',
      playHere: 'Play here',
      waiting: 'Waiting for the other tab to save the game…',
      movedAway: 'The game is now open in another tab. Your progress has been saved.',
      buyTitle: 'Buy this offer?',
      buy: 'Buy',
      cancel: 'Cancel',
      turn: 'Turn your phone upright to play.',
    },
    zh: {
      loading: '加载中…',
      loadingPercent: '加载中… {0} %',
      more: '正在下载游戏…',
      morePercent: '正在下载游戏… {0}%',
      tap: '点击开始游戏',
      ended: '游戏已结束。',
      playAgain: '再玩一次',
      failed: '游戏无法在此浏览器中运行。',
      loadFailed: '游戏加载失败，请检查网络后重试。',
      crashed: '游戏因错误而停止。',
      tryAgain: '重试',
      otherTab: '游戏已在另一个标签页中打开。',
      playHere: '在此处玩',
      waiting: '正在等待另一个标签页保存游戏…',
      movedAway: '游戏已在另一个标签页中打开，您的进度已保存。',
      buyTitle: '购买此商品？',
      buy: '购买',
      cancel: '取消',
      turn: '请竖起手机进行游戏。',
    },
  };

  var params = new URLSearchParams(location.search);
  var asked = params.get('lang') || navigator.language || '';
  var lang = /^zh/i.test(asked) ? 'zh' : 'en';
  var texts = TEXTS[lang];
  var say = function (key, arg) { return texts[key].replace('{0}', arg); };
  var muted = params.get('mute') === '1';
  document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';

  var $ = function (id) { return document.getElementById(id); };
  var loading = $('loading');
  var status = $('status');
  var fill = $('fill');
  var tap = $('tap');
  var message = $('message');
  status.textContent = texts.loading;
  $('turn-text').textContent = texts.turn;

  // A page of its own over everything: a text and, when given, one button.
  function show(text, button, onPress) {
    loading.hidden = true;
    tap.hidden = true;
    $('message-text').textContent = text;
    var b = $('message-button');
    b.hidden = !button;
    if (button) {
      b.textContent = button;
      b.onclick = onPress;
    }
    message.hidden = false;
  }
  function reload() { location.reload(); }

  // --- the game's lifetime and the lock ----------------------------------------------------------------
  var LOCK = 'kobal-slots-game';
  var channel = 'BroadcastChannel' in window ? new BroadcastChannel('kobal-slots') : null;
  var releaseLock = null; // set while this tab holds the lock
  var started = false; // kobal-slots.js has been asked for
  var running = false; // the game's frames run
  var stoppedForOtherTab = false;

  // Resolves once every save has reached IndexedDB (at most ten seconds: a browser whose storage hangs
  // must not keep every other tab waiting for ever).
  function saved() {
    return new Promise(function (done) {
      var until = Date.now() + 10000;
      (function look() {
        var idle = !Module.kobalSyncIdle || Module.kobalSyncIdle();
        if (idle || Date.now() > until) done();
        else setTimeout(look, 20);
      })();
    });
  }

  function letGo() {
    if (!releaseLock) return;
    var release = releaseLock;
    releaseLock = null;
    saved().then(release);
  }

  function play() {
    running = false;
    message.hidden = true;
    loading.hidden = false;
    if (started) return;
    started = true;
    var script = document.createElement('script');
    script.src = 'kobal-slots.js';
    script.async = true;
    script.onerror = function () { show(texts.loadFailed, texts.tryAgain, reload); letGo(); };
    document.body.appendChild(script);
  }

  // Runs `then` while this tab holds the lock (the callback keeps it until letGo()).
  function holdLock(options, then) {
    return navigator.locks.request(LOCK, options, function (lock) {
      if (!lock) return false;
      return new Promise(function (release) {
        releaseLock = release;
        then();
      });
    });
  }

  function otherTabPage() {
    show(texts.otherTab, texts.playHere, takeOver);
  }

  // Asked by another tab: the game stops here (saved), or never starts if it has not yet.
  function stopHere() {
    stoppedForOtherTab = true;
    if (Module.calledRun) Module.ccall('kobal_web_stop', 'number', [], []);
    else if (started && Module.addRunDependency) Module.addRunDependency('kobal-moved-away');
    if (!running) {
      show(texts.movedAway, texts.playHere, takeOverOnReload);
      letGo();
    }
  }
  // "Play here" on a page whose game has stopped: a new start of the page, which takes the game over.
  function takeOverOnReload() {
    sessionStorage.setItem('kobal-take-over', '1');
    reload();
  }
  function takeOver() {
    show(texts.waiting);
    if (channel) channel.postMessage({ type: 'take-over' });
    holdLock({}, play);
  }

  if (channel) {
    channel.onmessage = function (event) {
      if (event.data && event.data.type === 'take-over' && releaseLock) stopHere();
    };
  }

  if (navigator.locks && navigator.locks.request) {
    var takingOver = sessionStorage.getItem('kobal-take-over') === '1';
    sessionStorage.removeItem('kobal-take-over');
    // A reload's own earlier page may still be letting the lock go: a held lock is asked again twice
    // before the page says that another tab plays.
    var tries = 0;
    (function ask() {
      holdLock({ ifAvailable: true }, play).then(function (held) {
        if (held !== false) return;
        tries += 1;
        if (tries < 3 && !takingOver) setTimeout(ask, 250 * tries);
        else if (takingOver) takeOver();
        else otherTabPage();
      });
    })();
  } else {
    console.warn('kobal: this browser has no Web Locks; two tabs could both play');
    play();
  }

  // A page that goes away lets the lock go at once (its saves have gone to IndexedDB as they were made);
  // one the browser brings back from its history starts afresh, to ask for the lock again.
  window.addEventListener('pagehide', function () {
    if (releaseLock) {
      var release = releaseLock;
      releaseLock = null;
      release();
    }
  });
  window.addEventListener('pageshow', function (event) {
    if (event.persisted) reload();
  });

  // --- the first tap -------------------------------------------------------------------------------------
  // Browsers keep sound off until the player touches the page: the game starts on that touch, so the
  // loading screen's music is heard. A muted page has nothing to wait for.
  var tapped = muted;
  function onTap() {
    if (tapped) return;
    tapped = true;
    tap.hidden = true;
    if (Module.kobalWaitsForTap) Module.removeRunDependency('kobal-first-tap');
  }
  if (!muted) {
    tap.textContent = texts.tap;
    tap.hidden = false;
    tap.addEventListener('click', onTap);
  }

  // --- the purchase question ---------------------------------------------------------------------------
  function askPurchase(product, offer, answer) {
    var dialog = $('purchase');
    $('purchase-title').textContent = texts.buyTitle;
    $('purchase-offer').textContent = offer || product;
    var buy = $('purchase-buy');
    var cancel = $('purchase-cancel');
    buy.textContent = texts.buy;
    cancel.textContent = texts.cancel;
    var reply = function (yes) {
      buy.onclick = cancel.onclick = null;
      dialog.hidden = true;
      answer(yes);
    };
    buy.onclick = function () { reply(true); };
    cancel.onclick = function () { reply(false); };
    dialog.hidden = false;
  }

  // --- the back gesture ----------------------------------------------------------------------------------
  // Going back from the game would leave it: while it runs, the page keeps an entry of its own on top of
  // its history, and the gesture (or the browser's back button) is the game's back key instead, as the
  // phone's back key is in the app. Once the game has ended, back leaves the page.
  var guarding = false;
  function guardHistory() {
    guarding = true;
    if (!(history.state && history.state.kobal)) history.pushState({ kobal: 1 }, '');
  }
  window.addEventListener('popstate', function () {
    if (!guarding || !running) return;
    Module.ccall('kobal_web_back', null, [], []);
    history.pushState({ kobal: 1 }, '');
  });

  // --- the second package ------------------------------------------------------------------------------
  // The game starts with the loading screen's content (kobal-slots.data); the rest (kobal-slots-more.data)
  // is fetched once that and the game's code are in, while the loading screen runs, so the two downloads
  // do not share the line. Its loader (kobal-slots-more.js) then puts the files in place and the game is
  // told; it leaves the loading screen only once they are there. A download that fails ends the game
  // (saved) with the load-failure page. While a screen waits for it (the game says so), the line over the
  // bottom of the canvas shows how far it has come; on a fast line nothing waits and it never shows.
  var LATER_DATA = 'kobal-slots-more.data';
  var laterAsked = false;
  var loadFailed = false;
  var laterIn = false;
  var waitingForLater = false;
  var laterBytes = 0;
  var laterTotal = 0; // 0: not known
  var more = $('more');
  function showMore() {
    var shown = waitingForLater && !laterIn && !loadFailed;
    if (shown) {
      more.textContent = laterTotal > 0
        ? say('morePercent', Math.min(100, Math.floor(100 * laterBytes / laterTotal)))
        : texts.more;
    }
    more.hidden = !shown;
  }
  function onWaiting(waiting) {
    waitingForLater = waiting;
    showMore();
  }
  // The package's size: the first package says it (the bytes the stream gives are the unpacked ones,
  // whatever the server's compression); else the response's length when it is not compressed.
  function laterSize(response) {
    try {
      var said = Number(new TextDecoder().decode(Module.FS.readFile('/Resources/later-size.txt')));
      if (said > 0) return said;
    } catch (err) { /* an older first package: the response's length */ }
    var encoding = response.headers.get('Content-Encoding');
    var length = Number(response.headers.get('Content-Length'));
    return (!encoding || encoding === 'identity') && length > 0 ? length : 0;
  }
  // The body as it streams in, counting its bytes.
  function readCounting(response) {
    if (!response.body || !response.body.getReader) return response.arrayBuffer();
    laterTotal = laterSize(response);
    var reader = response.body.getReader();
    var parts = [];
    return (function next() {
      return reader.read().then(function (step) {
        if (step.done) {
          var whole = new Uint8Array(laterBytes);
          var at = 0;
          parts.forEach(function (part) { whole.set(part, at); at += part.length; });
          return whole.buffer;
        }
        parts.push(step.value);
        laterBytes += step.value.length;
        showMore();
        return next();
      });
    })();
  }
  function failLoading() {
    if (loadFailed) return;
    loadFailed = true;
    showMore();
    show(texts.loadFailed, texts.tryAgain, reload);
    if (Module.calledRun) Module.ccall('kobal_web_stop', 'number', [], []);
    else Module.addRunDependency('kobal-load-failed');
    if (!running) letGo();
  }
  function laterContentIn() {
    laterIn = true;
    showMore();
    Module.kobalLaterContentIn = true;
    // Before the game's main has run, the loader's files are put in place ahead of it (its preRun).
    if (Module.calledRun) Module.ccall('kobal_web_content_arrived', null, [], []);
  }
  function fetchLater() {
    if (laterAsked) return;
    laterAsked = true;
    fetch(LATER_DATA).then(function (response) {
      if (!response.ok) throw new Error(LATER_DATA + ': HTTP ' + response.status);
      return readCounting(response);
    }).then(function (data) {
      var kept = data;
      Module.getPreloadedPackage = function (name) {
        if (name.slice(-LATER_DATA.length) !== LATER_DATA) return null;
        var give = kept;
        kept = null;
        return give;
      };
      var script = document.createElement('script');
      script.src = 'kobal-slots-more.js';
      script.onload = laterContentIn;
      script.onerror = function () { failLoading(); };
      document.body.appendChild(script);
    }).catch(function (err) {
      console.error('kobal: the rest of the game could not be downloaded: ' + err);
      failLoading();
    });
  }

  // --- the game's module ---------------------------------------------------------------------------------
  function logLine(text) {
    // The engine's log lines read "[tag] level: text"; the browser's console gets them at their level.
    var m = /^\[[^\]]*\] (\w+):/.exec(text);
    var level = m ? m[1] : '';
    if (level === 'error') console.error(text);
    else if (level === 'warning') console.warn(text);
    else console.log(text);
  }
  window.Module = {
    canvas: $('canvas'),
    print: function (text) { console.log(text); },
    printErr: logLine,
    preRun: [function () {
      // The code is in; the second package is asked for once the first has been put in place (its loader's
      // own preRun, which runs before this one, may have done so already).
      if (Module.FS.analyzePath('/Resources/later-content.txt').exists) {
        fetchLater();
      } else {
        var remove = Module.removeRunDependency;
        Module.removeRunDependency = function (id) {
          remove(id);
          if (String(id).indexOf('datafile_') === 0) fetchLater();
        };
      }
      if (stoppedForOtherTab) Module.addRunDependency('kobal-moved-away');
      if (!tapped) {
        Module.kobalWaitsForTap = true;
        Module.addRunDependency('kobal-first-tap');
      }
    }],
    // The data file's download: "Downloading data... (loaded/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) {
        var total = Number(m[2]);
        var part = total > 0 ? Number(m[1]) / total : 0;
        fill.style.width = (100 * part).toFixed(1) + '%';
        status.textContent = say('loadingPercent', Math.floor(100 * part));
        Module.downloadProgress = part;
      }
    },
    onMark: function (name) {
      if (name !== 'kobal-first-frame') return;
      running = true;
      loading.hidden = true;
      guardHistory();
    },
    askPurchase: askPurchase,
    onWaiting: onWaiting, // a screen waits for the second package, or no longer
    onGameEnded: function () {
      running = false;
      $('purchase').hidden = true;
      if (loadFailed) show(texts.loadFailed, texts.tryAgain, reload);
      else if (stoppedForOtherTab) show(texts.movedAway, texts.playHere, takeOverOnReload);
      else show(texts.ended, texts.playAgain, reload);
      letGo();
    },
    onGameFailed: function () { show(texts.failed); letGo(); },
    onAbort: function () { running = false; show(texts.crashed, texts.tryAgain, reload); letGo(); },
  };
  window.addEventListener('error', function (event) {
    if (event.target && event.target.tagName === 'SCRIPT') show(texts.loadFailed, texts.tryAgain, reload);
  }, true);

  // --- offline ---------------------------------------------------------------------------------------------
  // The service worker keeps this version's files. When it finds a newer version while this start is still
  // loading, the page starts again on it; a game already running takes the new version at its next start.
  if ('serviceWorker' in navigator && params.get('sw') !== '0') {
    var hadWorker = !!navigator.serviceWorker.controller;
    navigator.serviceWorker.addEventListener('controllerchange', function () {
      if (hadWorker && !running && !stoppedForOtherTab) {
        hadWorker = false;
        letGo();
        location.reload();
      }
    });
    // Each start asks the server whether the worker, and so the version, has changed (offline it cannot).
    navigator.serviceWorker.register('sw.js').then(function (registration) {
      if (hadWorker && navigator.onLine) return registration.update();
      return null;
    }).catch(function (err) {
      console.warn('kobal: the offline copy of the game was not brought up to date: ' + err);
    });
  }
})();
