// The sound card's samples on their way to the speakers, put in front of
// page.js. The feeder keeps the blocks the run sends and plays them at the
// context's rate: unchanged when that is the card's own, otherwise
// resampled by linear interpolation between neighbouring samples. It says
// which virtual time it is playing, and counts the render quanta it had to
// fill with silence while a run was going (underruns).
//
// The same feeder plays in an AudioWorklet where the browser has one (a
// secure context: https or localhost), and otherwise on the page's own
// thread behind a ScriptProcessorNode (plain http from another address).
// The worklet's code travels as a blob made from these two functions, so
// nothing is fetched for it.
'use strict';

// The feeder itself, for either home.
function SammalkuuFeederCore() {
  // Each report wakes the page; the page's clock is steady enough that it
  // need follow the speakers only a few times a second (4096 samples are
  // 93 ms at 44100 Hz), whatever the size of the browser's render quantum.
  const kReportFrames = 4096;
  const kScale = 1 / 32768;

  class Feeder {
    constructor(sampleRate) {
      this.sampleRate = sampleRate;
      this.blocks = [];     // {samples (16-bit, left and right in turn), timeNs, rateHz}
      this.position = 0;    // in the first block, in its own samples
      this.playing = false; // a run is feeding us
      this.started = false; // the first sample has been played
      this.underruns = 0;
      this.sinceReport = 0; // samples played since the last report
      this.heardNs = -1;
      // Sound starts once this much is queued (most of the run's lead), so
      // that it never waits for the run to catch up with it.
      this.startSeconds = 0.04;
    }

    // A message from the page: a block, the run's end, or a fresh start.
    take(m) {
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
    }

    // Fills left and right (one quantum); returns what is heard to report
    // ({heardNs, underruns}) when a report is due, otherwise null.
    render(left, right) {
      if (!this.started) {
        let queued = 0;
        for (const b of this.blocks) queued += b.samples.length / 2 / b.rateHz;
        if (queued < this.startSeconds) {
          left.fill(0);
          right.fill(0);
          return null;
        }
      }
      const starting = !this.started;
      const n = left.length;
      let i = 0;
      while (i < n) {
        while (this.blocks.length > 0 && this.position >= this.blocks[0].samples.length / 2) {
          this.position -= this.blocks[0].samples.length / 2;
          this.blocks.shift();
        }
        if (this.blocks.length === 0) break;
        const b = this.blocks[0];
        const s = b.samples, length = s.length / 2;
        const step = b.rateHz / this.sampleRate;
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
        return { heardNs: this.heardNs, underruns: this.underruns };
      }
      return null;
    }
  }
  return Feeder;
}

// The feeder in an AudioWorklet: the page's messages come through the
// node's port, and so do its reports, with the context time they are for.
function SammalkuuFeederWorklet() {
  const Feeder = SammalkuuFeederCore();
  class FeederProcessor extends AudioWorkletProcessor {
    constructor() {
      super();
      this.feeder = new Feeder(sampleRate);
      this.port.onmessage = (event) => this.feeder.take(event.data);
    }

    process(inputs, outputs) {
      const left = outputs[0][0];
      const report = this.feeder.render(left, outputs[0][1] || left);
      if (report) this.port.postMessage({ heardNs: report.heardNs, time: currentTime, underruns: report.underruns });
      return true;
    }
  }
  registerProcessor('sammalkuu-feeder', FeederProcessor);
}
