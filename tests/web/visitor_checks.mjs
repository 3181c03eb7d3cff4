// The page as a visitor meets it, checked in the test's one browser
// (page_test.mjs calls these): the layout on desktop and phone screens,
// messages in sight, the loading, sound and picture on an insecure origin,
// a moment from the address, the song's tracker view, and the offline copy.
// Each takes the test's context: {browser, origin, port, siteDir, outDir,
// nativeDir, check, waitFor}.
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { kInsecureHost, startServer } from './browser.mjs';
import { pngPixels } from './png_pixels.mjs';

const kClock = '12:00:00';
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// What of the page lies outside the viewport, which controls are smaller
// than a fingertip (44 CSS px), and whether the picture is the largest
// 4:3 box the viewport has room for.
function measureLayout() {
  const vw = innerWidth, vh = innerHeight;
  const box = (id) => document.getElementById(id).getBoundingClientRect();
  const inside = (b) => b.left >= -0.5 && b.top >= -0.5 && b.right <= vw + 0.5 && b.bottom <= vh + 0.5;
  const small = [];
  for (const control of document.querySelectorAll('button, input[type=range], summary')) {
    const b = control.getBoundingClientRect();
    if (b.width === 0 || getComputedStyle(control).visibility === 'hidden') continue;
    if (b.width < 43.5 || b.height < 43.5) small.push(`${control.id || control.className} ${b.width}x${b.height}`);
  }
  const screen = box('screen'), bar = box('bar');
  const barBelow = bar.top >= screen.bottom - 0.5;
  const room = { width: vw, height: vh - (barBelow ? bar.height : 0) };
  const largest = Math.abs(screen.width - Math.min(room.width, (room.height * 4) / 3)) <= 1.5 &&
                  Math.abs(screen.width * 3 - screen.height * 4) <= 6;
  const doc = document.scrollingElement;
  return { scrolls: doc.scrollHeight > vh || doc.scrollWidth > vw, picture: inside(screen) && inside(box('canvas')),
           bar: inside(bar), largest, small, screen: `${screen.width}x${screen.height}` };
}

// The lowest contrast of any text in sight against what lies under it. A
// translucent panel or bar lies over the picture, which may be at its
// lightest or its darkest there: both count.
function lowestContrast() {
  const parse = (c) => {
    const v = c.match(/[\d.]+/g).map(Number);
    return { r: v[0], g: v[1], b: v[2], a: v.length > 3 ? v[3] : 1 };
  };
  const linear = (v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  const luminance = (c) => 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
  const over = (top, under) => ({ r: top.r * top.a + under.r * (1 - top.a), g: top.g * top.a + under.g * (1 - top.a),
                                  b: top.b * top.a + under.b * (1 - top.a), a: 1 });
  let worst = { ratio: Infinity, what: '' };
  for (const e of document.querySelectorAll('#player *')) {
    const text = Array.from(e.childNodes).some((n) => n.nodeType === 3 && n.textContent.trim());
    const style = getComputedStyle(e);
    if (!text || !e.offsetWidth || style.visibility === 'hidden' || e.closest('[hidden], :disabled')) continue;
    const layers = [];  // the backgrounds under the text, nearest first, down to the picture
    for (let a = e; a && !['screen', 'player'].includes(a.id); a = a.parentElement) {
      const bg = parse(getComputedStyle(a).backgroundColor);
      if (bg.a > 0) layers.push(bg);
      if (bg.a >= 1) break;
    }
    for (const picture of [{ r: 0, g: 0, b: 0, a: 1 }, { r: 255, g: 255, b: 255, a: 1 }]) {
      const bg = layers.reduceRight((under, layer) => over(layer, under), picture);
      const [light, dark] = [luminance(over(parse(style.color), bg)), luminance(bg)].sort((x, y) => y - x);
      const ratio = (light + 0.05) / (dark + 0.05);
      if (ratio < worst.ratio) worst = { ratio: Math.round(ratio * 10) / 10, what: e.id || e.tagName };
    }
  }
  return worst;
}

// What a screen reader meets: the controls in sight without a name, the
// picture's name, the state in the live region.
function accessibility() {
  const shown = (e) => e.offsetWidth > 0 && !e.closest('[hidden]') && getComputedStyle(e).visibility !== 'hidden';
  const unnamed = Array.from(document.querySelectorAll('#player button, #player input')).filter(shown)
    .filter((e) => !(e.getAttribute('aria-label') || e.textContent).trim()).map((e) => e.id || e.outerHTML.slice(0, 40));
  const status = document.querySelector('[aria-live]');
  return { unnamed, canvas: document.getElementById('canvas').getAttribute('aria-label') || '',
           status: status ? status.textContent : null };
}

// The control that has the focus, and whether its ring is in sight.
function focusRing() {
  const e = document.activeElement;
  const style = getComputedStyle(e);
  return { id: e.id, ring: e.matches(':focus-visible') && style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
}

function messageInSight() {
  const panel = document.getElementById('messages');
  const b = panel.getBoundingClientRect();
  return !panel.hidden && b.height > 0 && b.top >= 0 && b.bottom <= innerHeight && b.left >= 0 &&
    b.right <= innerWidth ? document.getElementById('message').textContent : null;
}

// At each screen, the picture and the bar in sight without a scroll, every
// control big enough to touch; and a refused file's reason in sight at once.
export async function checkViewports(t, notesPath) {
  const screens = [[1280, 720, false], [1366, 768, false], [1920, 1080, false], [390, 844, true], [844, 390, true]];
  await Promise.all(screens.map(async ([width, height, touch]) => {
    const label = `${width}x${height}${touch ? ' (touch)' : ''}`;
    const page = await t.browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    try {
      await page.setViewport({ width, height, isMobile: touch, hasTouch: touch, deviceScaleFactor: touch ? 3 : 1 });
      await page.goto(`${t.origin}#clock=${kClock}`);
      if (!await t.waitFor(page, () => window.sammalkuuTest && sammalkuuTest.state() === 'ready', 10_000,
                           `${label}: the page is ready`)) return;
      const atStart = await page.evaluate(lowestContrast);
      const press = (selector) => (touch ? page.tap(selector) : page.click(selector));
      await press('#playDemo');
      await t.waitFor(page, () => sammalkuuTest.shown() !== null, 10_000, `${label}: the presentation starts`);
      await press('#playPause');
      await t.waitFor(page, () => sammalkuuTest.paused(), 5_000, `${label}: the play button pauses`);
      const m = await page.evaluate(measureLayout);
      t.check(`${label}: no scroll, the picture (the largest 4:3 box) and the bar in sight`,
              !m.scrolls && m.picture && m.bar && m.largest, JSON.stringify(m));
      t.check(`${label}: every control at least 44 px`, m.small.length === 0, m.small.join(', '));

      if (width === 1280) await checkKeyboard(t, page, label);

      const input = await page.$('#songFile');
      const chosenAt = Date.now();
      await input.uploadFile(notesPath);
      await page.waitForFunction(messageInSight, { timeout: 5_000, polling: 10 }).catch(() => {});
      const text = await page.evaluate(messageInSight);
      const ms = Date.now() - chosenAt;
      t.check(`${label}: a refused file's reason is in sight within a second`,
              text !== null && /notes\.txt: a text file/.test(text) && ms < 1000, `${ms} ms: ${JSON.stringify(text)}`);
      const playing = await page.evaluate(lowestContrast);
      const contrast = atStart.ratio < playing.ratio ? atStart : playing;
      t.check(`${label}: every text in sight (start, bar, message) at a contrast of 4.5:1 or more`,
              contrast.ratio >= 4.5, JSON.stringify(contrast));
      t.check(`${label}: no script errors`, errors.length === 0, errors.join(' | '));
    } finally {
      await page.close();
    }
  }));
}

// Paused, at one screen: every control named, the state said to a screen
// reader, Tab reaching the bar's controls with a ring in sight, and Space on
// a focused button pressing it (not the page's pause key).
async function checkKeyboard(t, page, label) {
  const a = await page.evaluate(accessibility);
  t.check(`${label}: every control is named, the picture too, and the state is in a live region`,
          a.unnamed.length === 0 && a.canvas.length > 0 && /paused/i.test(a.status || ''), JSON.stringify(a));
  // Back from the control last pressed to the seek bar, then on to the keys.
  const reached = [];
  let ringless = null;
  const step = async (keys) => {
    for (const key of keys) await page.keyboard.down(key);
    for (const key of [...keys].reverse()) await page.keyboard.up(key);
    const f = await page.evaluate(focusRing);
    reached.push(f.id);
    if (!f.ring && ringless === null) ringless = f.id || '(no id)';
    return f.id;
  };
  for (let i = 0; i < 25 && await step(['Shift', 'Tab']) !== 'seek'; ++i);
  for (let i = 0; i < 25 && await step(['Tab']) !== 'helpButton'; ++i);
  t.check(`${label}: Tab reaches the bar's controls, each with its focus in sight`,
          ['seek', 'playPause', 'mute', 'volume', 'helpButton'].every((id) => reached.includes(id)) && ringless === null,
          `${reached.join(' ')}${ringless !== null ? `; no ring on ${ringless}` : ''}`);
  await page.keyboard.press('Space');
  const after = await page.evaluate(() => ({ help: !document.getElementById('help').hidden, paused: sammalkuuTest.paused() }));
  t.check(`${label}: Space on a focused button presses it`, after.help && after.paused, JSON.stringify(after));
  await page.keyboard.press('Space');
  await page.evaluate(() => document.activeElement.blur());
}

// A page in a context of its own (no service worker yet) whose requests
// for the module go through answer(request).
async function pageWithModule(t, answer) {
  const context = await t.browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport({ width: 1280, height: 720 });
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.url().endsWith('/sammalkuu.wasm')) answer(request);
    else request.continue();
  });
  return { context, page, errors };
}

// Presentation before the module is there: nothing thrown, and it starts
// once the module is ready; a module that cannot be had, and a browser
// without WebAssembly, said in words.
export async function checkLoading(t) {
  {
    const { context, page, errors } = await pageWithModule(t, (r) => setTimeout(() => r.continue(), 1500));
    await page.goto(`${t.origin}#clock=${kClock}`, { waitUntil: 'domcontentloaded' });
    const before = await page.evaluate(() => ({ state: sammalkuuTest.state(),
                                               bar: document.getElementById('playPause').disabled }));
    await page.click('#playDemo');
    const started = await t.waitFor(page, () => sammalkuuTest.state() === 'running' && sammalkuuTest.shown() !== null,
                                    15_000, 'a click before the module is ready: the run starts once it is');
    t.check('Presentation clicked while loading starts once ready, with nothing thrown',
            before.state === 'loading' && before.bar && started && errors.length === 0,
            `${JSON.stringify(before)}, errors: ${errors.join(' | ')}`);
    await context.close();
  }
  {
    const { context, page } = await pageWithModule(t, (r) => r.respond({ status: 404, contentType: 'text/plain', body: 'no' }));
    await page.goto(`${t.origin}#autostart&clock=${kClock}`);
    await page.waitForFunction(messageInSight, { timeout: 10_000, polling: 20 }).catch(() => {});
    const text = await page.evaluate(messageInSight);
    t.check('a module that is not there (404) is said on the page', text !== null && /sammalkuu\.wasm: 404/.test(text),
            JSON.stringify(text));
    await context.close();
  }
  {
    const context = await t.browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await page.goto(`${t.origin}#autostart`);
    await page.waitForFunction(messageInSight, { timeout: 10_000, polling: 20 }).catch(() => {});
    const text = await page.evaluate(messageInSight);
    t.check('a browser without WebAssembly is told so', text !== null && /cannot run WebAssembly/.test(text),
            JSON.stringify(text));
    await context.close();
  }
}

// Plain http from an address that is not localhost: no AudioWorklet and no
// service worker there; nothing is thrown, the picture shows, and the sound
// plays through the page's own thread.
export async function checkInsecureOrigin(t) {
  const context = await t.browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport({ width: 1280, height: 720 });
  await page.goto(`http://${kInsecureHost}:${t.port}/#autostart&clock=${kClock}`);
  const shown = await t.waitFor(page, () => window.sammalkuuTest && sammalkuuTest.shownSeconds() >= 3, 20_000,
                                'the insecure origin\'s run');
  if (shown) {
    const seen = await page.evaluate(() => ({ secure: window.isSecureContext, sound: sammalkuuTest.audioKind(),
                                             playing: sammalkuuTest.audioRunning(),
                                             picture: sammalkuuTest.canvasMatchesFrame(24) }));
    t.check('an insecure origin shows the picture and plays the sound without a worklet, throwing nothing',
            !seen.secure && seen.sound === 'script' && seen.playing && seen.picture >= 0.97 && errors.length === 0,
            `${JSON.stringify(seen)}, errors: ${errors.join(' | ')}`);
  }
  await context.close();
}

// #t=31.3 shows the frame that `sammalkuu --screenshot 31.3` writes, and
// from there the run is the native run's from that moment on, frame for
// frame and sample for sample.
export async function checkMoment(t, compareDigests) {
  const seconds = '31.3';
  const shotPath = path.join(t.outDir, 'moment-native.png');
  execFileSync(path.join(t.nativeDir, 'sammalkuu'), ['--clock', kClock, '--linger', '1',
                                                   '--screenshot', `${seconds}=${shotPath}`], { stdio: 'ignore' });
  const native = pngPixels(fs.readFileSync(shotPath));
  const page = await t.browser.newPage();
  try {
    await page.setViewport({ width: 1280, height: 720 });
    await page.evaluateOnNewDocument(() => { window.sammalkuuPauseAtFirstPicture = true; });
    await page.goto(`${t.origin}#autostart&clock=${kClock}&linger=1&t=${seconds}`);
    if (!await t.waitFor(page, () => window.sammalkuuTest && sammalkuuTest.paused(), 15_000, 'the moment is shown')) {
      return;
    }
    const got = await page.evaluate(() => sammalkuuTest.frameRgb());
    let differing = 0;
    for (let i = 0; i < native.rgb.length; ++i) if (got.rgb[i] !== native.rgb[i]) ++differing;
    t.check(`#t=${seconds} shows the frame that --screenshot ${seconds} writes`,
            got.width === native.width && got.height === native.height && differing === 0,
            `${got.width} x ${got.height}, ${differing} of ${native.rgb.length} components differ`);
    await page.keyboard.press('Space');
    if (await t.waitFor(page, () => sammalkuuTest.state() === 'ended', 60_000, 'the run from the moment ends')) {
      const want = JSON.parse(execFileSync(t.referenceProgram, ['--clock', kClock, '--linger', '1', '--start', seconds],
                                           { encoding: 'utf8', maxBuffer: 64 << 20 }));
      compareDigests(`from ${seconds} s`, await page.evaluate(() => sammalkuuTest.digest()), want);
    }
  } finally {
    await page.close();
  }
}

// A 4-channel song of two patterns for the tracker view: named
// instruments, notes, a period outside the table, effects, a speed of 3,
// and pattern breaks that make one pass of 14 rows.
export function trackerSong() {
  const header = Buffer.alloc(1084);
  header.write('tracker view test', 0, 'latin1');
  const names = ['square', 'pulse'];
  const sampleBytes = 64;
  for (let i = 0; i < 31; ++i) {
    const at = 20 + 30 * i;
    if (i < names.length) {
      header.write(names[i], at, 'latin1');
      header.writeUInt16BE(sampleBytes / 2, at + 22);
      header.writeUInt8(40, at + 25);
      header.writeUInt16BE(sampleBytes / 2, at + 28);
    } else {
      header.writeUInt16BE(1, at + 28);
    }
  }
  header.writeUInt8(2, 950);
  header.writeUInt8(127, 951);
  header.writeUInt8(0, 952);
  header.writeUInt8(1, 953);
  header.write('M.K.', 1080, 'latin1');
  const cell = (period, instrument, effect, param) =>
    [(instrument & 0xf0) | ((period >> 8) & 0x0f), period & 0xff, ((instrument & 0x0f) << 4) | effect, param];
  const periods = [428, 381, 339, 500, 0, 254];
  const patterns = [];
  for (const [rows, breakRow] of [[8, 7], [6, 5]]) {
    const pattern = Buffer.alloc(1024);
    for (let r = 0; r < rows; ++r) {
      for (let c = 0; c < 4; ++c) {
        const period = periods[(r + 2 * c) % periods.length];
        let effect = [0xc, 0x1, 0x0, 0xa][c], param = [0x20 + r, 0x02, 0x00, 0x0f][c];
        if (r === 0 && c === 2) [effect, param] = [0xf, 0x03];
        if (r === breakRow && c === 3) [effect, param] = [0xd, 0x00];
        pattern.set(cell(period, period ? 1 + ((r + c) % 2) : 0, effect, param), 16 * r + 4 * c);
      }
    }
    patterns.push(pattern);
  }
  const sample = Buffer.alloc(2 * sampleBytes);
  for (let i = 0; i < sample.length; ++i) sample[i] = (i % sampleBytes) < sampleBytes / 2 ? 0x50 : 0xb0;
  return Buffer.concat([header, ...patterns, sample]);
}

// The tracker view's row of each moment, drawn from the song's patterns,
// is the line that `sammalkuu-mod render --trace` prints for that row.
export async function checkTrackerView(t) {
  const songPath = path.join(t.outDir, 'tracker.mod');
  fs.writeFileSync(songPath, trackerSong());
  const trace = execFileSync(path.join(t.nativeDir, 'sammalkuu-mod'), ['render', songPath, '-o', '/dev/null', '--trace'],
                             { encoding: 'utf8' }).split('\n').filter((line) => /\border\b/.test(line)).map((line) => {
    const m = /order\s+(\d+)\s+pattern\s+(\d+)\s+row\s+(\d+).*? \| (.*)$/.exec(line);
    return { order: +m[1], pattern: +m[2], row: +m[3], cells: m[4] };
  });
  const page = await t.browser.newPage();
  try {
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(`${t.origin}#clock=${kClock}`);
    await t.waitFor(page, () => window.sammalkuuTest && sammalkuuTest.state() === 'ready', 10_000, 'the page is ready');
    await (await page.$('#songFile')).uploadFile(songPath);
    await t.waitFor(page, () => sammalkuuTest.state() === 'running' && sammalkuuTest.trackerView().length > 1, 10_000,
                    'the tracker view shows the song');
    const view = await page.evaluate(() => sammalkuuTest.trackerView());
    // The song's square waves sound on all four channels from its first row.
    const lit = await page.evaluate(() => new Promise((resolve) => {
      const seen = [0, 0, 0, 0];
      const look = setInterval(() => sammalkuuTest.trackerLevels().slice(0, 4).forEach((l, c) => {
        seen[c] = Math.max(seen[c], l);
      }), 20);
      setTimeout(() => { clearInterval(look); resolve(seen); }, 300);
    }));
    await page.screenshot({ path: path.join(t.outDir, 'tracker.png') });
    // Ended, and shown to its end (the run is a lead ahead of what is shown).
    if (!await t.waitFor(page, () => !document.getElementById('endPanel').hidden, 20_000, 'the tracker song ends')) return;
    const rows = await page.evaluate(() => sammalkuuTest.trackerRows());
    const first = rows.findIndex((r, i) => JSON.stringify(r) !== JSON.stringify(trace[i]));
    t.check(`the tracker view's rows are sammalkuu-mod --trace's (${trace.length} rows)`,
            trace.length === 14 && rows.length === trace.length && first < 0,
            first < 0 ? `${rows.length} rows` : `row ${first}: page ${JSON.stringify(rows[first])}, trace ${JSON.stringify(trace[first])}`);
    t.check('each channel\'s meter moves while the song plays', lit.every((l) => l > 0.2), JSON.stringify(lit));
    t.check('the view shows the rows around the one playing, with the one playing marked',
            view.length >= 5 && view.filter((line) => line.startsWith('>')).length === 1, JSON.stringify(view.slice(0, 3)));
  } finally {
    await page.close();
  }
}

// After one visit the page works without its server, where the origin may
// have a service worker; and the worker's version is the hash of the files
// it keeps, as the build wrote it.
export async function checkOffline(t) {
  const files = ['index.html', 'sammalkuu.js', 'sammalkuu.wasm', 'sammalkuu.webmanifest', 'icon.svg'];
  const listed = files.map((f) => `${crypto.createHash('sha256').update(fs.readFileSync(path.join(t.siteDir, f))).digest('hex')} ${f}\n`);
  const version = crypto.createHash('sha256').update(listed.join('')).digest('hex').slice(0, 16);
  const worker = fs.readFileSync(path.join(t.siteDir, 'sw.js'), 'utf8');
  t.check('the service worker\'s version is the hash of the site\'s files', worker.includes(`'${version}'`), version);

  const { server, origin } = await startServer(t.siteDir);
  const context = await t.browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.goto(`${origin}#clock=${kClock}`);
    await t.waitFor(page, () => window.sammalkuuTest && sammalkuuTest.state() === 'ready', 10_000, 'the page is ready');
    const kept = await page.evaluate(() => navigator.serviceWorker.ready.then(() => caches.keys()));
    server.kill();
    await sleep(200);
    await page.reload();
    const offline = await t.waitFor(page, () => window.sammalkuuTest && sammalkuuTest.state() === 'ready', 10_000,
                                    'the page without its server');
    t.check('after one visit the page loads without its server', offline && kept.length === 1, JSON.stringify(kept));
  } finally {
    server.kill();
    await context.close();
  }
}
