// The page's CPU while it plays, in headless Chromium: the CPU time of the
// page's (renderer) process, the GPU process and the whole browser over the
// scene (10 to 20 s of virtual time, where the picture changes most often),
// over the whole run (from its first second to its end) and for 5 s after
// the end (once the page shows its end and its sound sleeps), as a share of
// one core. Each run is a fresh browser; the figures of every run and their
// medians are printed, with the machine's load average before and after,
// and the renderer's threads by name (the medians of each); and how long
// from the page's navigation to its first frame.
//
// Usage: node bench/web_page_cpu.mjs [SITE_DIR] [RUNS]
//   SITE_DIR  the built page (default build-web/)
//   RUNS      how many whole runs (default 3)
// Needs tests/web's puppeteer-core (npm ci in tests/web, as the browser
// test does) and Debian's chromium.
import fs from 'node:fs';
import os from 'node:os';
import { browserCpuSeconds, launchChromium, startServer } from '../tests/web/browser.mjs';

const [siteDir = 'build-web', runsText = '3'] = process.argv.slice(2);
if (siteDir === '-h' || siteDir === '--help') {
  console.log(fs.readFileSync(new URL(import.meta.url), 'utf8').split('\n').slice(0, 12).join('\n'));
  process.exit(0);
}
const runs = Number(runsText);
if (!Number.isInteger(runs) || runs < 1 || !fs.existsSync(`${siteDir}/index.html`)) {
  console.error('usage: node bench/web_page_cpu.mjs [SITE_DIR] [RUNS] (SITE_DIR holds index.html; RUNS >= 1)');
  process.exit(2);
}

const kinds = ['renderer', 'gpu-process', 'all'];

function sample(pid) {
  const { byKind, threads } = browserCpuSeconds(pid, true);
  byKind.all = Object.values(byKind).reduce((a, b) => a + b, 0);
  return { wall: performance.now() / 1000, cpu: byKind, threads };
}

function percent(from, to) {
  const out = {};
  for (const kind of kinds) out[kind] = (100 * ((to.cpu[kind] ?? 0) - (from.cpu[kind] ?? 0))) / (to.wall - from.wall);
  return out;
}

// The renderer's threads, by name (a thread that ended meanwhile counts
// from zero).
function threadPercent(from, to) {
  const out = {};
  for (const [name, seconds] of Object.entries(to.threads)) {
    if (name.startsWith('renderer/')) {
      out[name.slice('renderer/'.length)] = (100 * (seconds - (from.threads[name] ?? 0))) / (to.wall - from.wall);
    }
  }
  return out;
}

// The page plays in real time, so the bench sleeps until the moment is due
// and looks once or twice: a look is a call into the page (its main thread
// and the browser's), which polling 20 times a second added to what it measures.
async function shownAtLeast(page, seconds) {
  for (let looks = 0; looks < 1000; ++looks) {
    const shown = await page.evaluate(() => sammalkuuTest.shownSeconds());
    if (shown >= seconds) return;
    await sleep(Math.max(20, 1000 * (seconds - shown)));
  }
  throw new Error(`the page did not reach ${seconds} s`);
}

async function ended(page) {
  for (let looks = 0; looks < 1000; ++looks) {
    if (await page.evaluate(() => sammalkuuTest.state() === 'ended')) return;
    await sleep(500);
  }
  throw new Error('the run did not end');
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const { server, origin } = await startServer(siteDir);
const results = [];
const loadBefore = os.loadavg()[0];
try {
  for (let run = 0; run < runs; ++run) {
    const chromium = await launchChromium();
    try {
      const page = await chromium.browser.newPage();
      await page.setViewport({ width: 1000, height: 900 });
      await page.goto(`${origin}#autostart&clock=12:00:00`);
      await page.waitForFunction(() => window.sammalkuuTest && sammalkuuTest.state() === 'running', { timeout: 10_000 });
      const pid = chromium.browser.process().pid;
      await shownAtLeast(page, 1);
      const start = sample(pid);
      const firstFrameMs = await page.evaluate(() => sammalkuuTest.firstFrameMs());
      await shownAtLeast(page, 10);
      const sceneStart = sample(pid);
      await shownAtLeast(page, 20);
      const sceneEnd = sample(pid);
      await ended(page);
      const end = sample(pid);
      await page.waitForFunction(() => !document.getElementById('endPanel').hidden, { timeout: 10_000, polling: 100 });
      const idleStart = sample(pid);
      await sleep(5000);
      const idleEnd = sample(pid);
      const result = { scene: percent(sceneStart, sceneEnd), whole: percent(start, end), after: percent(idleStart, idleEnd),
                       sceneThreads: threadPercent(sceneStart, sceneEnd), wholeThreads: threadPercent(start, end),
                       underruns: await page.evaluate(() => sammalkuuTest.underruns()), firstFrameMs };
      results.push(result);
      const line = (r) => kinds.map((k) => `${k} ${r[k].toFixed(1)}`).join(', ');
      console.log(`run ${run + 1}: scene ${line(result.scene)}; whole run ${line(result.whole)}; ` +
                  `after the end ${line(result.after)}; ${result.underruns} underruns; ` +
                  `first frame ${Math.round(firstFrameMs)} ms after navigation`);
    } finally {
      await chromium.close();
    }
  }
} finally {
  server.kill();
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
console.log(`median of ${runs} (% of a core), load average ${loadBefore.toFixed(1)} before, ` +
            `${os.loadavg()[0].toFixed(1)} after, ${os.cpus().length} threads:`);
console.log('| Span | Renderer | GPU process | Whole browser |');
console.log('| --- | --- | --- | --- |');
const spanNames = { scene: 'scene (10 to 20 s)', whole: 'whole run', after: '5 s after the end' };
for (const span of ['scene', 'whole', 'after']) {
  const cells = kinds.map((k) => median(results.map((r) => r[span][k])).toFixed(span === 'after' ? 2 : 1));
  console.log(`| ${spanNames[span]} | ${cells.join(' | ')} |`);
}
console.log(`first frame after navigation: median ${Math.round(median(results.map((r) => r.firstFrameMs)))} ms ` +
            '(the goal: under a second)');
for (const span of ['scene', 'whole']) {
  const names = new Set(results.flatMap((r) => Object.keys(r[`${span}Threads`])));
  const cells = [...names].map((name) => [name, median(results.map((r) => r[`${span}Threads`][name] ?? 0))])
    .filter(([, value]) => value >= 0.05).sort((a, b) => b[1] - a[1]);
  console.log(`renderer's threads, ${span === 'scene' ? 'scene' : 'whole run'}: ` +
              cells.map(([name, value]) => `${name} ${value.toFixed(1)}`).join(', '));
}
