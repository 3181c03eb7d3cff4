// The page's sound feeder (SammalkuuFeederCore in host/web/feeder.js) on its
// own, in node, as the worklet and the page's fallback both play it: the
// card's samples pass unchanged at the card's rate, are resampled by linear
// interpolation at another, and a starved quantum counts as an underrun only
// while a run feeds it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';

const feederSource = fs.readFileSync(new URL('../../host/web/feeder.js', import.meta.url), 'utf8');

// The feeder at a context rate; render() returns the quantum and keeps the
// reports it gave in reports.
function makeFeeder(sampleRate) {
  const Feeder = new Function(`${feederSource}\nreturn SammalkuuFeederCore();`)();
  const feeder = new Feeder(sampleRate);
  const reports = [];
  const send = (m) => feeder.take(m);
  // The buffers start as a ScriptProcessorNode may hand them over: holding
  // what was played before.
  const render = (frames) => {
    const left = new Float32Array(frames).fill(0.75), right = new Float32Array(frames).fill(0.75);
    const report = feeder.render(left, right);
    if (report) reports.push(report);
    return { left: Array.from(left), right: Array.from(right) };
  };
  return { feeder, send, render, reports };
}

// A block as the page sends it: 16-bit samples, left and right in turn;
// the right channel is the left one negated (within 16 bits).
function block(values, timeNs = 0, rateHz = 44100) {
  const samples = new Int16Array(2 * values.length);
  values.forEach((v, i) => {
    samples[2 * i] = Math.round(v * 32768);
    samples[2 * i + 1] = Math.min(32767, -Math.round(v * 32768));
  });
  return { type: 'block', samples, timeNs, rateHz };
}

test('at the card\'s own rate the samples pass unchanged, across blocks', () => {
  const { send, render } = makeFeeder(44100);
  send({ type: 'flush', startSeconds: 0 });
  send(block([0.5, 0.25, 0.125]));
  send(block([1 - 1 / 32768, -1], 3e9 / 44100));
  const out = render(5);
  assert.deepEqual(out.left, [0.5, 0.25, 0.125, 1 - 1 / 32768, -1], 'a 16-bit sample over 32768');
  assert.deepEqual(out.right, [-0.5, -0.25, -0.125, -1 + 1 / 32768, 1 - 1 / 32768]);
});

test('at another rate each output sample lies on the line between its two neighbours', () => {
  const { send, render } = makeFeeder(88200);  // twice the card's: halfway points between samples
  send({ type: 'flush', startSeconds: 0 });
  send(block([0, 0.5]));
  send(block([0.25, 0.25]));
  const out = render(6);
  assert.deepEqual(out.left, [0, 0.25, 0.5, 0.375, 0.25, 0.25]);  // the midpoint 0.375 spans the blocks
});

test('it waits until enough is queued, and counts starved quanta only while a run feeds it', () => {
  const { feeder, send, render } = makeFeeder(44100);
  send({ type: 'flush', startSeconds: 0.01 });  // 441 samples
  send(block(new Array(300).fill(0.5)));
  assert.deepEqual(render(4), { left: [0, 0, 0, 0], right: [0, 0, 0, 0] }, 'not yet started: silence');
  send(block(new Array(200).fill(0.5)));
  assert.equal(render(4).left[0], 0.5);
  render(600);  // runs dry
  assert.equal(feeder.underruns, 1);
  send({ type: 'end' });
  render(128);
  assert.equal(feeder.underruns, 1, 'after the run ends, silence is no underrun');
});

test('it says what it plays once sound starts and then every 4096 samples, whatever the render quantum', () => {
  // The samples played when each report is sent: at once, then after every
  // 4096 more (rounded up to whole quanta).
  for (const [quantum, reportedAfter] of [[128, [128, 4224, 8320, 12416]], [1024, [1024, 5120, 9216, 13312]]]) {
    const { send, render, reports } = makeFeeder(44100);
    send({ type: 'flush', startSeconds: 0 });
    send(block(new Array(16384).fill(0.25)));
    for (let played = 0; played < 16384; played += quantum) render(quantum);
    assert.deepEqual(reports.map((m) => Math.round((m.heardNs * 44100) / 1e9) + 1), reportedAfter,
                     `quanta of ${quantum}`);
  }
});
