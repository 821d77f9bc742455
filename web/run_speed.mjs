// How fast an interactive run goes in the browser: three nested counting loops
// (168 million instructions, nothing printed) typed into the editor,
// translated, and run with F9; the time from the key that starts the run to the
// result box, taken in the page. The native program's figure for the same loop comes
// from `tivelka_bench --benchmark_filter=interactiveRun/countingLoopsTextView`.
//   node run_speed.mjs SITE_FOLDER [ROUNDS]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  deadlineMs, openSite, screenHas, screenLacks, translateForRun, typeText, waitForMainScreen,
  waitForScreen,
} from './page_driver.mjs';

const [site, roundsText = '3'] = process.argv.slice(2);
if (!site) {
  console.error('usage: node run_speed.mjs SITE_FOLDER [ROUNDS]');
  process.exit(2);
}

// Each loop counts from -2047 up past 0; the outer one runs 20 times. The counters
// are set at the start, so that every run is the same.
const countingLoops = [
  'ENT', 'LDA (KS)', 'STA (K)', 'L0: LDA (M)', 'STA (C)', 'L1: LDA (M)', 'L2: ADD (ONE)',
  'JPNP L2', 'LDA (C)', 'ADD (ONE)', 'STA (C)', 'JPNP L1', 'LDA (K)', 'ADD (ONE)', 'STA (K)',
  'JPNP L0', 'HLT', 'M: DW -2047', 'ONE: DW 1', 'C: DW 0', 'KS: DW -19', 'K: DW 0',
].join('\n');
// Instructions executed, counted as the loops above run them.
const countingLoopsSteps = 3 + 20 * (2 + 2048 * (1 + 2 * 2048 + 4) + 4);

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
  for (let round = 0; round < Number(roundsText); ++round) {
    // The key that starts the run (Enter on the translation's box, then F9) and the
    // first frame that shows the result box, both on the page's clock.
    await page.evaluate(() => {
      window.runStartedAt = null;
      document.addEventListener('keydown', () => { window.runStartedAt = performance.now(); },
        { capture: true, once: true });
    });
    await page.keyboard.press(round === 0 ? 'Enter' : 'F9');
    const ended = await page.waitForFunction(() => {
      const shown = window.tivelkaPage.screenText().some(row => row.includes('Исполнение завершено'));
      return shown && performance.now();
    }, { timeout: 10 * deadlineMs, polling: 'raf' });
    const endedAt = await ended.jsonValue();
    const started = await page.evaluate(() => window.runStartedAt);
    const seconds = (endedAt - started) / 1000;
    console.log(`run ${round + 1}: ${seconds.toFixed(3)} s, ` +
                `${(countingLoopsSteps / seconds / 1e6).toFixed(1)} million instructions a second`);
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'the result box closed', screenLacks('Исполнение завершено'));
  }
} finally {
  await opened.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
