// How fast an interactive run goes in the browser: three nested counting loops
// (168 million instructions, nothing printed) typed into the editor,
// translated, and run with F9; the time from the key that starts the run to the
// result box in the terminal, taken in the page. With a native benchmark program,
// the native interactive run of the same loop (`interactiveRun/countingLoopsTextView`)
// runs after each round in the browser, so that both meet the same load of the
// machine, and the best and the median of each and their ratios close the report.
//   node run_speed.mjs SITE_FOLDER [ROUNDS] [BUILD/tivelka_bench]   (3 rounds by default)
//   node run_speed.mjs --help      print this
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { scriptArguments, wholeNumber } from './script_arguments.mjs';

const [site, roundsText = '3', nativeBench] = scriptArguments(import.meta.url, 1, 3);
const rounds = wholeNumber(import.meta.url, roundsText, 'ROUNDS', 1, 1000);
// The browser's driver (puppeteer-core, which ./web.sh --test installs) only once the
// command line is right.
const {
  deadlineMs, openSite, screenHas, screenLacks, translateForRun, typeText, waitForMainScreen,
  waitForScreen,
} = await import('./page_driver.mjs');

// Each loop counts from -2047 up past 0; the outer one runs 20 times. The counters
// are set at the start, so that every run is the same.
const countingLoops = [
  'ENT', 'LDA (KS)', 'STA (K)', 'L0: LDA (M)', 'STA (C)', 'L1: LDA (M)', 'L2: ADD (ONE)',
  'JPNP L2', 'LDA (C)', 'ADD (ONE)', 'STA (C)', 'JPNP L1', 'LDA (K)', 'ADD (ONE)', 'STA (K)',
  'JPNP L0', 'HLT', 'M: DW -2047', 'ONE: DW 1', 'C: DW 0', 'KS: DW -19', 'K: DW 0',
].join('\n');
// Instructions executed, counted as the loops above run them.
const countingLoopsSteps = 3 + 20 * (2 + 2048 * (1 + 2 * 2048 + 4) + 4);

// Seconds a native interactive run of the loops takes (the mean of the benchmark's
// three).
function nativeRunSeconds() {
  const report = JSON.parse(execFileSync(nativeBench, [
    '--benchmark_filter=^interactiveRun/countingLoopsTextView/', '--benchmark_format=json',
  ], { encoding: 'utf8' }));
  const [run] = report.benchmarks;
  if (!run || run.time_unit !== 'ms') throw new Error('the native benchmark gave no run');
  return run.real_time / 1000;
}

const rate = seconds => `${(countingLoopsSteps / seconds / 1e6).toFixed(1)} million instructions a second`;
const median = values => [...values].sort((a, b) => a - b)[values.length >> 1];
const browserSeconds = [];
const nativeSeconds = [];

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tivelka-speed-'));
const opened = await openSite(site, scratch);
try {
  const { page, url } = opened;
  await page.goto(url);
  await waitForMainScreen(page);
  await page.click('#screen');
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the editor', screenLacks('О программе'));
  await typeText(page, countingLoops);
  await translateForRun(page);
  for (let round = 0; round < rounds; ++round) {
    // From the key that starts the run (Enter on the translation's box, then F9) to
    // the output that puts the result box into the terminal, both on the page's
    // clock: the frame that then shows it is the browser's business, as a terminal's
    // is for the native program.
    await page.evaluate(() => {
      const { term, host, screenText } = window.tivelkaPage;
      window.runStartedAt = window.runEndedAt = null;
      document.addEventListener('keydown', () => { window.runStartedAt = performance.now(); },
        { capture: true, once: true });
      host.write = bytes => term.write(bytes, () => {
        const shown = screenText().some(row => row.includes('Исполнение завершено'));
        if (window.runEndedAt === null && shown) window.runEndedAt = performance.now();
      });
    });
    await page.keyboard.press(round === 0 ? 'Enter' : 'F9');
    const ended = await page.waitForFunction(() => window.runEndedAt,
      { timeout: 10 * deadlineMs, polling: 50 });
    const endedAt = await ended.jsonValue();
    const started = await page.evaluate(() => window.runStartedAt);
    const seconds = (endedAt - started) / 1000;
    browserSeconds.push(seconds);
    let line = `run ${round + 1}: ${seconds.toFixed(3)} s, ${rate(seconds)}`;
    if (nativeBench) {
      const native = nativeRunSeconds();
      nativeSeconds.push(native);
      line += `; native ${native.toFixed(3)} s, ${rate(native)}`;
    }
    console.log(line);
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'the result box closed', screenLacks('Исполнение завершено'));
  }
} finally {
  await opened.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
if (nativeBench) {
  const best = values => Math.min(...values);
  console.log(`best: browser ${best(browserSeconds).toFixed(3)} s, native ` +
              `${best(nativeSeconds).toFixed(3)} s, browser/native ` +
              `${(best(nativeSeconds) / best(browserSeconds)).toFixed(2)}`);
  console.log(`median: browser ${median(browserSeconds).toFixed(3)} s, native ` +
              `${median(nativeSeconds).toFixed(3)} s, browser/native ` +
              `${(median(nativeSeconds) / median(browserSeconds)).toFixed(2)}`);
}
