// What the browser test and the page's CPU benchmark share: a plain file
// server on 127.0.0.1 for the site, Debian's Chromium headless in a fresh
// profile (driven by puppeteer-core, which downloads no browser), and the
// CPU time of that browser's processes read from /proc.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

export async function startServer(siteDir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', siteDir],
                       { stdio: ['ignore', 'pipe', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /port (\d+)/.exec(text);
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', (code) => reject(new Error(`the file server ended (${code})`)));
    setTimeout(() => reject(new Error('the file server did not start')), 10_000);
  });
  return { server, port, origin: `http://127.0.0.1:${port}/` };
}

// The name under which the test reaches the file server as an insecure
// origin (not localhost, plain http): the browser gives such a page no
// AudioWorklet and no service worker.
export const kInsecureHost = 'sammalkuu.test';

// Headless Chromium kept off the network, sound allowed without a click.
// close() also removes the profile.
export async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'sammalkuu-chromium-'));
  const args = ['--headless=new', '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--no-first-run', '--disable-quic', '--autoplay-policy=no-user-gesture-required',
                `--host-resolver-rules=MAP ${kInsecureHost} 127.0.0.1`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const chromium = execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
  const browser = await puppeteer.launch({ executablePath: chromium, headless: false, args, userDataDir: profile });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// CPU time (user + system, seconds) of a browser's processes by kind
// (Chromium's --type: renderer, gpu-process, utility, ...; the browser
// process itself is 'browser'). With withThreads, {byKind, threads}: the
// threads' times as well, by process kind and thread name.
export function browserCpuSeconds(browserPid, withThreads = false) {
  const ticks = 100;  // USER_HZ on Linux
  const processes = new Map();  // pid -> {ppid, cpu, kind}
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'latin1');
      // After the name: state, ppid, ..., utime (12th), stime (13th).
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const type = /--type=([a-z-]+)/.exec(fs.readFileSync(`/proc/${entry}/cmdline`, 'latin1'));
      processes.set(Number(entry), { ppid: Number(fields[1]), cpu: (Number(fields[11]) + Number(fields[12])) / ticks,
                                     kind: type ? type[1] : 'browser' });
    } catch {
      // gone meanwhile
    }
  }
  const descends = (pid) => {
    for (let p = pid, hops = 0; p > 1 && hops < 16; p = processes.get(p)?.ppid ?? 0, ++hops) {
      if (p === browserPid) return true;
    }
    return false;
  };
  const byKind = {};
  const threads = {};  // 'kind/thread name' -> seconds, for a breakdown
  for (const [pid, p] of processes) {
    if (!descends(pid)) continue;
    byKind[p.kind] = (byKind[p.kind] ?? 0) + p.cpu;
    if (withThreads) addThreadSeconds(pid, p.kind, threads);
  }
  return withThreads ? { byKind, threads } : byKind;
}

// The CPU time of each of a process's threads, added up by thread name
// (Chromium names its threads: CrRendererMain, Compositor, AudioWorklet...).
function addThreadSeconds(pid, kind, threads) {
  let entries = [];
  try {
    entries = fs.readdirSync(`/proc/${pid}/task`);
  } catch {
    return;
  }
  for (const tid of entries) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'latin1');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')).replace(/[0-9]+$/, '');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const key = `${kind}/${name}`;
      threads[key] = (threads[key] ?? 0) + (Number(fields[11]) + Number(fields[12])) / 100;
    } catch {
      // gone meanwhile
    }
  }
}
