// The page's side of the browser host, put in front of emscripten's own
// code in sammalkuu.js. It draws the frames the run hands over, plays the
// card's samples through an AudioWorklet, keeps the page's clock (which
// stands still while paused), and takes the keys the window takes.
//
// Nothing here fetches anything but sammalkuu.wasm, beside this file; the
// worklet's code travels as a blob made from the function below.
'use strict';

var Module = {
  noInitialRun: true,
  print: function (text) { console.log(text); },
  printErr: function (text) { console.error(text); },
  onRuntimeInitialized: function () { sammalkuuPage.runtimeReady(); },
};

// The sound card's samples as they arrive, played at the context's rate:
// unchanged when that is the card's own, otherwise resampled by linear
// interpolation between neighbouring samples. It says which virtual time it
// is playing, and counts the render quanta it had to fill with silence
// while a run was going (underruns).
function SammalkuuFeeder() {
  // Each report wakes the page; the page's clock is steady enough that it
  // need follow the speakers only a few times a second (4096 samples are
  // 93 ms at 44100 Hz), whatever the size of the browser's render quantum.
  const kReportFrames = 4096;

  class Feeder extends AudioWorkletProcessor {
    constructor() {
      super();
      this.blocks = [];     // {samples (16-bit, left and right in turn), timeNs, rateHz}
      this.position = 0;    // in the first block, in its own samples
      this.playing = false; // a run is feeding us
      this.started = false; // the first sample has been played
      this.underruns = 0;
      this.sinceReport = 0;  // samples played since the last report
      this.heardNs = -1;
      // Sound starts once this much is queued (most of the run's lead), so
      // that it never waits for the run to catch up with it.
      this.startSeconds = 0.04;
      this.port.onmessage = (event) => {
        const m = event.data;
        if (m.type === 'block') {
          this.blocks.push(m);
          this.playing = true;
        } else if (m.type === 'end') {
          this.playing = false;
        } else if (m.type === 'flush') {
          this.startSeconds = m.startSeconds;
          this.blocks = [];
          this.position = 0;
          this.playing = false;
          this.started = false;
        }
      };
    }

    process(inputs, outputs) {
      const left = outputs[0][0];
      const right = outputs[0][1] || outputs[0][0];
      if (!this.started) {
        let queued = 0;
        for (const b of this.blocks) queued += b.samples.length / 2 / b.rateHz;
        if (queued < this.startSeconds) return true;
      }
      const starting = !this.started;
      const n = left.length;
      const kScale = 1 / 32768;
      let i = 0;
      while (i < n) {
        while (this.blocks.length > 0 && this.position >= this.blocks[0].samples.length / 2) {
          this.position -= this.blocks[0].samples.length / 2;
          this.blocks.shift();
        }
        if (this.blocks.length === 0) break;
        const b = this.blocks[0];
        const s = b.samples, length = s.length / 2;
        const step = b.rateHz / sampleRate;
        let position = this.position;
        if (step === 1 && position === Math.floor(position)) {
          // The card's own rate: the samples as they are, a run at a time.
          const count = Math.min(n - i, length - position);
          for (let j = 0; j < count; ++j) {
            left[i + j] = s[2 * (position + j)] * kScale;
            right[i + j] = s[2 * (position + j) + 1] * kScale;
          }
          i += count;
          position += count;
          this.heardNs = b.timeNs + ((position - 1) * 1e9) / b.rateHz;
        } else {
          // Between two samples, the line between them; the last sample of
          // a block leads to the first of the next, once that has come.
          const next = this.blocks[1];
          for (; i < n && position < length; ++i, position += step) {
            const k = Math.floor(position);
            const frac = position - k;
            let l = s[2 * k];
            let r = s[2 * k + 1];
            if (frac > 0 && k + 1 < length) {
              l += (s[2 * k + 2] - l) * frac;
              r += (s[2 * k + 3] - r) * frac;
            } else if (frac > 0 && next) {
              l += (next.samples[0] - l) * frac;
              r += (next.samples[1] - r) * frac;
            }
            left[i] = l * kScale;
            right[i] = r * kScale;
            this.heardNs = b.timeNs + (position * 1e9) / b.rateHz;
          }
        }
        this.position = position;
        this.started = true;
      }
      const starved = i < n;
      if (starved) {
        left.fill(0, i);
        right.fill(0, i);
      }
      if (starved && this.started && this.playing) ++this.underruns;
      // The first report as soon as sound starts: the run follows it at once.
      this.sinceReport += n;
      if ((this.sinceReport >= kReportFrames || (starting && this.started)) && this.heardNs >= 0) {
        this.sinceReport = 0;
        this.port.postMessage({ heardNs: this.heardNs, time: currentTime, underruns: this.underruns });
      }
      return true;
    }
  }
  registerProcessor('sammalkuu-feeder', Feeder);
}

var sammalkuuPage = (function () {
  const kVolumeStepDb = 3;
  const kMinVolumeDb = -60;
  // How far the run goes ahead of what is heard, besides the output latency
  // (the window's lead: a few frames of sound in the queue).
  const kLeadMs = 60;
  // The most a song may have: the player's memory stream counts in 16 bits.
  const kMaxSongBytes = 65535;
  // Code page 437, 0x80..0xFF: what the DOS bytes on standard output show.
  const kCodePage437High =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

  const page = {
    state: 'loading',      // loading, ready, running, ended, stopped, failed
    runtime: false,
    pausedAt: null,        // performance.now() when paused, or null
    pausedMs: 0,           // all the time spent paused
    volumeDb: 0,
    muted: false,
    audio: null,           // {context, node, gain}
    underruns: 0,
    firstFrameMs: null,
    stdoutBytes: [],
    rows: [],              // {timeNs, text}, waiting for their time
    exitCode: null,
    digest: null,
    runPromise: null,
  };

  const el = {};
  let picture = null;        // sammalkuuPicture's: WebGL 2 or a 2D canvas
  let placement = null;      // the canvas's place in the screen box, in device pixels
  // The page wakes only when something is due: a new picture, a row of a
  // song, the status line's next second, the run's turn; one timer for all
  // of them, and nothing at all while paused. Each wake-up costs the browser
  // work, and each animation frame a whole frame of it, even one that
  // changes nothing.
  let timer = null;           // the wake-up on its way
  let timerAtNs = 0;          // the page time it is for
  let waking = false;         // in wake(), which schedules the next when done
  const kLongestSleepMs = 100;  // the run's clock may move meanwhile
  const kTimerSlackNs = 1e6;    // a timer may fire up to a millisecond early
  // The run while it waits for its turn (yieldRun): it goes on once resumed,
  // not before earliestNs; the page wakes for it by latestNs, and sooner
  // when it wakes for a picture after earliestNs.
  let waitingRun = null;      // {earliestNs, latestNs, resume}
  let statusShownNs = -1;     // the virtual time the status line shows

  function $(id) { return document.getElementById(id); }

  function clockMs() {
    const now = page.pausedAt !== null ? page.pausedAt : performance.now();
    return now - page.pausedMs;
  }

  // ---- what the C++ side calls (page_bridge.cpp) ----

  function clockNs() { return clockMs() * 1e6; }
  function paused() { return page.pausedAt !== null; }

  // The samples as the card made them, 16-bit and interleaved: one copy
  // out of the run's memory, handed over whole to the feeder, which scales
  // them as it plays.
  function audio(samples, frames, firstFrame, timeNs, rateHz) {
    const a = page.audio;
    if (!a || a.context.state !== 'running') return;  // silent: the page's clock paces alone
    const block = HEAP16.slice(samples >> 1, (samples >> 1) + 2 * frames);
    a.node.port.postMessage({ type: 'block', samples: block, timeNs: timeNs, rateHz: rateHz }, [block.buffer]);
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

  async function openAudio() {
    if (page.audio) return page.audio;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || !window.AudioWorkletNode) return null;
    // The device's own rate: the feeder resamples when it is not the card's.
    // Sound in larger batches: 'playback' lets the browser fill a longer
    // output buffer, so its audio threads wake less often. The run's lead
    // grows by the longer latency, which the page reads from the context.
    const context = new Context({ latencyHint: 'playback' });
    const source = '(' + SammalkuuFeeder.toString() + ')();';
    const url = URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
    await context.audioWorklet.addModule(url);
    URL.revokeObjectURL(url);
    const node = new AudioWorkletNode(context, 'sammalkuu-feeder', { outputChannelCount: [2] });
    const gain = context.createGain();
    node.connect(gain).connect(context.destination);
    node.port.onmessage = function (event) {
      page.underruns = event.data.underruns;
      if (paused() || !page.runtime) return;
      const heardNow = event.data.heardNs + (context.currentTime - event.data.time) * 1e9 - outputLatencyMs() * 1e6;
      Module._SammalkuuAudioHeard(heardNow, clockNs());
    };
    page.audio = { context: context, node: node, gain: gain };
    applyVolume();
    return page.audio;
  }

  // How long a sample takes from the worklet to the speakers.
  function outputLatencyMs() {
    if (!page.audio) return 0;
    const c = page.audio.context;
    return 1000 * ((c.baseLatency || 0) + (c.outputLatency || 0));
  }

  function baseLatencyMs() { return page.audio ? 1000 * (page.audio.context.baseLatency || 0) : 0; }

  function applyVolume() {
    if (!page.audio) return;
    const level = page.muted ? 0 : Math.pow(10, page.volumeDb / 20);
    page.audio.gain.gain.value = level;
    showStatus();
  }

  function changeVolume(stepDb) {
    page.volumeDb = Math.max(kMinVolumeDb, Math.min(0, page.volumeDb + stepDb));
    page.muted = false;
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

  // The page time of the next thing due (a new picture, a row of a song, the
  // status line's next second), or -1 when nothing is waiting.
  function nextWakeNs(now) {
    const shownNs = Module._SammalkuuShownTime(now);
    let at = Module._SammalkuuNextPictureNs();
    const earliest = function (t) { if (at < 0 || t < at) at = t; };
    if (page.rows.length > 0) earliest(now + page.rows[0].timeNs - shownNs);
    if (page.state === 'running') earliest(now + (Math.floor(shownNs / 1e9) + 1) * 1e9 - shownNs);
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
    if (p) {
      if (!placement) place();
      picture.show(p);
      // performance.now() counts from the start of the page's navigation.
      if (page.firstFrameMs === null) page.firstFrameMs = performance.now();
    }
    const shownNs = Module._SammalkuuShownTime(now);
    while (page.rows.length > 0 && page.rows[0].timeNs <= shownNs) {
      el.rows.textContent = page.rows.shift().text;
    }
    if (Math.floor(shownNs / 1e9) !== Math.floor(statusShownNs / 1e9)) showStatus(shownNs);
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

  // A run that cannot start, or a song that cannot be taken, in words.
  function refuse(text) {
    el.message.textContent = text;
  }

  // The song's bytes in the run's memory, or null (and the reason shown)
  // when the module cannot have that much more. An empty song needs none.
  function songInHeap(song) {
    if (song.length === 0) return { ptr: 0, bytes: 0 };
    const ptr = Module._malloc(song.length);
    if (!ptr) {
      refuse('no memory for the song (' + song.length + ' bytes)');
      return null;
    }
    HEAPU8.set(song, ptr);
    return { ptr: ptr, bytes: song.length };
  }

  function addressParams() {
    return new URLSearchParams(location.hash.replace(/^#/, ''));
  }

  async function startRun(kind, song) {
    await stopRun();
    const a = await openAudio().catch(function () { return null; });
    if (a && a.context.state !== 'running') {
      await Promise.race([a.context.resume(), new Promise(function (r) { setTimeout(r, 200); })]);
    }
    if (a) a.node.port.postMessage({ type: 'flush', startSeconds: (0.75 * kLeadMs) / 1000 });
    el.stdout.textContent = '';
    el.rows.textContent = '';
    el.message.textContent = '';
    page.stdoutBytes = [];
    page.rows = [];
    page.digest = null;
    page.exitCode = null;
    statusShownNs = -1;
    resume();
    page.state = 'running';
    document.body.dataset.state = page.state;
    el.start.hidden = true;
    const fail = function (text) {
      page.state = 'failed';
      document.body.dataset.state = page.state;
      refuse(text);
    };
    const words = wordsFromAddress(addressParams());
    if (words === null) {
      fail('the address has an option value that is not one plain word');
      return;
    }
    // The song's bytes in the run's memory, for as long as it runs.
    const held = song ? songInHeap(song) : { ptr: 0, bytes: -1 };
    if (!held) {
      fail(el.message.textContent);
      return;
    }
    const release = function () { if (held.ptr) Module._free(held.ptr); };
    // The worklet's queue keeps kLeadMs besides one pull of the browser's
    // output buffer (its base latency), which 'playback' makes larger.
    const leadNs = (kLeadMs + outputLatencyMs() + baseLatencyMs()) * 1e6;
    let promise;
    if (kind === 'song') {
      promise = Module.ccall('SammalkuuRunSong', 'number', ['number', 'number', 'string', 'number'],
                             [held.ptr, held.bytes, words, leadNs], { async: true }).finally(release);
    } else {
      // The presentation, with the built-in song (-1 bytes) or with the
      // chosen one, an empty one too.
      const now = new Date();
      promise = Module.ccall('SammalkuuRunPresentation', 'number',
                             ['string', 'number', 'number', 'number', 'number', 'number', 'number', 'number'],
                             [words, leadNs, now.getHours(), now.getMinutes(), now.getSeconds(),
                              Math.floor(now.getMilliseconds() / 10), held.ptr, held.bytes],
                             { async: true }).finally(release);
    }
    // A run that fails on the way (the module out of memory) says so.
    promise = promise.catch(function (error) {
      refuse('the run stopped: ' + (error && error.message ? error.message : String(error)));
      return null;
    });
    page.runPromise = promise.then(function (code) {
      page.exitCode = code;
      const message = code === null ? '' : UTF8ToString(Module._SammalkuuMessage());
      if (message) el.message.textContent = message;
      if (code === null || code < 0 || (kind === 'song' && code !== 0)) {
        page.state = 'failed';
      } else {
        page.digest = JSON.parse(UTF8ToString(Module._SammalkuuDigestJson()));
        page.digest.stdout = page.stdoutBytes;
        el.digest.textContent = JSON.stringify(page.digest);
        page.state = page.state === 'stopping' ? 'stopped' : 'ended';
      }
      if (page.audio) page.audio.node.port.postMessage({ type: 'end' });
      // The picture stays as the run left it (the credits' screen); the bar's
      // buttons start another run.
      document.body.dataset.state = page.state;
      page.runPromise = null;
      showStatus();
      schedule();
    });
  }

  async function stopRun() {
    if (!page.runPromise) return;
    page.state = 'stopping';
    Module._SammalkuuStop();
    resume();
    resumeRun();  // at once: it sees the stop and ends
    await page.runPromise;
  }

  function pause() {
    if (page.pausedAt !== null || page.state !== 'running') return;
    page.pausedAt = performance.now();
    if (page.audio) page.audio.context.suspend();
    showStatus();
  }

  function resume() {
    if (page.pausedAt === null) return;
    page.pausedMs += performance.now() - page.pausedAt;
    page.pausedAt = null;
    if (page.audio) page.audio.context.resume();
    showStatus();
    schedule();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (el.screen.requestFullscreen) {
      el.screen.requestFullscreen();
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

  // Whole seconds only: each change of the text costs the page a frame.
  // Without a time, the one shown last.
  function showStatus(shownNs) {
    if (shownNs !== undefined) statusShownNs = shownNs;
    const parts = [];
    if (page.state === 'running' && statusShownNs >= 0) parts.push(Math.floor(statusShownNs / 1e9) + ' s');
    if (paused()) parts.push('paused');
    if (!page.audio || page.audio.context.state !== 'running') {
      if (page.state === 'running') parts.push('no sound (click the picture)');
    } else {
      parts.push(page.muted ? 'muted' : 'volume ' + page.volumeDb + ' dB');
    }
    const text = parts.join(' · ');
    // Each change of the text costs the page a layout and a paint.
    if (el.status.textContent !== text) el.status.textContent = text;
  }

  // The window's keys; any other key reaches the PC as a keyboard interrupt.
  function onKey(event) {
    if (event.target && event.target.tagName === 'INPUT') return;
    const down = event.type === 'keydown';
    let handled = true;
    const key = event.key;
    if (key === 'F11' || (key === 'Enter' && event.altKey)) {
      if (down) toggleFullscreen();
    } else if (key === ' ' || key === 'p' || key === 'P') {
      if (down && !event.repeat) paused() ? resume() : pause();
    } else if (key === 'F12') {
      if (down) screenshot();
    } else if (key === '+' || key === '=') {
      if (down) changeVolume(kVolumeStepDb);
    } else if (key === '-') {
      if (down) changeVolume(-kVolumeStepDb);
    } else if (key === 'm' || key === 'M') {
      if (down && !event.repeat) { page.muted = !page.muted; applyVolume(); }
    } else if (key === 'Escape' || key === 'q' || key === 'Q') {
      if (down && !document.fullscreenElement) stopRun();
      handled = key !== 'Escape';
    } else {
      handled = false;
      if (page.state === 'running' && page.runtime) Module._SammalkuuKey();
    }
    if (handled) event.preventDefault();
  }

  // What the programs say of a file that is no song they can play, or ''.
  // head: its first bytes (at most those the player takes); size: its own.
  function songFileProblem(name, head, size) {
    const ptr = Module._malloc(Math.max(head.length, 1));
    if (!ptr) return 'no memory to look at ' + name;
    HEAPU8.set(head, ptr);
    const problem = Module.ccall('SammalkuuSongFileProblem', 'number', ['string', 'number', 'number', 'number'],
                                 [name, ptr, head.length, size]);
    const text = UTF8ToString(problem);
    Module._free(ptr);
    return text;
  }

  // A chosen or dropped song: read no further than the player takes (a file
  // of gigabytes is never copied), so that a file that grew since is
  // refused too; what it is, or why it is too long, said as the programs
  // say it.
  function readSongFile(file) {
    if (!file) return;
    file.slice(0, kMaxSongBytes + 1).arrayBuffer().then(function (buffer) {
      const read = new Uint8Array(buffer);
      const bytes = read.subarray(0, Math.min(read.length, kMaxSongBytes));
      const size = read.length > kMaxSongBytes ? Math.max(file.size, read.length) : read.length;
      el.songName.textContent = file.name + ' (' + size + ' bytes)';
      const problem = songFileProblem(file.name, bytes, size);
      if (problem) {
        page.song = null;
        el.playSong.disabled = true;
        el.playDemoSong.disabled = true;
        refuse(problem);
        return;
      }
      page.song = bytes;
      el.playSong.disabled = false;
      el.playDemoSong.disabled = false;
      startRun('song', page.song);
    }).catch(function (error) {
      refuse("cannot read '" + file.name + "': " + (error && error.message ? error.message : String(error)));
    });
  }

  function setUp() {
    ['screen', 'canvas', 'start', 'status', 'stdout', 'rows', 'message', 'digest', 'songFile', 'songName',
     'playSong', 'playDemo', 'playDemoSong'].forEach(function (id) { el[id] = $(id); });
    el.start.addEventListener('click', function () { startRun('presentation'); });
    el.playDemo.addEventListener('click', function () { startRun('presentation'); });
    el.playSong.addEventListener('click', function () { if (page.song) startRun('song', page.song); });
    el.playDemoSong.addEventListener('click', function () { if (page.song) startRun('presentation', page.song); });
    picture = sammalkuuPicture.open(el.canvas, addressParams().get('picture'));
    el.screen.addEventListener('click', function () {
      // A click is what lets the browser start the sound.
      if (page.audio && page.audio.context.state !== 'running' && !paused()) page.audio.context.resume();
      else if (!page.audio) openAudio();
    });
    el.songFile.addEventListener('change', function () { readSongFile(el.songFile.files[0]); });
    el.screen.addEventListener('dragover', function (event) { event.preventDefault(); });
    el.screen.addEventListener('drop', function (event) {
      event.preventDefault();
      readSongFile(event.dataTransfer.files[0]);
    });
    window.addEventListener('keydown', onKey);
    window.addEventListener('keyup', onKey);
    const replace = function () {
      if (placement) place();
    };
    window.addEventListener('resize', replace);
    document.addEventListener('fullscreenchange', replace);
  }

  function runtimeReady() {
    page.runtime = true;
    page.state = 'ready';
    document.body.dataset.state = page.state;
    el.start.disabled = false;
    if (addressParams().has('autostart')) startRun('presentation');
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

  window.sammalkuuTest = {
    state: function () { return page.state; },
    shown: frameOnShow,
    shownSeconds: function () { return page.runtime ? Module._SammalkuuShownTime(clockNs()) / 1e9 : -1; },
    digest: function () { return page.digest; },
    underruns: function () { return page.underruns; },
    audioRunning: function () { return !!page.audio && page.audio.context.state === 'running'; },
    audioRate: function () { return page.audio ? page.audio.context.sampleRate : 0; },
    audioLatency: function () { return page.audio ? [page.audio.context.baseLatency, page.audio.context.outputLatency] : null; },
    firstFrameMs: function () { return page.firstFrameMs; },
    pictureKind: function () { return picture.kind; },
    canvasMatchesFrame: canvasMatchesFrame,
    canvasColours: canvasColours,
    stdoutText: function () { return el.stdout.textContent; },
    heapBytes: function () { return page.runtime ? HEAPU8.length : 0; },
  };

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', setUp);
  } else {
    setUp();
  }

  return { clockNs: clockNs, paused: paused, audio: audio, stdout: stdout, row: row, pictureQueued: pictureQueued,
           yieldRun: yieldRun, runtimeReady: runtimeReady };
})();
