// The web version in headless Chromium: the page starts, shows the start-up report
// and the main screen, takes keys, keeps drive C: across a reload and ends with the
// farewell. Every wait is a deadline on the clock.
//   node smoke_test.mjs SITE_FOLDER      (CHROMIUM names the browser, default chromium)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve } from './serve.mjs';

const site = process.argv[2] || fileURLToPath(new URL('../build/web/site', import.meta.url));
const deadlineMs = 30000;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tivelka-web-'));
let server, browser, page, url;

before(async () => {
  server = await serve(site);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: path.join(scratch, 'profile'),
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
  page = await browser.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// --- What the tests read and do on the page.

function screenRows() { return page.evaluate(() => window.tivelkaPage.screenText()); }

async function waitForScreen(description, predicate) {
  const started = Date.now();
  for (;;) {
    const rows = await screenRows();
    if (predicate(rows)) return rows;
    if (Date.now() - started > deadlineMs)
      assert.fail(`no ${description} within ${deadlineMs} ms; the screen:\n${rows.join('\n')}`);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

function waitForPage(description, predicate, ...args) {
  return page.waitForFunction(predicate, { timeout: deadlineMs, polling: 50 }, ...args)
    .catch(error => assert.fail(`${description}: ${error.message}`));
}

const screenHas = text => rows => rows.some(row => row.includes(text));

// The program has drawn the main screen and waits for a key with nothing unread.
// TODO(shell): once the shell draws its menus and windows, look for them here too.
async function waitForMainScreen() {
  await waitForPage('the program waits for a key',
    () => window.tivelkaPage && window.tivelkaPage.isWaitingForKey() &&
          window.tivelkaPage.host.input.length === 0);
  return waitForScreen('main screen', rows => !screenHas('Определение конфигурации')(rows));
}

async function pressAltX() {
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyX');
  await page.keyboard.up('Alt');
}

function driveFile(name) {
  return page.evaluate(name => {
    const file = Module.tivelkaDrive + '/' + name;
    return FS.analyzePath(file).exists ? new TextDecoder().decode(FS.readFile(file)) : null;
  }, name);
}

// --- The tests, in order: each goes on from where the one before left the page.

test('the page starts with the start-up report, then the main screen', async () => {
  // The program starts once the dissolve table has come: held back until the test
  // watches everything written to the terminal, so that the report is not missed.
  let heldTable = null;
  await page.setRequestInterception(true);
  const onRequest = request => {
    if (request.url().endsWith('/RANDOM.ZKR') && !heldTable) heldTable = request;
    else request.continue();
  };
  page.on('request', onRequest);
  await page.goto(url);
  await waitForPage('the dissolve table is asked for', () => true);
  const heldSince = Date.now();
  while (!heldTable) {
    assert.ok(Date.now() - heldSince < deadlineMs, 'the page never asked for RANDOM.ZKR');
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  await page.evaluate(() => {
    const host = window.tivelkaPage.host;
    const { write, type, waitForInput } = host;
    const decoder = new TextDecoder();
    window.transcript = '';
    window.typed = '';
    window.keyWaits = 0;
    host.write = bytes => {
      window.transcript += decoder.decode(bytes, { stream: true });
      write(bytes);
    };
    host.type = text => {
      window.typed += text;
      type(text);
    };
    host.waitForInput = timeoutMs => {
      ++window.keyWaits;
      return waitForInput(timeoutMs);
    };
  });
  const releasedAt = await page.evaluate(() => performance.now());
  await heldTable.continue();
  page.off('request', onRequest);
  await page.setRequestInterception(false);

  await waitForMainScreen();
  const { firstKeyWait, tableAskedAt } = await page.evaluate(() => ({
    firstKeyWait: window.tivelkaPage.timings.firstKeyWait,
    tableAskedAt: performance.getEntriesByType('resource')
      .find(entry => entry.name.endsWith('/RANDOM.ZKR')).startTime,
  }));
  const coldStart = Math.round(firstKeyWait - (releasedAt - tableAskedAt));
  console.log(`time to the main screen on a first visit: ${coldStart} ms (the hold left out)`);
  // The text of everything drawn, colours and cursor moves left out.
  const transcript = (await page.evaluate(() => window.transcript))
    .replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '');
  assert.match(transcript, /Определение конфигурации/);
  assert.match(transcript, /VGA/);
});

test('a typed key reaches the program', async () => {
  const keyWaits = await page.evaluate(() => window.keyWaits);
  await page.keyboard.type('a');
  // Taken from the queue, and the program waits for the next key.
  await waitForPage('the key is taken',
    before => window.keyWaits > before && window.tivelkaPage.isWaitingForKey() &&
              window.tivelkaPage.host.input.length === 0,
    keyWaits);
  assert.equal(await page.evaluate(() => window.typed), 'a');
});

test('a file uploaded into C: is kept across a reload and can be downloaded', async () => {
  const name = 'HELLO.ZKS';
  const text = '; kept in the browser\r\n';
  const upload = path.join(scratch, name);
  fs.writeFileSync(upload, text);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload')]);
  await chooser.accept([upload]);
  await waitForPage('the upload is kept',
    name => document.getElementById('drive-note').textContent.includes(name + ' загружен на C:'),
    name);

  await page.reload();
  await waitForMainScreen();
  const firstKeyWait = await page.evaluate(() => window.tivelkaPage.timings.firstKeyWait);
  console.log(`time to the main screen after a reload: ${Math.round(firstKeyWait)} ms`);
  assert.equal(await driveFile(name), text);

  const downloads = path.join(scratch, 'downloads');
  fs.mkdirSync(downloads);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
  await page.focus('#drive-files');
  await page.select('#drive-files', name);
  await page.click('#download');
  const saved = path.join(downloads, name);
  const started = Date.now();
  while (!fs.existsSync(saved)) {
    assert.ok(Date.now() - started < deadlineMs, 'the download never came');
    await new Promise(resolve => setTimeout(resolve, 50));
  }
  assert.equal(fs.readFileSync(saved, 'utf8'), text);
});

// TODO(shell): these need the editor, the translator's commands and run control in
// the shell. Each is written as the steps a pupil takes; drop `skip` when they work.
const needsShell = { skip: 'needs the editor and run control of the shell' };

test('a typed program translates and runs with F9 and the board shows its output', needsShell,
  async () => {
    // Type a program that writes to the board into the editor, press F9, then wait
    // for the board's output: waitForScreen('board output', screenHas(...)).
  });

test('a file saved with F2 is still there after a reload', needsShell, async () => {
  // Type a line, press F2 and give a name in the save dialog, reload, and find the
  // file with driveFile(name).
});

test('Alt-X ends the program with the farewell and how to start again', async () => {
  await page.click('#screen');
  await pressAltX();
  // TODO(shell): answer the exit question (Yes) here once the shell asks it.
  await waitForScreen('farewell', screenHas('Чтобы начать снова, обновите страницу.'));
  assert.equal(await page.evaluate(() => window.tivelkaPage.isRunning()), false);
});
