// The page's sound, put in front of page.js: one AudioContext and the
// feeder (feeder.js) in an AudioWorklet, or, where the browser gives the
// page no worklet (plain http from an address other than localhost), the
// same feeder behind a ScriptProcessorNode on the page's thread. Either
// way the page sends the same messages and hears the same reports.
//
// The context runs only while there is sound to play: it is suspended on a
// pause, at the run's end and on a stop, so that the browser's audio
// threads sleep (they cost a few per cent of a core even in silence).
'use strict';

var sammalkuuSound = (function () {
  // The fallback's buffer: it runs on the page's thread, so fewer, longer
  // calls (93 ms at 44100 Hz); the run's lead grows by two of them.
  const kScriptFrames = 4096;

  let sound = null;      // {context, kind, gain, send(message, transfer), extraLeadMs}
  let opening = null;    // the promise of the one opening
  let onReport = null;   // function ({heardNs, time, underruns})

  async function withWorklet(context) {
    const source = SammalkuuFeederCore.toString() + '\n(' + SammalkuuFeederWorklet.toString() + ')();';
    const url = URL.createObjectURL(new Blob([source], { type: 'application/javascript' }));
    try {
      await context.audioWorklet.addModule(url);
    } finally {
      URL.revokeObjectURL(url);
    }
    const node = new AudioWorkletNode(context, 'sammalkuu-feeder', { outputChannelCount: [2] });
    node.port.onmessage = function (event) { if (onReport) onReport(event.data); };
    return {
      node: node, kind: 'worklet', extraLeadMs: 0,
      send: function (m, transfer) { node.port.postMessage(m, transfer || []); },
    };
  }

  // On the page's thread: the buffer filled now is heard from its
  // playbackTime on, which is the time its report is for.
  function withScriptProcessor(context) {
    const Feeder = SammalkuuFeederCore();
    const feeder = new Feeder(context.sampleRate);
    const node = context.createScriptProcessor(kScriptFrames, 0, 2);
    node.onaudioprocess = function (event) {
      const out = event.outputBuffer;
      const report = feeder.render(out.getChannelData(0), out.getChannelData(1));
      if (report && onReport) {
        onReport({ heardNs: report.heardNs, time: event.playbackTime + kScriptFrames / context.sampleRate,
                   underruns: report.underruns });
      }
    };
    return {
      node: node, kind: 'script', extraLeadMs: (2000 * kScriptFrames) / context.sampleRate,
      send: function (m) { feeder.take(m); },
    };
  }

  async function openNow() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return null;
    // The device's own rate: the feeder resamples when it is not the card's.
    // Sound in larger batches: 'playback' lets the browser fill a longer
    // output buffer, so its audio threads wake less often. The run's lead
    // grows by the longer latency, which the page reads from the context.
    const context = new Context({ latencyHint: 'playback' });
    let path = null;
    if (context.audioWorklet && window.AudioWorkletNode) {
      try {
        path = await withWorklet(context);
      } catch (error) {
        console.warn('sammalkuu: no AudioWorklet (' + (error && error.message) + '), playing on the page\'s thread');
      }
    }
    if (!path && context.createScriptProcessor) path = withScriptProcessor(context);
    if (!path) {
      context.close();
      return null;
    }
    const gain = context.createGain();
    path.node.connect(gain).connect(context.destination);
    path.context = context;
    path.gain = gain;
    return path;
  }

  // The sound, opened once; null where the browser plays none.
  function open() {
    if (sound) return Promise.resolve(sound);
    if (!opening) {
      opening = openNow().catch(function (error) {
        console.warn('sammalkuu: no sound: ' + (error && error.message ? error.message : error));
        return null;
      }).then(function (s) {
        sound = s;
        return s;
      });
    }
    return opening;
  }

  function running() { return !!sound && sound.context.state === 'running'; }

  // A resume that the browser may hold back until a click: waits at most
  // waitMs for it.
  function resume(waitMs) {
    if (!sound || sound.context.state === 'running' || sound.context.state === 'closed') return Promise.resolve();
    const resumed = sound.context.resume().catch(function () {});
    return waitMs ? Promise.race([resumed, new Promise(function (r) { setTimeout(r, waitMs); })]) : resumed;
  }

  function suspend() {
    if (sound && sound.context.state === 'running') sound.context.suspend().catch(function () {});
  }

  function send(m, transfer) { if (sound) sound.send(m, transfer); }

  // How long a sample takes from the feeder to the speakers, and the
  // browser's one pull of its output buffer.
  function outputLatencyMs() {
    if (!sound) return 0;
    const c = sound.context;
    return 1000 * ((c.baseLatency || 0) + (c.outputLatency || 0));
  }

  // What the run's lead needs besides: the fallback's own buffering.
  function extraLeadMs() { return sound ? sound.extraLeadMs : 0; }

  function baseLatencyMs() { return sound ? 1000 * (sound.context.baseLatency || 0) : 0; }

  function setLevel(level) { if (sound) sound.gain.gain.value = level; }

  return {
    open: open, running: running, resume: resume, suspend: suspend, send: send, setLevel: setLevel,
    outputLatencyMs: outputLatencyMs, baseLatencyMs: baseLatencyMs, extraLeadMs: extraLeadMs,
    onReport: function (f) { onReport = f; },
    context: function () { return sound ? sound.context : null; },
    kind: function () { return sound ? sound.kind : 'none'; },
  };
})();
