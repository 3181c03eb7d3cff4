// The page in a real browser: headless Chromium, driven by puppeteer-core,
// opens build-web/index.html from a file server on 127.0.0.1 and watches a
// whole run, then plays a song. The page's digest (every frame's hash, the
// sound's and stdout's) must equal a native run's for the same clock. Then
// the page as a visitor meets it (visitor_checks.mjs): screens, loading, an
// insecure origin, a moment from the address, the tracker view, offline.
//
// Usage: node page_test.mjs SITE_DIR REFERENCE_PROGRAM OUT_DIR
//   SITE_DIR           build-web/
//   REFERENCE_PROGRAM  build-web-native/host/web_reference/sammalkuu-web-reference
//                      (its build also holds sammalkuu and sammalkuu-mod, which
//                      the checks of a moment and of the tracker view run)
//   OUT_DIR            where the screenshots, the song fixtures and the figures go
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { browserCpuSeconds, launchChromium, startServer } from './browser.mjs';
import { checkInsecureOrigin, checkLoading, checkMoment, checkOffline, checkTrackerView, checkViewports }
  from './visitor_checks.mjs';

const kClock = '12:00:00';
const kSceneSeconds = 20;
const kRunTimeoutMs = 150_000;

const [siteDir, referenceProgram, outDir] = process.argv.slice(2);
if (!siteDir || !referenceProgram || !outDir) {
  console.error('usage: node page_test.mjs SITE_DIR REFERENCE_PROGRAM OUT_DIR');
  process.exit(2);
}
fs.mkdirSync(outDir, { recursive: true });

let passed = 0;
let failed = 0;
function check(name, ok, detail = '') {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function reference(args) {
  return JSON.parse(execFileSync(referenceProgram, args, { encoding: 'utf8', maxBuffer: 64 << 20 }));
}

// The first frame whose record differs, or -1.
function firstFrameDifference(got, want) {
  const n = Math.max(got.length, want.length);
  for (let i = 0; i < n; ++i) {
    if (JSON.stringify(got[i]) !== JSON.stringify(want[i])) return i;
  }
  return -1;
}

function compareDigests(label, got, want) {
  const diff = firstFrameDifference(got.frames, want.frames);
  check(`${label}: all ${want.frames.length} frames as the native run's`, diff < 0,
        diff < 0 ? '' : `frame ${diff}: page ${JSON.stringify(got.frames[diff])}, native ${JSON.stringify(want.frames[diff])}`);
  check(`${label}: the sound as the native run's`, got.audioHash === want.audioHash && got.audioFrames === want.audioFrames,
        `page ${got.audioFrames} samples ${got.audioHash}, native ${want.audioFrames} samples ${want.audioHash}`);
  check(`${label}: stdout as the native run's`, got.stdoutHash === want.stdoutHash && got.exitCode === want.exitCode,
        `page ${got.stdoutBytes} bytes ${got.stdoutHash} exit ${got.exitCode}, ` +
        `native ${want.stdoutBytes} bytes ${want.stdoutHash} exit ${want.exitCode}`);
}

// A small M.K. song: one instrument (a square wave), one pattern of four
// rows of notes on all four channels, ended by a pattern break into a song
// of one order: about a third of a second, then the song comes round.
function smallSong(tag = 'M.K.') {
  const header = Buffer.alloc(1084);
  header.write('web test song', 0, 'latin1');
  const sampleBytes = 64;
  const inst = 20;
  header.write('square', inst, 'latin1');
  header.writeUInt16BE(sampleBytes / 2, inst + 22);  // length in words
  header.writeUInt8(0, inst + 24);                    // finetune
  header.writeUInt8(48, inst + 25);                   // volume
  header.writeUInt16BE(0, inst + 26);                 // loop start
  header.writeUInt16BE(sampleBytes / 2, inst + 28);   // loop length
  for (let i = 1; i < 31; ++i) header.writeUInt16BE(1, 20 + 30 * i + 28);
  header.writeUInt8(1, 950);    // song length
  header.writeUInt8(127, 951);
  header.writeUInt8(0, 952);    // order 0: pattern 0
  header.write(tag, 1080, 'latin1');
  const pattern = Buffer.alloc(1024);
  const periods = [428, 381, 339, 320];  // C-2, D-2, E-2, F-2
  for (let row = 0; row < 4; ++row) {
    for (let ch = 0; ch < 4; ++ch) {
      const cell = 16 * row + 4 * ch;
      const period = periods[(row + ch) % 4];
      pattern[cell] = (period >> 8) & 0x0f;  // instrument 1: high nibble 0
      pattern[cell + 1] = period & 0xff;
      pattern[cell + 2] = 0x10 | (row === 3 && ch === 0 ? 0x0d : 0);  // instrument 1; D00 at row 3
      pattern[cell + 3] = 0;
    }
  }
  const sample = Buffer.alloc(sampleBytes);
  for (let i = 0; i < sampleBytes; ++i) sample[i] = i < sampleBytes / 2 ? 0x60 : 0xa0;
  return Buffer.concat([header, pattern, sample]);
}

async function waitFor(page, expression, timeoutMs, label, ...args) {
  try {
    await page.waitForFunction(expression, { timeout: timeoutMs, polling: 20 }, ...args);
    return true;
  } catch {
    check(label, false, `timed out after ${timeoutMs / 1000} s`);
    return false;
  }
}

const native = reference(['--clock', kClock]);
const songPath = path.join(outDir, 'small.mod');
fs.writeFileSync(songPath, smallSong());
const nativeSong = reference(['--song', songPath]);
// The built-in song as a file, beside the native reference program's build.
const builtInSongPath = path.resolve(path.dirname(referenceProgram), '../../assets/sammalkuu.mod');
// Nine channels: more than the player drives.
const badSongPath = path.join(outDir, 'nine-channels.mod');
fs.writeFileSync(badSongPath, smallSong('9CHN'));
const notesPath = path.join(outDir, 'notes.txt');
fs.writeFileSync(notesPath, 'the moon over the moss\n');
// A song's header at the front of 300 MB that the disk does not hold (a
// sparse file): the page must refuse it by its size, never read it. And an
// empty file, which is no song.
const hugePath = path.join(outDir, 'huge.mod');
fs.writeFileSync(hugePath, smallSong());
fs.truncateSync(hugePath, 300 * 1024 * 1024);
const emptyPath = path.join(outDir, 'empty.mod');
fs.writeFileSync(emptyPath, '');

const { server, port, origin } = await startServer(siteDir);
const chromium = await launchChromium();
const browser = chromium.browser;
const figures = {};
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1000, height: 900 });
  const outside = [];
  const errors = [];
  page.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin) && !url.startsWith('blob:') && !url.startsWith('data:')) outside.push(url);
  });
  page.on('pageerror', (error) => errors.push(error.message));

  await page.goto(`${origin}#autostart&clock=${kClock}`);
  const audioRunning = await waitFor(page, () => window.sammalkuuTest && sammalkuuTest.state() === 'running',
                                     10_000, 'the run starts') &&
                       await page.evaluate(() => sammalkuuTest.audioRunning());
  check('the page plays sound', audioRunning);
  figures.audioRateHz = await page.evaluate(() => sammalkuuTest.audioRate());
  // WebGL only where it is drawn on a graphics card: headless Chromium
  // draws it in software (SwiftShader), which costs more than the 2D canvas.
  const [pictureKind, softwareWebgl] = await page.evaluate(() => {
    const gl = document.createElement('canvas').getContext('webgl2');
    const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
    return [sammalkuuTest.pictureKind(), !gl || /swiftshader|llvmpipe|software/i.test(gl.getParameter(info.UNMASKED_RENDERER_WEBGL))];
  });
  check('the picture is drawn with WebGL 2 only where a graphics card draws it',
        pictureKind === (softwareWebgl ? '2d' : 'webgl2'), `${pictureKind}, software WebGL: ${softwareWebgl}`);

  // The time bar: the run's length and its parts, as the window's.
  const timeline = await page.evaluate(() => sammalkuuTest.timeline());
  const lastFrame = native.frames[native.frames.length - 1];
  check('the time bar spans the run and marks its parts', timeline && timeline.lastFrameNs === lastFrame[1] &&
        timeline.marks.map((m) => m.part).join(',') ===
        'set-up,title,pictures,scene 1,scene 2,scene 3,scene 4,scene 5,scene 6,dedication,credits',
        JSON.stringify(timeline));

  // The title first.
  await waitFor(page, () => sammalkuuTest.shown() !== null && sammalkuuTest.shown().graphicsMode, 10_000, 'a frame');
  figures.firstFrameMs = await page.evaluate(() => sammalkuuTest.firstFrameMs());
  // How soon it comes is a figure (below, and bench/web_page_cpu.mjs): on
  // a shared machine it is the machine's load that decides.
  check('the first frame is shown, after the page has loaded', figures.firstFrameMs > 0,
        `${Math.round(figures.firstFrameMs)} ms`);

  // Paused for a second and a half: the picture stands still, and nothing
  // of the run changes for it (the digest below).
  await waitFor(page, () => sammalkuuTest.shownSeconds() >= 3, 20_000, 'three seconds of the run');
  await page.keyboard.press('Space');
  await sleep(300);
  const pausedAt = await page.evaluate(() => sammalkuuTest.shownSeconds());
  await sleep(1500);
  const stillAt = await page.evaluate(() => sammalkuuTest.shownSeconds());
  await page.keyboard.press('Space');
  check('Space pauses the run', Math.abs(stillAt - pausedAt) < 0.001, `${pausedAt.toFixed(3)} s, then ${stillAt.toFixed(3)} s`);

  // The page's CPU while the scene plays.
  await waitFor(page, () => sammalkuuTest.shownSeconds() >= 10, 30_000, 'ten seconds of the run');
  const cpuStart = browserCpuSeconds(browser.process().pid).renderer;
  const wallStart = Date.now();
  await waitFor(page, (s) => sammalkuuTest.shownSeconds() >= s, 30_000, 'the scene', kSceneSeconds);
  const cpuSeconds = browserCpuSeconds(browser.process().pid).renderer - cpuStart;
  figures.rendererCpuPercent = (100 * cpuSeconds) / ((Date.now() - wallStart) / 1000);

  // (b) The scene at 20 s: the frame on the canvas is the native run's
  // frame of that number, drawn at each of its pixels.
  const shown = await page.evaluate(() => sammalkuuTest.shown());
  const screen = await page.$('#screen');
  await screen.screenshot({ path: path.join(outDir, 'scene-20s.png') });
  const match = await page.evaluate(() => sammalkuuTest.canvasMatchesFrame(24));
  const colours = await page.evaluate(() => sammalkuuTest.canvasColours());
  const want = native.frames[shown.number];
  check('at 20 s the canvas shows the scene in 320 x 200',
        shown.graphicsMode && shown.width === 320 && shown.height === 200 && colours >= 32,
        `frame ${shown.number} at ${(shown.timeNs / 1e9).toFixed(2)} s, ${colours} colours`);
  check('that frame is the native run\'s', want && want[4] === shown.hash && want[1] === shown.timeNs,
        `page ${shown.hash}, native ${want && want[4]}`);
  check('the canvas shows each of its pixels in its colour', match >= 0.97, `${(100 * match).toFixed(1)} %`);

  // (a) The whole run.
  const ended = await waitFor(page, () => sammalkuuTest.state() === 'ended', kRunTimeoutMs, 'the run ends');
  if (ended) {
    const digest = await page.evaluate(() => sammalkuuTest.digest());
    compareDigests('presentation', digest, native);
    const text = await page.evaluate(() => sammalkuuTest.stdoutText());
    // Eight lines, and the DOS bytes read as code page 437 (0x84 is ä).
    check('the credits are printed under the picture', text.split('\n').length === 9 && text.includes('sydämellä'),
          JSON.stringify(text.slice(0, 60)));
    figures.underruns = await page.evaluate(() => sammalkuuTest.underruns());
    check('no sound underruns over the whole run', figures.underruns === 0, `${figures.underruns} render quanta starved`);

    // (c) The credits' text screen, once the last frame has come round.
    const last = native.frames[native.frames.length - 1];
    await waitFor(page, (n) => sammalkuuTest.shown() && sammalkuuTest.shown().number === n, 10_000,
                  'the last frame is shown', last[0]);
    await screen.screenshot({ path: path.join(outDir, 'end.png') });
    const end = await page.evaluate(() => sammalkuuTest.shown());
    const endColours = await page.evaluate(() => sammalkuuTest.canvasColours());
    const endMatch = await page.evaluate(() => sammalkuuTest.canvasMatchesFrame(24));
    check('the run ends on the credits\' 720 x 400 text screen',
          !end.graphicsMode && end.width === 720 && end.height === 400 && end.hash === last[4] && endColours >= 2,
          `${end.width} x ${end.height}, ${endColours} colours, page ${end.hash}, native ${last[4]}`);
    check('the canvas shows the text screen at each of its dots', endMatch >= 0.97, `${(100 * endMatch).toFixed(1)} %`);

    // The end: the sound stopped and its context asleep, the visitor asked
    // what next, and the page does nothing more (no audio thread runs).
    const asked = await waitFor(page, () => !document.getElementById('endPanel').hidden && !sammalkuuTest.audioRunning(),
                                5_000, 'the end is shown');
    if (asked) {
      const choices = await page.evaluate(() => Array.from(document.querySelectorAll('#endPanel button'))
        .filter((b) => b.offsetWidth > 0).map((b) => b.textContent));
      check('after the end the sound sleeps and again, from a moment and with your own song are offered',
            choices.join('|') === 'Again|From a moment…|With your own song…', choices.join(', '));
      const idleStart = browserCpuSeconds(browser.process().pid).renderer;
      const idleWall = Date.now();
      await sleep(5000);
      figures.afterEndCpuPercent = (100 * (browserCpuSeconds(browser.process().pid).renderer - idleStart)) /
                                   ((Date.now() - idleWall) / 1000);
      check('after the end the page (renderer) takes under 1 % of a core', figures.afterEndCpuPercent < 1,
            `${figures.afterEndCpuPercent.toFixed(2)} % over 5 s`);
    }
  }

  // The song player: a small song chosen in the page plays once through
  // the same player and card, with its rows shown, as the native run.
  const input = await page.$('#songFile');
  await input.uploadFile(songPath);
  await waitFor(page, () => sammalkuuTest.state() === 'running', 10_000, 'the song starts');
  const songEnded = await waitFor(page, () => sammalkuuTest.state() === 'ended', 30_000, 'the song ends');
  if (songEnded) {
    compareDigests('song', await page.evaluate(() => sammalkuuTest.digest()), nativeSong);
    const row = await page.evaluate(() => document.getElementById('rows').textContent);
    check('the song\'s rows are shown', /C-2|D-2|E-2|F-2/.test(row), JSON.stringify(row));
  }
  await input.uploadFile(badSongPath);
  await waitFor(page, () => sammalkuuTest.state() === 'failed', 10_000, 'a bad song is refused');
  const [refusal, tablesShown] = await page.evaluate(() => [document.getElementById('message').textContent,
                                                             document.getElementById('detailsBox').open]);
  // The reason alone in sight; the song's tables only on request.
  check('a song the player cannot load is refused in words, its tables only on request',
        refusal === 'nine-channels.mod: the song\'s tag "9CHN" names more than 8 channels, which the player does not play' &&
        !tablesShown, JSON.stringify(refusal.slice(-120)));
  // A file that is no song is named, as the programs name it, and nothing plays.
  await input.uploadFile(notesPath);
  const named = await waitFor(page, () => /a text file, not a MOD song/.test(document.getElementById('message').textContent),
                              10_000, 'a text file is refused');
  if (named) {
    const text = await page.evaluate(() => document.getElementById('message').textContent);
    const playable = await page.evaluate(() => !document.getElementById('playSong').disabled);
    check('a text file is refused with what it is, and cannot be played',
          text === 'notes.txt: a text file, not a MOD song (this player reads ProTracker-style MOD files)' && !playable,
          JSON.stringify(text));
  }

  // The presentation with a chosen song: given the built-in song as a file,
  // the run is the native presentation's, frame for frame and sample for
  // sample, as `sammalkuu --song` gives it.
  await input.uploadFile(builtInSongPath);
  await waitFor(page, () => sammalkuuTest.state() === 'running', 10_000, 'the chosen song starts');
  await page.click('#playDemoSong');
  await waitFor(page, () => sammalkuuTest.state() === 'running', 10_000, 'the presentation with the song starts');
  const withSongEnded = await waitFor(page, () => sammalkuuTest.state() === 'ended', 120_000,
                                      'the presentation with the song ends');
  if (withSongEnded) {
    compareDigests('presentation with the song', await page.evaluate(() => sammalkuuTest.digest()), native);
  }

  // A file far above the player's limit: refused at once by its size, and
  // the run's memory does not grow for it.
  const heapBefore = await page.evaluate(() => sammalkuuTest.heapBytes());
  const chosenAt = Date.now();
  await input.uploadFile(hugePath);
  const sizeRefused = await waitFor(page, () => /huge.mod: 314572800 bytes: the player holds songs of at most 65535 bytes/
    .test(document.getElementById('message').textContent), 5_000, 'a 300 MB file is refused');
  const refusedMs = Date.now() - chosenAt;
  const heapAfter = await page.evaluate(() => sammalkuuTest.heapBytes());
  if (sizeRefused) check('a 300 MB file is refused by its size within a second', refusedMs < 1000, `${refusedMs} ms`);
  check('the run\'s memory does not grow for it', heapAfter === heapBefore, `${heapBefore} bytes, then ${heapAfter}`);

  // An empty file is no song: refused as the programs refuse it, and the
  // presentation cannot be asked to carry it.
  await input.uploadFile(emptyPath);
  const emptyRefused = await waitFor(page, () => /empty.mod: an empty file, not a MOD song/
    .test(document.getElementById('message').textContent), 10_000, 'an empty file is refused');
  if (emptyRefused) {
    const playable = await page.evaluate(() => !document.getElementById('playSong').disabled ||
                                               !document.getElementById('playDemoSong').disabled);
    check('an empty file cannot be played, alone or in the presentation', !playable);
  }

  // Options from the address: a bad value is refused in the program's own
  // words, no value can bring in an option of its own, and an option given
  // twice is refused as the program refuses it.
  for (const [address, want] of [['clock=25:00:00', /clock= wants a time of day/],
                                 ['clock=12:00:00%20--record%20x.wav', /one plain word/],
                                 ['clock=12:00:00&clock=13:00:00', /clock= is given more than once/]]) {
    await page.goto(`${origin}?${encodeURIComponent(address)}#autostart&${address}`);
    const refused = await waitFor(page, () => window.sammalkuuTest && sammalkuuTest.state() === 'failed', 10_000,
                                  `the address ${address} is refused`);
    const text = await page.evaluate(() => document.getElementById('message').textContent);
    if (refused) check(`the address ${address} is refused in words`, want.test(text), JSON.stringify(text.slice(0, 80)));
  }

  // The WebGL picture, asked for by the address: each pixel in its colour
  // after the sharp scaling in the shader, and again, from the run's copy of
  // the picture, once a lost context is given back while the run is paused.
  await page.goto(`${origin}#autostart&clock=${kClock}&picture=webgl`);
  if (await waitFor(page, () => window.sammalkuuTest && sammalkuuTest.shownSeconds() >= 3, 20_000, 'the WebGL run')) {
    await page.keyboard.press('Space');
    const kind = await page.evaluate(() => sammalkuuTest.pictureKind());
    const glMatch = await page.evaluate(() => sammalkuuTest.canvasMatchesFrame(24));
    await (await page.$('#screen')).screenshot({ path: path.join(outDir, 'webgl-3s.png') });
    check('WebGL 2 shows each pixel of the title in its colour', kind === 'webgl2' && glMatch >= 0.97,
          `${kind}, ${(100 * glMatch).toFixed(1)} %`);
    const restoredMatch = await page.evaluate(() => new Promise((resolve) => {
      const canvas = document.getElementById('canvas');
      const lose = canvas.getContext('webgl2').getExtension('WEBGL_lose_context');
      canvas.addEventListener('webglcontextlost', () => setTimeout(() => lose.restoreContext(), 50), { once: true });
      canvas.addEventListener('webglcontextrestored',
                              () => setTimeout(() => resolve(sammalkuuTest.canvasMatchesFrame(24)), 50), { once: true });
      lose.loseContext();
    }));
    check('a lost WebGL context, given back, shows the picture again', restoredMatch >= 0.97,
          `${(100 * restoredMatch).toFixed(1)} %`);
  }

  check('no request outside the page\'s directory', outside.length === 0, outside.join(' '));
  check('no script errors', errors.length === 0, errors.join(' | '));
  await page.close();

  const visitor = { browser, origin, port, siteDir, outDir, check, waitFor, referenceProgram,
                    nativeDir: path.resolve(path.dirname(referenceProgram), '../..') };
  await checkViewports(visitor, notesPath);
  await checkLoading(visitor);
  await checkInsecureOrigin(visitor);
  await checkTrackerView(visitor);
  await checkMoment(visitor, compareDigests);
  await checkOffline(visitor);
} finally {
  await chromium.close();
  server.kill();
  fs.rmSync(hugePath, { force: true });
}

const sizes = {};
const siteFiles = ['index.html', 'sammalkuu.js', 'sammalkuu.wasm', 'sw.js', 'sammalkuu.webmanifest', 'icon.svg'];
for (const file of siteFiles) sizes[file] = fs.readFileSync(path.join(siteDir, file)).length;
figures.siteBytes = Object.values(sizes).reduce((a, b) => a + b, 0);
// Each file as a server sends it, gzipped on its own.
figures.siteGzipBytes = siteFiles.reduce((sum, f) => sum + zlib.gzipSync(fs.readFileSync(path.join(siteDir, f)),
                                                                         { level: 9 }).length, 0);
check('the page is under 250 KB gzipped', figures.siteGzipBytes < 250 * 1024,
      `${Math.round(figures.siteGzipBytes / 1024)} KB`);
fs.writeFileSync(path.join(outDir, 'figures.json'), JSON.stringify(figures, null, 2) + '\n');
console.log(`figures: first frame ${Math.round(figures.firstFrameMs)} ms after load; sound at ${figures.audioRateHz} Hz; renderer CPU ` +
            `${figures.rendererCpuPercent?.toFixed(1)} % of a core while playing; ${figures.underruns} underruns; ` +
            `${figures.afterEndCpuPercent?.toFixed(2)} % after the end; ` +
            `site ${Math.round(figures.siteBytes / 1024)} KB, ${Math.round(figures.siteGzipBytes / 1024)} KB gzipped`);
console.log(`web: ${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
