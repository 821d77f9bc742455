// The web version in headless Chromium: the page starts, shows the start-up report
// and the main screen, keeps drive C: across a reload, translates and runs a typed
// program, saves it with F2 into the browser's storage, stops an endless run with
// Esc and ends with the farewell.
// Every wait is a deadline on the clock.
//   node smoke_test.mjs SITE_FOLDER      (CHROMIUM names the browser, default chromium)
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import {
  deadlineMs, openSite, pressWith, reloadAndStay, screenHas, screenLacks, screenRows,
  translateForRun, typeText, waitForMainScreen, waitForPage, waitForScreen,
} from './page_driver.mjs';

const site = process.argv[2] || fileURLToPath(new URL('../build/web/site', import.meta.url));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tivelka-web-'));
let opened, page, url;

before(async () => {
  opened = await openSite(site, scratch);
  ({ page, url } = opened);
});

after(async () => {
  if (opened) await opened.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

function driveFile(name) {
  return page.evaluate(name => window.tivelkaPage.driveFile(name), name);
}

async function closeAboutBox() {
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the editor without the About box', screenLacks('О программе'));
}

// A program that writes 5 to the board, as typed into the editor and as saved.
const program = 'ENT\nLDA (A)\nIPRT\nHLT\nA: DW 5';
const savedProgram = program.replace(/\n/g, '\r\n') + '\x1a';
// A run that never ends by itself: the accumulator counts up to 1 and starts again.
const endlessLoop = 'ENT\nL: LDA (M)\nN: ADD (ONE)\nJPNP N\nJMP L\nM: DW -2047\nONE: DW 1';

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
  const heldSince = Date.now();
  while (!heldTable) {
    assert.ok(Date.now() - heldSince < deadlineMs, 'the page never asked for RANDOM.ZKR');
    await new Promise(resolve => setTimeout(resolve, 20));
  }
  await page.evaluate(() => {
    const host = window.tivelkaPage.host;
    const write = host.write;
    const decoder = new TextDecoder();
    window.transcript = '';
    host.write = bytes => {
      window.transcript += decoder.decode(bytes, { stream: true });
      write(bytes);
    };
  });
  const releasedAt = await page.evaluate(() => performance.now());
  await heldTable.continue();
  page.off('request', onRequest);
  await page.setRequestInterception(false);

  await waitForMainScreen(page);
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

test('a file uploaded into C: is kept across a reload and can be downloaded', async () => {
  const name = 'HELLO.ZKS';
  const text = '; kept in the browser\r\n';
  const upload = path.join(scratch, name);
  fs.writeFileSync(upload, text);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload')]);
  await chooser.accept([upload]);
  await waitForPage(page, 'the upload is kept',
    name => document.getElementById('drive-note').textContent.includes(name + ' загружен на C:'),
    name);

  await page.reload();
  await waitForMainScreen(page);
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

test('a typed program translates and runs with F9 and the board shows its output', async () => {
  await page.click('#screen');
  await closeAboutBox();
  await typeText(page, program);
  await waitForScreen(page, 'the typed program in the editor',
    rows => rows[2].startsWith('║ENT ') && rows[6].startsWith('║A: DW 5 '));
  await translateForRun(page);
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the run\'s end', screenHas('Исполнение завершено успешно.'));
  // The board's bottom line, right of the processor-state window.
  assert.match((await screenRows(page))[22], /║║ {2}5 {9}║$/);
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the result box closed', screenLacks('Исполнение завершено'));
});

test('a file saved with F2 is still there after a reload', async () => {
  await page.keyboard.press('F2');
  await waitForScreen(page, 'the save form', screenHas('Записать в файл'));
  await typeText(page, 'SUM.ZKS\n');
  await waitForScreen(page, 'the text under its new name', rows => rows[1].includes(' SUM.ZKS '));

  await page.reload();
  await waitForMainScreen(page);
  assert.equal(await driveFile('SUM.ZKS'), savedProgram);
});

test('Esc stops an endless run while the screen follows it', async () => {
  await page.click('#screen');
  await closeAboutBox();
  await typeText(page, endlessLoop);
  await translateForRun(page);
  await page.keyboard.press('Enter');
  // The processor's window shows the accumulator counting: the page is drawn while
  // the program runs.
  const accumulator = rows => (rows.map(row => /Сумматор: ([0-9A-F]{3});/.exec(row))
    .find(match => match) || [])[1];
  await waitForScreen(page, 'the accumulator during the run', rows => {
    const shown = accumulator(rows);
    return shown !== undefined && shown !== '000';
  });
  await page.keyboard.press('Escape');
  await waitForScreen(page, 'the interrupted run', screenHas('Исполнение прервано!'));
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the result box closed', screenLacks('Исполнение прервано!'));
});

test('a reload with an unsaved text is asked about first, and staying keeps it', async () => {
  const answer = await reloadAndStay(page);
  assert.equal(answer, 'beforeunload');
  await waitForScreen(page, 'the loop still in the editor', screenHas('JPNP N'));
  assert.equal(await page.evaluate(() => window.tivelkaPage.isRunning()), true);
});

test('Alt-X, ДА and no save end the program with the farewell and how to start again',
  async () => {
    await pressWith(page, 'Alt', 'KeyX');
    await waitForScreen(page, 'the exit question', screenHas('Вы хотите закончить работу'));
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.press('Enter');
    // The typed loop was never saved.
    await waitForScreen(page, 'the offer to save the text', screenHas('Текст не записан!!!'));
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('Enter');
    const rows = await waitForScreen(page, 'farewell',
      screenHas('Чтобы начать снова, обновите страницу.'));
    assert.ok(screenHas('До встречи.')(rows), rows.join('\n'));
    assert.equal(await page.evaluate(() => window.tivelkaPage.isRunning()), false);
  });
