// What a visitor sees and touches around the picture, put in front of
// page.js: the control bar (play and pause, the time with the parts of the
// presentation as marks, volume and mute, songs, link, screenshot, keys,
// full screen), the panels over the picture (a start, an end, messages,
// the keys), and the state in words. The bar hides while the picture plays
// and comes back on a move of the pointer, a tap, a key or a pause; in song
// mode it stays.
//
// It only shows and asks: what a control does is page.js's (the handlers).
'use strict';

var sammalkuuControls = (function () {
  const kIdleMs = 2500;
  const el = {};
  let handlers = {};
  let idleTimer = null;
  let keepBar = true;        // paused, ended, song mode, a panel open: the bar stays
  let totalNs = 0;
  let seeking = false;       // the visitor holds the seek bar
  let timeShown = '';
  let onLayout = null;

  function $(id) { return document.getElementById(id); }

  function timeText(ns) {
    const s = Math.max(0, Math.floor(ns / 1e9));
    return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
  }

  function setUp(h) {
    handlers = h;
    for (const id of ['player', 'screen', 'bar', 'seek', 'marks', 'time', 'volume', 'stateText', 'playPause',
                      'mute', 'startPanel', 'startNote', 'progress', 'endPanel', 'endTitle', 'messages', 'message',
                      'detailsBox', 'details', 'help', 'helpButton', 'songFile', 'status', 'playDemo', 'fullscreen',
                      'again', 'fromMoment', 'endPresentation', 'dismiss', 'closeHelp', 'link', 'screenshot',
                      'playSong', 'playDemoSong', 'previousSong', 'nextSong', 'songInfo', 'songButton']) {
      el[id] = $(id);
    }
    const on = function (id, f) { el[id].addEventListener('click', f); };
    on('playDemo', function () { handlers.presentation(); });
    on('again', function () { handlers.again(); });
    on('endPresentation', function () { handlers.presentation(); });
    on('fromMoment', function () {
      hideEnd();
      showBar();
      el.seek.focus();
    });
    for (const button of document.querySelectorAll('.chooseSong')) {
      button.addEventListener('click', function () { el.songFile.click(); });
    }
    el.songFile.addEventListener('change', function () {
      const files = Array.from(el.songFile.files);
      el.songFile.value = '';  // the same file again is a new choice
      if (files.length > 0) handlers.songs(files);
    });
    on('playPause', function () { handlers.playPause(); });
    on('mute', function () { handlers.mute(); });
    el.volume.addEventListener('input', function () { handlers.volume(Number(el.volume.value)); });
    el.seek.addEventListener('input', function () {
      seeking = true;
      showTime(Number(el.seek.value) * 1e9, true);
    });
    el.seek.addEventListener('change', function () {
      seeking = false;
      handlers.seek(Math.round(Number(el.seek.value) * 10) * 1e8);
    });
    on('fullscreen', function () { handlers.fullscreen(); });
    on('screenshot', function () { handlers.screenshot(); });
    on('link', function () { handlers.link(); });
    on('playSong', function () { handlers.playSong(); });
    on('playDemoSong', function () { handlers.presentationWithSong(); });
    on('previousSong', function () { handlers.otherSong(-1); });
    on('nextSong', function () { handlers.otherSong(1); });
    on('songInfo', function () { handlers.songInfo(); });
    on('helpButton', function () { toggleHelp(); });
    on('closeHelp', function () { toggleHelp(false); });
    on('dismiss', function () { hideMessage(); });
    if (!document.fullscreenEnabled) el.fullscreen.hidden = true;

    // Dropped songs.
    el.screen.addEventListener('dragover', function (event) { event.preventDefault(); });
    el.screen.addEventListener('drop', function (event) {
      event.preventDefault();
      const files = Array.from(event.dataTransfer.files);
      if (files.length > 0) handlers.songs(files);
    });
    // The picture itself: a click pauses or plays, as a video's does; a tap
    // shows the bar first (a finger cannot hover). Either is what lets the
    // browser start the sound.
    el.screen.addEventListener('click', function (event) {
      if (event.target !== el.screen && event.target.tagName !== 'CANVAS') return;
      if (handlers.pictureClicked()) return;
      if (lastPointer === 'touch' && el.player.classList.contains('idle')) {
        showBar();
        return;
      }
      if (lastPointer !== 'touch') handlers.playPause(true);
    });
    let lastPointer = 'mouse';
    el.player.addEventListener('pointerdown', function (event) { lastPointer = event.pointerType; });
    el.player.addEventListener('pointermove', function (event) {
      if (event.pointerType === 'mouse') showBar();
    });
    el.player.addEventListener('focusin', showBar);
    new ResizeObserver(function () { if (onLayout) onLayout(); }).observe(el.screen);
  }

  // The bar in sight, and hidden again after a while unless it should stay.
  function showBar() {
    const wasIdle = el.player.classList.contains('idle');
    el.player.classList.remove('idle');
    if (wasIdle && handlers.barShown) handlers.barShown();
    clearTimeout(idleTimer);
    idleTimer = keepBar ? null : setTimeout(hideBar, kIdleMs);
  }

  function hideBar() {
    idleTimer = null;
    // Not while the visitor works in it with the keys.
    if (keepBar || (el.bar.contains(document.activeElement) && document.activeElement.matches(':focus-visible'))) {
      return;
    }
    el.player.classList.add('idle');
  }

  function barShown() { return !el.player.classList.contains('idle'); }

  // state: what the page is doing in words; flags: playing (the picture
  // moves), paused, songMode, hasSong, songList, ready.
  function setState(text, flags) {
    const body = document.body;
    body.classList.toggle('playing', !!flags.playing);
    body.classList.toggle('songMode', !!flags.songMode);
    body.classList.toggle('hasSong', !!flags.hasSong);
    body.classList.toggle('songList', !!flags.songList);
    el.playPause.setAttribute('aria-label', flags.playing ? 'Pause' : 'Play');
    if (el.stateText.textContent !== text) el.stateText.textContent = text;
    if (el.status.textContent !== text) el.status.textContent = text;
    keepBar = !flags.playing || !!flags.songMode || !el.help.hidden || !el.messages.hidden;
    showBar();
  }

  function enable(ready, flags) {
    for (const id of ['playPause', 'mute', 'volume', 'songButton', 'helpButton', 'fullscreen', 'link', 'screenshot',
                      'songInfo']) {
      el[id].disabled = !ready;
    }
    el.seek.disabled = !ready || !(totalNs > 0);
    el.playSong.disabled = !ready || !flags.hasSong;
    el.playDemoSong.disabled = !ready || !flags.hasSong;
    el.previousSong.disabled = !ready || !flags.songList;
    el.nextSong.disabled = !ready || !flags.songList;
  }

  function setLoading(fraction, note) {
    el.progress.hidden = fraction === null;
    if (fraction !== null) el.progress.value = fraction;
    el.startNote.textContent = note;
  }

  function startLabel(text) { el.playDemo.textContent = text; }

  function showStart(shown) { el.startPanel.hidden = !shown; }

  function showEnd(title) {
    el.endTitle.textContent = title;
    el.endPanel.hidden = false;
    el.again.focus({ preventScroll: true, focusVisible: false });
  }

  function hideEnd() { el.endPanel.hidden = true; }

  // The time bar: its length and the parts' marks ({part, timeNs}).
  function setTimeline(lengthNs, marks) {
    totalNs = lengthNs;
    el.seek.max = String(Math.max(0.1, lengthNs / 1e9));
    el.seek.disabled = !(lengthNs > 0);
    el.marks.textContent = '';
    for (const mark of marks || []) {
      if (mark.timeNs <= 0 || mark.timeNs >= lengthNs) continue;
      const tick = document.createElement('span');
      tick.style.left = ((100 * mark.timeNs) / lengthNs).toFixed(2) + '%';
      tick.title = mark.part;
      el.marks.appendChild(tick);
    }
    timeShown = '';
  }

  // Only while the bar is in sight: each change of its text costs the page
  // a layout and a paint.
  function showTime(elapsedNs, dragging) {
    if (!dragging && (seeking || !barShown())) return;
    const text = timeText(elapsedNs) + ' / ' + timeText(totalNs);
    if (text === timeShown) return;
    timeShown = text;
    el.time.textContent = text;
    if (!dragging) el.seek.value = String(Math.min(totalNs, elapsedNs) / 1e9);
    el.seek.setAttribute('aria-valuetext', text);
  }

  function setVolume(db, muted) {
    el.volume.value = String(db);
    el.volume.setAttribute('aria-valuetext', muted ? 'muted' : db + ' dB');
    el.mute.setAttribute('aria-pressed', muted ? 'true' : 'false');
    el.mute.setAttribute('aria-label', muted ? 'Sound on' : 'Mute');
    document.body.classList.toggle('muted', muted);
  }

  // A message over the picture, in sight at once; details (the song's
  // tables) only on request.
  function showMessage(text, details) {
    el.message.textContent = text;
    el.details.textContent = details || '';
    el.detailsBox.hidden = !details;
    el.detailsBox.open = false;
    el.messages.hidden = !text && !details;
    keepBar = keepBar || !el.messages.hidden;
  }

  function hideMessage() {
    el.messages.hidden = true;
    if (handlers.messageClosed) handlers.messageClosed();
  }

  function toggleHelp(shown) {
    el.help.hidden = shown === undefined ? !el.help.hidden : !shown;
    el.helpButton.setAttribute('aria-expanded', el.help.hidden ? 'false' : 'true');
    if (handlers.messageClosed) handlers.messageClosed();
  }

  // The bar's height where it lies over the picture, 0 where it is below.
  function barOverPicture() {
    return getComputedStyle(el.bar).position === 'absolute' ? el.bar.offsetHeight : 0;
  }

  return {
    setUp: setUp, setState: setState, enable: enable, setLoading: setLoading, startLabel: startLabel,
    showStart: showStart, showEnd: showEnd, hideEnd: hideEnd, setTimeline: setTimeline, showTime: showTime,
    setVolume: setVolume, showMessage: showMessage, hideMessage: hideMessage, toggleHelp: toggleHelp,
    showBar: showBar, barShown: barShown, barOverPicture: barOverPicture,
    onLayout: function (f) { onLayout = f; },
    messageText: function () { return el.message.textContent; },
  };
})();
