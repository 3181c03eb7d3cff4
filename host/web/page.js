// The page's side of the browser host, put in front of emscripten's own
// code in sammalkuu.js (after picture.js, feeder.js, sound.js, tracker.js
// and controls.js). It loads the module (with its progress), starts runs
// of the presentation or of chosen songs, from their start or from a
// moment, draws the frames the run hands over, sends the card's samples to
// the sound, keeps the page's clock (which stands still while paused), and
// takes the keys the window takes.
//
// Nothing here fetches anything but sammalkuu.wasm, beside this file.
'use strict';

var Module = {
  noInitialRun: true,
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  onRuntimeInitialized: function () { sammalkuuPage.runtimeReady(); },
  // The module's bytes are fetched here, so that the page can show how far
  // it has come and say so when it fails.
  instantiateWasm: function (imports, receive) {
    sammalkuuPage.loadModule(imports, receive);
    return {};
  },
  onAbort: function (what) { sammalkuuPage.loadFailed(String(what)); },
};

var sammalkuuPage = (function () {
  const kWasmFile = 'sammalkuu.wasm';
  const kVolumeStepDb = 3;
  const kMinVolumeDb = -60;
  const kSeekStepNs = 5e9;
  // How far the run goes ahead of what is heard, besides the output latency
  // (the window's lead: a few frames of sound in the queue).
  const kLeadMs = 60;
  // The most a song may have: the player's memory stream counts in 16 bits.
  const kMaxSongBytes = 65535;
  // How often the song's meters look at the card's voices.
  const kMeterNs = 40e6;
  // How far the run goes ahead of the page beyond its lead (web_host.h's
  // kBurstNs): the end is through after the lead and this.
  const kBurstNs = 112e6;
  // Code page 437, 0x80..0xFF: what the DOS bytes on standard output show.
  const kCodePage437High =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

  const page = {
    state: 'loading',      // loading, ready, running, ended, stopped, failed
    runtime: false,
    loadProblem: '',       // why the module could not be had
    pending: null,         // what a visitor asked for before the module was ready
    pausedAt: null,        // performance.now() when paused, or null
    pausedMs: 0,           // all the time spent paused
    volumeDb: 0,
    muted: false,
    underruns: 0,
    firstFrameMs: null,
    stdoutBytes: [],
    rows: [],              // {timeNs, text}, waiting for their time
    exitCode: null,
    digest: null,
    runPromise: null,
    run: null,             // what runs: {kind, song, clock, words, timeline, fromNs, leadNs}
    songs: [],             // chosen songs that can be played: {name, bytes, view, details}
    songIndex: 0,
    endsAtNs: -1,          // page time at which the end's last frame and sound are through
    nextMeterNs: 0,
    replacing: false,      // a run is stopped to make way for another
    refusedDetails: '',    // the tables of the song refused last
  };

  const el = {};
  let picture = null;        // sammalkuuPicture's: WebGL 2 or a 2D canvas
  let placement = null;      // the canvas's place in the screen box, in device pixels
  // The page wakes only when something is due: a new picture, a row of a
  // song, the time on the bar's next second, the song's meters, the run's
  // turn, the end; one timer for all of them, and nothing at all while
  // paused. Each wake-up costs the browser work, and each animation frame
  // a whole frame of it, even one that changes nothing.
  let timer = null;           // the wake-up on its way
  let timerAtNs = 0;          // the page time it is for
  let waking = false;         // in wake(), which schedules the next when done
  const kLongestSleepMs = 100;  // the run's clock may move meanwhile
  const kTimerSlackNs = 1e6;    // a timer may fire up to a millisecond early
  // The run while it waits for its turn (yieldRun): it goes on once resumed,
  // not before earliestNs; the page wakes for it by latestNs, and sooner
  // when it wakes for a picture after earliestNs.
  let waitingRun = null;      // {earliestNs, latestNs, resume}
  let statusShownNs = -1;     // the virtual time the bar shows
  // No more pictures than a display shows. A 2D canvas is what a machine
  // without a graphics card draws with, where each picture costs the CPU a
  // copy and a scaled composite of the whole stage: there every other of
  // the VGA's 70 retraces at most, which keeps motion even (60 a second
  // would drop every seventh).
  function pictureIntervalNs() { return picture && picture.kind === '2d' ? 2e9 / 70 : 1e9 / 60; }
  let lastPictureNs = -Infinity;  // page time of the last picture drawn

  function clockMs() {
    const now = page.pausedAt !== null ? page.pausedAt : performance.now();
    return now - page.pausedMs;
  }

  // ---- loading ----

  // The module's bytes with their progress, compiled as they come where the
  // browser can, then the module itself; any failure is said on the page.
  async function loadModule(imports, receive) {
    try {
      const response = await fetch(kWasmFile);
      if (!response.ok) throw new Error(kWasmFile + ': ' + response.status + ' ' + response.statusText);
      const total = Number(response.headers.get('Content-Length')) || 0;
      let got = 0;
      const counted = !response.body ? response : new Response(new ReadableStream({
        start: async function (controller) {
          const reader = response.body.getReader();
          for (;;) {
            const part = await reader.read();
            if (part.done) break;
            got += part.value.length;
            // A compressed transfer brings more bytes than it said.
            if (total > 0) showLoading(Math.min(0.99, got / Math.max(total, got + 1)));
            controller.enqueue(part.value);
          }
          controller.close();
        },
      }), { headers: { 'Content-Type': 'application/wasm' } });
      const made = WebAssembly.instantiateStreaming
        ? await WebAssembly.instantiateStreaming(counted, imports)
        : await WebAssembly.instantiate(await counted.arrayBuffer(), imports);
      showLoading(1);
      receive(made.instance, made.module);
    } catch (error) {
      loadFailed(error && error.message ? error.message : String(error));
    }
  }

  function showLoading(fraction) {
    sammalkuuControls.setLoading(fraction, 'Loading the emulated PC… ' + Math.round(100 * fraction) + ' %');
  }

  function loadFailed(reason) {
    if (page.runtime || page.loadProblem) return;
    page.loadProblem = reason;
    page.pending = null;
    setState('failed');
    const text = typeof WebAssembly !== 'object'
      ? 'This browser cannot run WebAssembly, which the emulated PC needs; a current Firefox, Chrome, Edge or ' +
        'Safari can.'
      : 'The emulated PC could not be loaded (' + reason + '). Reload the page to try again.';
    sammalkuuControls.setLoading(null, text);
    sammalkuuControls.showMessage(text);
  }

  // ---- what the C++ side calls (page_bridge.cpp) ----

  function clockNs() { return clockMs() * 1e6; }
  function paused() { return page.pausedAt !== null; }

  // The samples as the card made them, 16-bit and interleaved: one copy
  // out of the run's memory, handed over whole to the feeder, which scales
  // them as it plays.
  function audio(samples, frames, firstFrame, timeNs, rateHz) {
    if (!sammalkuuSound.running()) return;  // silent: the page's clock paces alone
    const block = HEAP16.slice(samples >> 1, (samples >> 1) + 2 * frames);
    sammalkuuSound.send({ type: 'block', samples: block, timeNs: timeNs, rateHz: rateHz }, [block.buffer]);
  }

  function stdout(bytes, count) {
    let text = '';
    for (let i = 0; i < count; ++i) {
      const b = HEAPU8[bytes + i];
      page.stdoutBytes.push(b);
      if (b === 13) continue;
      text += b >= 0x80 ? kCodePage437High[b - 0x80] : String.fromCharCode(b);
    }
    el.stdout.textContent += text;
  }

  function row(text, timeNs) {
    page.rows.push({ timeNs: timeNs, text: text });
    schedule();
  }

  function pictureQueued() { schedule(); }

  function yieldRun(earliestNs, latestNs) {
    return new Promise(function (resolve) {
      waitingRun = { earliestNs: earliestNs, latestNs: latestNs, resume: resolve };
      schedule();
    });
  }

  // The run takes its turn as soon as the code now running is done (the
  // promise's reaction), in the same task: the page's wake-up and the run's
  // turn cost the browser one task.
  function resumeRun() {
    const run = waitingRun;
    waitingRun = null;
    if (run) run.resume();
  }

  // ---- sound ----

  function heard(report) {
    page.underruns = report.underruns;
    const context = sammalkuuSound.context();
    if (paused() || !page.runtime || !context) return;
    const heardNow = report.heardNs + (context.currentTime - report.time) * 1e9 - sammalkuuSound.outputLatencyMs() * 1e6;
    Module._SammalkuuAudioHeard(heardNow, clockNs());
  }

  function applyVolume() {
    sammalkuuSound.setLevel(page.muted ? 0 : Math.pow(10, page.volumeDb / 20));
    sammalkuuControls.setVolume(page.volumeDb, page.muted);
  }

  function changeVolume(stepDb) { setVolume(page.volumeDb + stepDb); }

  function setVolume(db) {
    page.volumeDb = Math.max(kMinVolumeDb, Math.min(0, db));
    page.muted = false;
    applyVolume();
  }

  function toggleMute() {
    page.muted = !page.muted;
    applyVolume();
  }

  // ---- picture ----

  // Placed anew only when the page's layout changed: a style change on
  // every frame would cost a layout each time.
  function place() {
    const box = el.screen.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    placement = pictureRect(Math.round(box.width * ratio), Math.round(box.height * ratio));
    const canvas = picture.canvas;
    canvas.style.left = placement.x / ratio + 'px';
    canvas.style.top = placement.y / ratio + 'px';
    canvas.style.width = placement.width / ratio + 'px';
    canvas.style.height = placement.height / ratio + 'px';
    picture.place(placement);
    if (inSongMode()) sammalkuuTracker.resize(sammalkuuControls.barOverPicture());
  }

  // The largest 4:3 rectangle in a box, centred.
  function pictureRect(cw, ch) {
    let width = cw, height = Math.round((cw * 3) / 4);
    if (height > ch) {
      height = ch;
      width = Math.round((ch * 4) / 3);
    }
    return { x: Math.floor((cw - width) / 2), y: Math.floor((ch - height) / 2), width: width, height: height };
  }

  // The frame on show (SammalkuuFrameOnShow's ShownFrame on wasm32: pixels,
  // colours, width, height, number, time, graphicsMode, two flags, padding,
  // hash), or null.
  function frameOnShow() {
    if (!page.runtime) return null;
    const p = Module._SammalkuuFrameOnShow(clockNs());
    if (!p) return null;
    const u32 = HEAPU32, base = p >> 2;
    const hex = function (lo, hi) {
      return (hi >>> 0).toString(16).padStart(8, '0') + (lo >>> 0).toString(16).padStart(8, '0');
    };
    return {
      width: u32[base + 2],
      height: u32[base + 3],
      number: u32[base + 4] + u32[base + 5] * 4294967296,
      timeNs: u32[base + 6] + u32[base + 7] * 4294967296,
      graphicsMode: HEAPU8[p + 32] !== 0,
      hash: hex(u32[base + 10], u32[base + 11]),
    };
  }

  function showing() { return page.runtime && (page.state === 'running' || page.state === 'ended'); }
  function inSongMode() { return !!page.run && page.run.kind === 'song' && page.state !== 'failed'; }

  // The page time of the next thing due (a new picture, a row of a song,
  // the bar's next second, the meters, the end), or -1 when nothing is
  // waiting.
  function nextWakeNs(now) {
    const shownNs = Module._SammalkuuShownTime(now);
    let at = Module._SammalkuuNextPictureNs();
    // One due sooner than the interval after the last waits a little, and
    // the newest due then is drawn.
    if (at >= 0) at = Math.max(at, lastPictureNs + pictureIntervalNs() - kTimerSlackNs);
    const earliest = function (t) { if (at < 0 || t < at) at = t; };
    if (page.rows.length > 0) earliest(now + page.rows[0].timeNs - shownNs);
    if (page.state === 'running' && (sammalkuuControls.barShown() || inSongMode())) {
      earliest(now + (Math.floor(shownNs / 1e9) + 1) * 1e9 - shownNs);
    }
    if (page.state === 'running' && inSongMode()) earliest(Math.max(now, page.nextMeterNs));
    if (page.endsAtNs >= 0) earliest(page.endsAtNs);
    return at;
  }

  // Wakes the page on a timer for the next thing due, unless a wake-up is on
  // its way for that already. It draws in the timer itself, not in an
  // animation frame: with the desynchronized canvas a picture then costs the
  // page no frame of its own, and the run's clock, not the display's, says
  // when it is due.
  function schedule() {
    if (waking) return;
    const now = clockNs();
    let at = showing() && !paused() ? nextWakeNs(now) : -1;
    if (waitingRun && !paused() && (at < 0 || waitingRun.latestNs < at)) at = waitingRun.latestNs;
    if (at < 0) return;  // a new picture or the run's next wait will say so
    at = Math.min(at, now + kLongestSleepMs * 1e6);
    if (timer !== null) {
      if (timerAtNs <= at) return;
      clearTimeout(timer);
    }
    timerAtNs = at;
    timer = setTimeout(wake, Math.max(0, Math.ceil((at - now) / 1e6)));
  }

  function wake() {
    timer = null;
    waking = true;
    try {
      const now = clockNs();
      if (showing() && !paused()) {
        const at = nextWakeNs(now);
        if (at >= 0 && at <= now + kTimerSlackNs) tick(now);
      }
      if (waitingRun && !paused() && waitingRun.earliestNs <= now + kTimerSlackNs) resumeRun();
    } finally {
      waking = false;
    }
    schedule();
  }

  function tick(now) {
    const p = Module._SammalkuuFrameDue(now);
    if (p && !inSongMode()) {
      if (!placement) place();
      picture.show(p);
      lastPictureNs = now;
      // performance.now() counts from the start of the page's navigation.
      if (page.firstFrameMs === null) {
        page.firstFrameMs = performance.now();
        // A test may ask for the first picture to stand (to compare it).
        if (window.sammalkuuPauseAtFirstPicture) pause();
      }
    }
    const shownNs = Module._SammalkuuShownTime(now);
    let rowText = null;
    while (page.rows.length > 0 && page.rows[0].timeNs <= shownNs) {
      rowText = page.rows.shift().text;
      sammalkuuTracker.setRow(rowText, page.rows.length > 0 && page.rows[0].timeNs <= shownNs);
    }
    if (rowText !== null) el.rows.textContent = rowText;
    if (inSongMode() && now >= page.nextMeterNs - kTimerSlackNs) {
      page.nextMeterNs = now + kMeterNs;
      const levels = HEAPU8.subarray(Module._SammalkuuLevels(now));
      sammalkuuTracker.setLevels(levels.subarray(0, 8));
    }
    if (Math.floor(shownNs / 1e9) !== Math.floor(statusShownNs / 1e9)) showTime(shownNs);
    if (page.endsAtNs >= 0 && now >= page.endsAtNs - kTimerSlackNs) {
      page.endsAtNs = -1;
      endShown();
    }
  }

  // The time on the bar (and on the tracker view), in whole seconds.
  function showTime(shownNs) {
    statusShownNs = shownNs;
    const elapsed = elapsedNs(shownNs);
    sammalkuuControls.showTime(elapsed);
    if (inSongMode()) {
      const total = page.run.timeline.lastFrameNs;
      const text = (s) => Math.floor(s / 60e9) + ':' + String(Math.floor(s / 1e9) % 60).padStart(2, '0');
      sammalkuuTracker.setTime(text(elapsed) + ' / ' + text(total));
    }
  }

  // Of the presentation, its own time; of a song, from its first tick.
  function elapsedNs(shownNs) {
    if (!inSongMode()) return shownNs;
    const start = Module._SammalkuuSongStartNs();
    return start < 0 ? page.run.fromNs : Math.max(0, shownNs - start);
  }

  // ---- runs ----

  // The program's options that the address may carry, as its command line.
  // A value is one word of letters, digits, ':' and '.', so that the address
  // can never add an option of its own; anything else is refused (null).
  // Every value goes to the program, one given twice too, which it refuses
  // as it refuses an option given twice.
  function wordsFromAddress(params) {
    const words = [];
    for (const name of ['clock', 'machine', 'heap-kb', 'gus-port', 'gus-memory-kb', 'linger']) {
      for (const value of params.getAll(name)) {
        if (!/^[0-9A-Za-z:.]+$/.test(value)) return null;
        words.push('--' + name, value);
      }
    }
    return words.join(' ');
  }

  function addressParams() {
    return new URLSearchParams(location.hash.replace(/^#/, ''));
  }

  // A moment in the address (t=SECONDS, up to four decimals) in whole ns;
  // 0 without one, null for one that is no number of seconds.
  function momentFromAddress(params) {
    const t = params.get('t');
    if (t === null) return 0;
    const m = /^(\d{1,6})(?:\.(\d{1,4}))?$/.exec(t);
    if (!m) return null;
    return Number(m[1]) * 1e9 + Number((m[2] || '').padEnd(4, '0')) * 1e5;
  }

  // The program's complaint about the address's words, as a visitor reads
  // it: without the program's name and its --help, options as the
  // address names them.
  function visitorWords(text) {
    const line = text.split('\n').filter(function (l) { return l && !/--help/.test(l); })[0] || text;
    return 'The address is refused: ' + line.replace(/^sammalkuu: /, '').replace(/--([a-z-]+)/g, '$1=');
  }

  function setState(state) {
    page.state = state;
    document.body.dataset.state = state;
    showState();
  }

  // The state in words, on the bar and for screen readers.
  function showState() {
    const s = page.state;
    let text = s === 'loading' ? 'loading' : s === 'ready' ? 'ready' : s === 'failed' ? 'could not start'
             : s === 'ended' ? 'ended' : s === 'stopped' ? 'stopped' : paused() ? 'paused' : 'playing';
    if (s === 'running' && inSongMode() && page.songs.length > 0) {
      text += ': ' + page.songs[page.songIndex].name;
    }
    if (s === 'running' && !sammalkuuSound.running() && !paused()) {
      text += sammalkuuSound.context() ? ' · no sound yet: click or tap the picture' : ' · no sound in this browser';
    } else if (s === 'running' && sammalkuuSound.kind() === 'script') {
      text += ' · sound without a worklet';
    }
    const hasSong = page.songs.length > 0;
    const flags = { playing: s === 'running' && !paused(), songMode: inSongMode(), hasSong: hasSong,
                    songList: page.songs.length > 1 };
    sammalkuuControls.setState(text, flags);
    sammalkuuControls.enable(page.runtime, flags);
  }

  // The song's bytes in the run's memory, or null when the module cannot
  // have that much more. An empty song needs none.
  function songInHeap(bytes) {
    if (bytes.length === 0) return { ptr: 0, bytes: 0 };
    const ptr = Module._malloc(bytes.length);
    if (!ptr) return null;
    HEAPU8.set(bytes, ptr);
    return { ptr: ptr, bytes: bytes.length };
  }

  // Calls fn with the song in the run's memory (ptr 0 and -1 bytes without
  // one), and frees it after; null when there is no memory for it.
  function withSong(song, fn) {
    const held = song ? songInHeap(song.bytes) : { ptr: 0, bytes: -1 };
    if (!held) return null;
    try {
      return fn(held.ptr, held.bytes);
    } finally {
      if (held.ptr) Module._free(held.ptr);
    }
  }

  // Calls an export directly with its string arguments in the run's memory.
  // (ccall would hand back a promise instead of the result while a run waits
  // for its turn.)
  function callWithStrings(fn, args) {
    const held = [];
    const cArgs = args.map(function (a) {
      if (typeof a !== 'string') return a;
      const n = lengthBytesUTF8(a) + 1;
      const p = Module._malloc(n);
      stringToUTF8(a, p, n);
      held.push(p);
      return p;
    });
    try {
      return fn.apply(null, cArgs);
    } finally {
      held.forEach(function (p) { Module._free(p); });
    }
  }

  function fail(text) {
    sammalkuuSound.suspend();
    setState('failed');
    sammalkuuControls.showStart(false);
    sammalkuuControls.showMessage(text);
  }

  // What the visitor asked for before the module was ready is done once it is.
  function whenReady(fn) {
    if (page.loadProblem) return;
    if (page.runtime) {
      fn();
      return;
    }
    page.pending = fn;
    sammalkuuSound.open();  // the click lets the browser start the sound
    sammalkuuControls.startLabel('Starting as soon as it is loaded…');
  }

  // The presentation, with the built-in song or a chosen one (song), from
  // a moment on (fromNs) or from the address's moment. The run before is
  // stopped first: a run keeps its program's state in the module, so no
  // other PC may run (the song's notes, the parts' times) while it waits.
  function startPresentation(song, fromNs) {
    whenReady(async function () {
      await stopRun(true);
      const params = addressParams();
      const words = wordsFromAddress(params);
      if (words === null) return fail('The address is refused: each of its values must be one plain word.');
      const moment = fromNs === undefined ? momentFromAddress(params) : fromNs;
      if (moment === null) return fail('The address is refused: t= wants seconds, such as t=31.3.');
      const now = new Date();
      const clock = [now.getHours(), now.getMinutes(), now.getSeconds(), 0];
      const name = song ? song.name : '';
      const prepared = withSong(song, function (ptr, bytes) {
        return callWithStrings(Module._SammalkuuPreparePresentation, [words].concat(clock, [ptr, bytes, name]));
      });
      if (prepared === null) return fail('There is no memory for the song (' + song.bytes.length + ' bytes).');
      const message = UTF8ToString(Module._SammalkuuMessage());
      if (prepared !== 0) return fail(song && message.indexOf(name + ':') === 0 ? message : visitorWords(message));
      const timeline = JSON.parse(UTF8ToString(Module._SammalkuuTimelineJson()));
      if (moment >= timeline.lastFrameNs) {
        return fail('The address is refused: the presentation is ' + (timeline.lastFrameNs / 1e9).toFixed(1) +
                    ' s long, so it has no moment at t=' + params.get('t') + '.');
      }
      // What to know of the song is in sight before the run begins.
      sammalkuuControls.showMessage(message);
      begin({ kind: 'presentation', song: song, clock: clock, words: words, timeline: timeline, fromNs: moment });
    });
  }

  // The chosen song at index, from song time fromNs on; message: what to
  // keep in sight meanwhile.
  function startSong(index, fromNs, message) {
    whenReady(function () {
      const song = page.songs[index];
      if (!song) return;
      const words = wordsFromAddress(addressParams());
      if (words === null) return fail('The address is refused: each of its values must be one plain word.');
      page.songIndex = index;
      sammalkuuControls.showMessage(message || '');
      sammalkuuTracker.setSong(song.view, page.songs.map(function (s) { return s.name; }), index);
      begin({ kind: 'song', song: song, clock: [12, 0, 0, 0], words: words, fromNs: fromNs || 0,
              timeline: { lastFrameNs: song.view.passNs, marks: [] } });
    });
  }

  // The same run again from another moment: everything but the moment as
  // it was, so that what follows is what the run would have shown.
  function seek(targetNs) {
    const run = page.run;
    if (!run || !page.runtime) return;
    const total = run.timeline.lastFrameNs;
    const target = Math.max(0, Math.min(targetNs, total - 1));
    const again = Object.assign({}, run, { fromNs: target });
    begin(again);
  }

  async function begin(run) {
    await stopRun(true);
    const sound = await sammalkuuSound.open();
    await sammalkuuSound.resume(200);
    if (sound) sammalkuuSound.send({ type: 'flush', startSeconds: (0.75 * kLeadMs) / 1000 + sammalkuuSound.extraLeadMs() / 2000 });
    el.stdout.textContent = '';
    el.rows.textContent = '';
    page.stdoutBytes = [];
    page.rows = [];
    page.digest = null;
    page.exitCode = null;
    page.endsAtNs = -1;
    page.nextMeterNs = 0;
    statusShownNs = -1;
    page.run = run;
    if (page.pausedAt !== null) {
      page.pausedMs += performance.now() - page.pausedAt;
      page.pausedAt = null;
    }
    const songMode = run.kind === 'song';
    el.tracker.hidden = !songMode;
    sammalkuuControls.showStart(false);
    sammalkuuControls.hideEnd();
    sammalkuuControls.setTimeline(run.timeline.lastFrameNs, run.timeline.marks);
    setState('running');
    if (songMode) place();
    // The worklet's queue keeps kLeadMs besides one pull of the browser's
    // output buffer (its base latency), which 'playback' makes larger.
    const leadNs = (kLeadMs + sammalkuuSound.outputLatencyMs() + sammalkuuSound.baseLatencyMs() +
                    sammalkuuSound.extraLeadMs()) * 1e6;
    run.leadNs = leadNs;
    const held = run.song ? songInHeap(run.song.bytes) : { ptr: 0, bytes: -1 };
    if (!held) return fail('There is no memory for the song (' + run.song.bytes.length + ' bytes).');
    const release = function () { if (held.ptr) Module._free(held.ptr); };
    let promise;
    if (songMode) {
      promise = Module.ccall('SammalkuuRunSong', 'number', ['number', 'number', 'string', 'number', 'number'],
                             [held.ptr, held.bytes, run.words, leadNs, run.fromNs], { async: true });
    } else {
      promise = Module.ccall('SammalkuuRunPresentation', 'number',
                             ['string', 'number', 'number', 'number', 'number', 'number', 'number', 'number', 'number'],
                             [run.words, leadNs].concat(run.clock, [held.ptr, held.bytes, run.fromNs]), { async: true });
    }
    // A run that fails on the way (the module out of memory) says so.
    promise = promise.finally(release).catch(function (error) {
      sammalkuuControls.showMessage('The run stopped: ' + (error && error.message ? error.message : String(error)));
      return null;
    });
    page.runPromise = promise.then(function (code) { runEnded(run, code); });
  }

  function runEnded(run, code) {
    page.exitCode = code;
    page.runPromise = null;
    sammalkuuSound.send({ type: 'end' });
    if (code === null || code < 0) {
      if (code !== null) fail(visitorWords(UTF8ToString(Module._SammalkuuMessage())));
      else setState('failed');
      if (!page.replacing) sammalkuuSound.suspend();
      return;
    }
    page.digest = JSON.parse(UTF8ToString(Module._SammalkuuDigestJson()));
    page.digest.stdout = page.stdoutBytes;
    el.digest.textContent = JSON.stringify(page.digest);
    if (page.state === 'stopping') {
      setState('stopped');
      if (!page.replacing) endShown();
      return;
    }
    setState('ended');
    // The last lead's frames and sound are still to come; then the end.
    page.endsAtNs = clockNs() + run.leadNs + kBurstNs;
    schedule();
  }

  // Everything of the run has been shown and heard: the sound sleeps, and
  // the visitor is asked what next (or the next chosen song plays).
  function endShown() {
    page.endsAtNs = -1;
    const run = page.run;
    if (page.state === 'ended' && run && run.kind === 'song' && page.songIndex + 1 < page.songs.length) {
      startSong(page.songIndex + 1, 0);
      return;
    }
    sammalkuuSound.suspend();
    if (page.state === 'ended' || page.state === 'stopped') {
      sammalkuuControls.showEnd(page.state === 'ended' ? (run && run.kind === 'song' ? 'The song has ended' : 'The end')
                                                       : 'Stopped');
    }
    showState();
  }

  // replacing: another run follows at once (no end to show, the sound
  // stays awake).
  async function stopRun(replacing) {
    page.endsAtNs = -1;
    if (!page.runPromise) return;
    page.replacing = !!replacing;
    page.state = 'stopping';
    Module._SammalkuuStop();
    if (page.pausedAt !== null) {
      page.pausedMs += performance.now() - page.pausedAt;
      page.pausedAt = null;
    }
    resumeRun();  // at once: it sees the stop and ends
    await page.runPromise;
    page.replacing = false;
  }

  function stop() {
    if (page.runPromise) stopRun();
  }

  function pause() {
    if (page.pausedAt !== null || page.state !== 'running') return;
    page.pausedAt = performance.now();
    sammalkuuSound.suspend();
    showState();
    showTime(Module._SammalkuuShownTime(clockNs()));
  }

  function resume() {
    if (page.pausedAt === null) return;
    page.pausedMs += performance.now() - page.pausedAt;
    page.pausedAt = null;
    sammalkuuSound.resume().then(showState);
    showState();
    schedule();
  }

  // The play button: pause, play on, or after the end the same again.
  function playPause(fromPicture) {
    if (page.state === 'running') {
      paused() ? resume() : pause();
    } else if (!fromPicture && (page.state === 'ended' || page.state === 'stopped') && page.run) {
      again();
    } else if (!fromPicture && (page.state === 'ready' || page.state === 'loading')) {
      startPresentation(null);
    }
  }

  function again() {
    const run = page.run;
    if (!run) return startPresentation(null);
    if (run.kind === 'song') return startSong(page.songIndex, 0);
    startPresentation(run.song, 0);
  }

  function seekBy(deltaNs) {
    if (page.state !== 'running' || !page.run) return;
    seek(elapsedNs(Module._SammalkuuShownTime(clockNs())) + deltaNs);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (el.player.requestFullscreen) {
      // On a phone, the picture is wider than high: turned where the browser allows.
      el.player.requestFullscreen({ navigationUI: 'hide' }).then(function () {
        if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(function () {});
      }).catch(function () {});
    }
  }

  // The frame at its own size, as the program's --screenshot writes it.
  function screenshot() {
    const p = page.runtime ? Module._SammalkuuFrameOnCanvas() : 0;
    if (!p) return;
    const image = sammalkuuPicture.frameImage(p);
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    canvas.getContext('2d').putImageData(image, 0, 0);
    canvas.toBlob(function (blob) {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      const shown = frameOnShow();
      const t = shown ? (shown.timeNs / 1e9).toFixed(1) : '0';
      link.download = 'sammalkuu-' + t + 's.png';
      link.click();
      setTimeout(function () { URL.revokeObjectURL(link.href); }, 1000);
    });
  }

  // The address of this moment of this run: its clock too, so that the
  // link shows the same pictures.
  function momentLink() {
    const run = page.run;
    const params = addressParams();
    params.delete('t');
    params.delete('autostart');
    if (run && !params.has('clock')) {
      params.set('clock', run.clock.slice(0, 3).map(function (n) { return String(n).padStart(2, '0'); }).join(':'));
    }
    const shownNs = page.runtime ? Module._SammalkuuShownTime(clockNs()) : 0;
    const t = (Math.floor(shownNs / 1e8) / 10).toFixed(1);
    const hash = 't=' + t + (params.toString() ? '&' + params.toString() : '');
    return location.href.replace(/#.*$/, '') + '#' + hash;
  }

  function copyLink() {
    const link = momentLink();
    const say = function (copied) {
      sammalkuuControls.showMessage((copied ? 'Link copied: ' : 'The link to this moment: ') + link);
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(function () { say(true); }, function () { say(false); });
    } else {
      say(false);
    }
  }

  // The window's keys; any other key reaches the PC as a keyboard interrupt.
  // On a control, Space and Enter are the control's own (a button presses).
  function onKey(event) {
    const target = event.target;
    const key = event.key;
    if (target && target.closest && target.closest('input, textarea, select')) {
      if (target.type !== 'range' || !(key === ' ' || /^[pPmMqQ+=-]$/.test(key) || key === 'Escape')) return;
    }
    if (target && target.closest && target.closest('button, summary, a') && (key === ' ' || key === 'Enter')) return;
    const down = event.type === 'keydown';
    let handled = true;
    if (key === 'F11' || (key === 'Enter' && event.altKey)) {
      if (down) toggleFullscreen();
    } else if (key === ' ' || key === 'p' || key === 'P') {
      if (down && !event.repeat) playPause(true);
    } else if (key === 'F12') {
      if (down) screenshot();
    } else if (key === '+' || key === '=') {
      if (down) changeVolume(kVolumeStepDb);
    } else if (key === '-') {
      if (down) changeVolume(-kVolumeStepDb);
    } else if (key === 'm' || key === 'M') {
      if (down && !event.repeat) toggleMute();
    } else if (key === 'ArrowLeft' || key === 'ArrowRight') {
      if (down && (!target || target.type !== 'range')) seekBy(key === 'ArrowLeft' ? -kSeekStepNs : kSeekStepNs);
      else handled = false;
    } else if (key === 'Home') {
      if (down) seekBy(-Infinity);
    } else if ((key === 'n' || key === 'N' || key === 'b' || key === 'B') && page.songs.length > 1) {
      if (down && !event.repeat) otherSong(key === 'n' || key === 'N' ? 1 : -1);
    } else if (key === 'Escape' || key === 'q' || key === 'Q') {
      if (down && !document.fullscreenElement) stop();
      handled = key !== 'Escape';
    } else {
      handled = false;
      if (page.state === 'running' && page.runtime) Module._SammalkuuKey();
    }
    if (handled) {
      event.preventDefault();
      if (down) sammalkuuControls.showBar();
    }
  }

  function otherSong(step) {
    if (page.songs.length === 0) return;
    const n = page.songs.length;
    startSong((page.songIndex + step + n) % n, 0);
  }

  // What the programs say of a file that is no song they can play, or ''.
  // head: its first bytes (at most those the player takes); size: its own.
  function songFileProblem(name, head, size) {
    const ptr = Module._malloc(Math.max(head.length, 1));
    if (!ptr) return 'no memory to look at ' + name;
    HEAPU8.set(head, ptr);
    const problem = callWithStrings(Module._SammalkuuSongFileProblem, [name, ptr, head.length, size]);
    const text = UTF8ToString(problem);
    Module._free(ptr);
    return text;
  }

  // A file read no further than the player takes (a file of gigabytes is
  // never copied), so that a file that grew since is refused too:
  // {name, bytes, size}.
  async function readHead(file) {
    const read = new Uint8Array(await file.slice(0, kMaxSongBytes + 1).arrayBuffer());
    const bytes = read.subarray(0, Math.min(read.length, kMaxSongBytes));
    const size = read.length > kMaxSongBytes ? Math.max(file.size, read.length) : read.length;
    return { name: file.name, bytes: bytes, size: size };
  }

  // What the song is, as the programs say it; the song ready to play, or
  // null with the reason in words. The run before is stopped first, as for
  // the presentation, unless the file is no song at all.
  async function prepareSong(file, refusals) {
    const problem = songFileProblem(file.name, file.bytes, file.size);
    if (problem) {
      refusals.push(problem);
      return null;
    }
    await stopRun(true);
    const result = withSong({ bytes: file.bytes }, function (ptr, bytes) {
      return callWithStrings(Module._SammalkuuPrepareSong, [ptr, bytes, wordsFromAddress(addressParams()) || '', file.name]);
    });
    const details = UTF8ToString(Module._SammalkuuDetails());
    if (result !== 0) {
      refusals.push(result === null ? 'There is no memory for ' + file.name + '.'
                                    : result < 0 ? visitorWords(UTF8ToString(Module._SammalkuuMessage()))
                                                 : UTF8ToString(Module._SammalkuuMessage()));
      page.refusedDetails = details;
      return null;
    }
    return { name: file.name, bytes: file.bytes, view: JSON.parse(UTF8ToString(Module._SammalkuuSongJson())),
             details: details };
  }

  // Chosen or dropped songs: those the player can play become the list and
  // the first plays; each of the others is refused in words, at once.
  function chooseSongs(files) {
    whenReady(async function () {
      const refusals = [];
      const chosen = [];
      page.refusedDetails = '';
      for (const file of files) {
        let head;
        try {
          head = await readHead(file);
        } catch (error) {
          refusals.push("Cannot read '" + file.name + "': " + (error && error.message ? error.message : String(error)));
          continue;
        }
        const song = await prepareSong(head, refusals);
        if (song) chosen.push(song);
      }
      // A new choice takes the place of the last; the refusals are in sight
      // at once, and stay while a song of the choice plays.
      page.songs = chosen;
      if (chosen.length === 0) {
        // The player loaded it and cannot play it.
        if (files.length === 1 && page.refusedDetails) setState('failed');
        else if (page.state === 'stopped') endShown();
        sammalkuuControls.showMessage(refusals.join('\n'), page.refusedDetails);
        showState();
        return;
      }
      startSong(0, 0, refusals.join('\n'));
    });
  }

  function setUp() {
    for (const id of ['player', 'screen', 'canvas', 'tracker', 'stdout', 'rows', 'digest']) {
      el[id] = document.getElementById(id);
    }
    picture = sammalkuuPicture.open(el.canvas, addressParams().get('picture'));
    sammalkuuTracker.open(el.tracker);
    sammalkuuSound.onReport(heard);
    sammalkuuControls.setUp({
      presentation: function () { startPresentation(null); },
      again: again,
      songs: chooseSongs,
      playPause: playPause,
      mute: toggleMute,
      volume: setVolume,
      seek: function (ns) { if (page.run && page.state !== 'failed') seek(ns); else startPresentation(null, ns); },
      fullscreen: toggleFullscreen,
      screenshot: screenshot,
      link: copyLink,
      playSong: function () { if (page.songs.length > 0) startSong(page.songIndex, 0); },
      presentationWithSong: function () {
        if (page.songs.length > 0) startPresentation(page.songs[page.songIndex], 0);
      },
      otherSong: otherSong,
      songInfo: function () {
        const song = page.songs[page.songIndex];
        if (song) sammalkuuControls.showMessage(song.name, song.details);
      },
      // A click is what lets the browser start the sound: true when it did.
      pictureClicked: function () {
        if (sammalkuuSound.running() || paused() || page.state !== 'running' || !sammalkuuSound.context()) return false;
        sammalkuuSound.resume().then(showState);
        return true;
      },
      barShown: function () {
        if (page.runtime && page.state === 'running') showTime(Module._SammalkuuShownTime(clockNs()));
      },
      messageClosed: showState,
    });
    sammalkuuControls.onLayout(function () { if (placement || inSongMode()) place(); });
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    applyVolume();
    showState();
    if (typeof WebAssembly !== 'object') loadFailed('no WebAssembly');
    else showLoading(0);
    // Offline after one visit, where the origin may have a service worker.
    if ('serviceWorker' in navigator && window.isSecureContext) {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.warn('sammalkuu: no offline copy: ' + (error && error.message));
      });
    }
  }

  function runtimeReady() {
    page.runtime = true;
    setState('ready');
    const moment = momentFromAddress(addressParams());
    const from = moment > 0 ? ' from ' + Math.floor(moment / 60e9) + ':' +
                              String(Math.floor(moment / 1e9) % 60).padStart(2, '0') : '';
    sammalkuuControls.setLoading(null, 'Sound starts with a click: browsers allow it only then.');
    sammalkuuControls.startLabel('Presentation' + from);
    const pending = page.pending;
    page.pending = null;
    if (pending) pending();
    else if (addressParams().has('autostart')) startPresentation(null);
  }

  // For tests: how many VGA pixels the canvas shows in the frame's own
  // colour, sampled at each pixel's centre (within a tolerance for the
  // smoothing at edges), out of all.
  function canvasMatchesFrame(tolerance) {
    const p = page.runtime ? Module._SammalkuuFrameOnCanvas() : 0;
    if (!p) return 0;
    const frame = sammalkuuPicture.frameImage(p);
    const w = frame.width, h = frame.height;
    const want = frame.data;
    const got = picture.read();
    let good = 0;
    for (let y = 0; y < h; ++y) {
      const cy = Math.floor(((y + 0.5) * got.height) / h);
      for (let x = 0; x < w; ++x) {
        const cx = Math.floor(((x + 0.5) * got.width) / w);
        const g = 4 * (cy * got.width + cx), e = 4 * (y * w + x);
        if (Math.abs(got.data[g] - want[e]) <= tolerance && Math.abs(got.data[g + 1] - want[e + 1]) <= tolerance &&
            Math.abs(got.data[g + 2] - want[e + 2]) <= tolerance) {
          ++good;
        }
      }
    }
    return good / (w * h);
  }

  // For tests: how many distinct colours the picture on the canvas has.
  function canvasColours() {
    const data = picture.read().data;
    const seen = new Set();
    for (let i = 0; i < data.length; i += 16) seen.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
    return seen.size;
  }

  // For tests: the picture on the canvas at the frame's own size, R, G, B
  // of each pixel.
  function frameRgb() {
    const p = page.runtime ? Module._SammalkuuFrameOnCanvas() : 0;
    if (!p) return null;
    const image = sammalkuuPicture.frameImage(p);
    const rgb = [];
    for (let i = 0; i < image.data.length; i += 4) rgb.push(image.data[i], image.data[i + 1], image.data[i + 2]);
    return { width: image.width, height: image.height, rgb: rgb };
  }

  window.sammalkuuTest = {
    state: function () { return page.state; },
    paused: paused,
    shown: frameOnShow,
    shownSeconds: function () { return page.runtime ? Module._SammalkuuShownTime(clockNs()) / 1e9 : -1; },
    digest: function () { return page.digest; },
    underruns: function () { return page.underruns; },
    audioRunning: function () { return sammalkuuSound.running(); },
    audioKind: function () { return sammalkuuSound.kind(); },
    audioRate: function () { const c = sammalkuuSound.context(); return c ? c.sampleRate : 0; },
    audioLatency: function () { const c = sammalkuuSound.context(); return c ? [c.baseLatency, c.outputLatency] : null; },
    firstFrameMs: function () { return page.firstFrameMs; },
    pictureKind: function () { return picture.kind; },
    canvasMatchesFrame: canvasMatchesFrame,
    canvasColours: canvasColours,
    frameRgb: frameRgb,
    trackerRows: function () { return sammalkuuTracker.rowLog(); },
    trackerView: function () { return sammalkuuTracker.visibleRows(); },
    trackerLevels: function () { return sammalkuuTracker.levels(); },
    timeline: function () { return page.run ? page.run.timeline : null; },
    stdoutText: function () { return el.stdout.textContent; },
    messageText: function () { return sammalkuuControls.messageText(); },
    momentLink: momentLink,
    heapBytes: function () { return page.runtime ? HEAPU8.length : 0; },
  };

  // The script stands at the end of the page, so the page is there, and the
  // loading (which the module's code starts next) can show its progress.
  if (document.getElementById('screen')) {
    setUp();
  } else {
    document.addEventListener('DOMContentLoaded', setUp);
  }

  return { clockNs: clockNs, paused: paused, audio: audio, stdout: stdout, row: row, pictureQueued: pictureQueued,
           yieldRun: yieldRun, runtimeReady: runtimeReady, loadModule: loadModule, loadFailed: loadFailed };
})();
