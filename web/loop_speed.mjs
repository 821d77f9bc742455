// The decoded run loop alone (bench/loop_speed/loop_speed.cpp) in headless Chromium
// and as a native program, round for round in turn, so that both meet the same load
// of the machine: the most that a run in the browser can reach against the native
// program. The browser build's copy is built with its tests (`./web.sh --test`).
//   node loop_speed.mjs WEB_BUILD NATIVE_BUILD [ROUNDS]   (6 rounds by default)
//   node loop_speed.mjs --help      print this
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { scriptArguments, wholeNumber } from './script_arguments.mjs';
import { serve } from './serve.mjs';

const [webBuild, nativeBuild, roundsText = '6'] = scriptArguments(import.meta.url, 2, 3);
const rounds = wholeNumber(import.meta.url, roundsText, 'ROUNDS', 1, 1000);
// The browser's driver (puppeteer-core, which ./web.sh --test installs) only once the
// command line is right.
const { deadlineMs, launchBrowser } = await import('./page_driver.mjs');
// Each program makes several rounds and the best counts: the first rounds in the
// browser run before its engine has optimised the loop.
const roundsPerRun = 6;

const rateOf = lines => Math.max(...lines.map(line => Number(/([0-9.]+) million/.exec(line)[1])));

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tivelka-loop-'));
const site = path.join(scratch, 'site');
fs.mkdirSync(site);
for (const name of ['tivelka_loop_speed.js', 'tivelka_loop_speed.wasm'])
  fs.copyFileSync(path.join(webBuild, 'loop_speed', name), path.join(site, name));
fs.writeFileSync(path.join(site, 'index.html'),
  `<!doctype html><script>var Module = { arguments: ['${roundsPerRun}'], ` +
  `print: line => (window.lines = window.lines || []).push(line) };</script>` +
  '<script src="tivelka_loop_speed.js"></script>');
const server = await serve(site);
const browser = await launchBrowser(path.join(scratch, 'profile'));
const browserRates = [];
const nativeRates = [];
try {
  for (let round = 1; round <= rounds; ++round) {
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForFunction(count => window.lines && window.lines.length >= count,
      { timeout: 10 * deadlineMs }, roundsPerRun);
    const inBrowser = rateOf(await page.evaluate(() => window.lines));
    await page.close();
    const native = rateOf(execFileSync(path.join(nativeBuild, 'tivelka_loop_speed'),
      [String(roundsPerRun)], { encoding: 'utf8' }).trim().split('\n'));
    browserRates.push(inBrowser);
    nativeRates.push(native);
    console.log(`round ${round}: browser ${inBrowser.toFixed(1)}, native ${native.toFixed(1)} ` +
                `million instructions a second, browser/native ${(inBrowser / native).toFixed(2)}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
// The machine may be shared: the best of each is what each makes of an idle one.
const best = rates => Math.max(...rates);
const median = rates => [...rates].sort((a, b) => a - b)[rates.length >> 1];
for (const [name, of] of [['best', best], ['median', median]])
  console.log(`${name}: browser ${of(browserRates).toFixed(1)}, native ${of(nativeRates).toFixed(1)}, ` +
              `browser/native ${(of(browserRates) / of(nativeRates)).toFixed(2)}`);
