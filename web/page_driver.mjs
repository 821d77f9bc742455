// Drives the built page in headless Chromium for the smoke test and the run-speed
// measurement: the page served from a folder, its screen read from xterm.js's
// buffer, keys pressed as a browser delivers them from a real keyboard. Every wait
// is a deadline on the clock.
import assert from 'node:assert/strict';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

export const deadlineMs = 30000;

const pause = ms => new Promise(resolve => setTimeout(resolve, ms));

// Headless Chromium (CHROMIUM names it) with its profile in `profile`; with
// `pixelRatio`, on a screen of that device pixel ratio, its pages as large as their
// window (as a user's browser has them, not emulated).
export function launchBrowser(profile, { pixelRatio } = {}) {
  const screen = pixelRatio ? [`--force-device-scale-factor=${pixelRatio}`] : [];
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', ...screen],
    ...(pixelRatio ? { defaultViewport: null } : {}),
    // A user's browser runs in a UTF-8 locale: in the C locale (a bare `env -i`, a
    // fresh machine) Chromium leaves out a chosen file whose name is not ASCII.
    env: { ...process.env, LC_ALL: 'C.UTF-8' },
  });
}

// The page's server and a browser with its profile in `profileFolder`; `close()`
// ends both.
export async function openSite(site, profileFolder) {
  const server = await serve(site);
  const browser = await launchBrowser(path.join(profileFolder, 'profile'));
  const page = await browser.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
  return {
    page,
    url: `http://127.0.0.1:${server.address().port}/`,
    async close() {
      await browser.close();
      server.close();
    },
  };
}

export function screenRows(page) { return page.evaluate(() => window.tivelkaPage.screenText()); }

export const screenHas = text => rows => rows.some(row => row.includes(text));
export const screenLacks = text => rows => !screenHas(text)(rows);

export async function waitForScreen(page, description, predicate, timeoutMs = deadlineMs) {
  const started = Date.now();
  for (;;) {
    const rows = await screenRows(page);
    if (predicate(rows)) return rows;
    if (Date.now() - started > timeoutMs)
      assert.fail(`no ${description} within ${timeoutMs} ms; the screen:\n${rows.join('\n')}`);
    await pause(50);
  }
}

export function waitForPage(page, description, predicate, ...args) {
  return page.waitForFunction(predicate, { timeout: deadlineMs, polling: 50 }, ...args)
    .catch(error => assert.fail(`${description}: ${error.message}`));
}

// The program waits for a key and has read every key given to it.
export function waitForKeyWait(page) {
  return waitForPage(page, 'the program waits for a key',
    () => window.tivelkaPage && window.tivelkaPage.isWaitingForKey());
}

// The main screen as the program starts: the status line and the About box over it.
export async function waitForMainScreen(page) {
  await waitForKeyWait(page);
  return waitForScreen(page, 'main screen with the About box',
    rows => screenHas('F10 Меню')(rows) && screenHas('О программе')(rows));
}

// The keys of a US keyboard that give each character, Shift held where it is needed.
const shiftedSymbols = { '(': 'Digit9', ')': 'Digit0', ':': 'Semicolon', '+': 'Equal',
  '_': 'Minus', '"': 'Quote' };
const plainSymbols = { ' ': 'Space', '\n': 'Enter', '.': 'Period', ',': 'Comma',
  ';': 'Semicolon', '-': 'Minus', '=': 'Equal', '\\': 'Backslash', "'": 'Quote', '/': 'Slash' };

function keyOf(character) {
  if (/^[a-z]$/.test(character)) return { code: 'Key' + character.toUpperCase(), shift: false };
  if (/^[A-Z]$/.test(character)) return { code: 'Key' + character, shift: true };
  if (/^[0-9]$/.test(character)) return { code: 'Digit' + character, shift: false };
  if (character in shiftedSymbols) return { code: shiftedSymbols[character], shift: true };
  if (character in plainSymbols) return { code: plainSymbols[character], shift: false };
  throw new Error(`no key on the keyboard types ${JSON.stringify(character)}`);
}

// Types `text` key by key, as fingers on a US keyboard would.
export async function typeText(page, text) {
  for (const character of text) {
    const { code, shift } = keyOf(character);
    if (shift) await page.keyboard.down('Shift');
    await page.keyboard.press(code);
    if (shift) await page.keyboard.up('Shift');
  }
}

export async function pressWith(page, modifier, code) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(code);
  await page.keyboard.up(modifier);
}

// With a text in the editor that was never translated: F9, ДА to translate it, and
// the translation's box waits for the key that starts the run.
export async function translateForRun(page) {
  await page.keyboard.press('F9');
  await waitForScreen(page, 'the question to translate', screenHas('Программа не откомпилирована'));
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the translation', screenHas('Компиляция завершена успешно.'));
  await waitForKeyWait(page);
}

// Reloads the page as a user would and stays if the browser asks first: the kind of
// the question ('beforeunload'), or 'no question' when none came in time.
export async function reloadAndStay(page) {
  const asked = new Promise(resolve => page.once('dialog', async dialog => {
    const kind = dialog.type();
    await dialog.dismiss();
    resolve(kind);
  }));
  await page.evaluate(() => { setTimeout(() => location.reload(), 0); });
  let timer;
  const timeout = new Promise(resolve => { timer = setTimeout(resolve, deadlineMs, 'no question'); });
  const answer = await Promise.race([asked, timeout]);
  clearTimeout(timer);
  return answer;
}
