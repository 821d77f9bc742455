// The web version as a classroom uses it, in headless Chromium with only keys and
// clicks a user can produce: the server against bad requests, the screen fitted to
// the window (no seams at fractional pixel ratios, the hint to turn a phone), no
// class panel on static hosting, the on-screen keys, the keyboard's way to the
// buttons and back, Esc and the keys right after it, the leave question for unsaved code, one tab owning drive C: (with Web
// Locks and with the lease that stands in for them) and no file lost in the move, nor
// when the owner sleeps through its lease, uploads that replace nothing, a link that
// carries a program and one the program could not open, a second visit offline, and
// the folder that `--dist` writes, served and started. Every wait is a deadline on
// the clock.
//   node classroom_test.mjs SITE_FOLDER
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { deflateRawSync } from 'node:zlib';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { makeDist } from './make_dist.mjs';
import {
  deadlineMs, launchBrowser, reloadAndStay, screenHas, screenLacks, screenRows, typeText,
  waitForMainScreen, waitForPage, waitForScreen,
} from './page_driver.mjs';
import { serve } from './serve.mjs';

const site = process.argv[2] || fileURLToPath(new URL('../build/web/site', import.meta.url));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tivelka-class-'));
let browser, server, url;

before(async () => {
  server = await serve(site);
  url = `http://127.0.0.1:${server.address().port}/`;
  browser = await launchBrowser(path.join(scratch, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// A page of its own browser context (its own storage), `prepare` run before each load.
async function freshPage(prepare) {
  const context = await browser.createBrowserContext();
  return { context, page: await newTab(context, prepare) };
}

// A new tab of the context, `prepare` run before each load.
async function newTab(context, prepare) {
  const page = await context.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
  if (prepare) await page.evaluateOnNewDocument(prepare);
  return page;
}

function driveNames(page) { return page.evaluate(() => window.tivelkaPage.driveNames()); }

function driveFile(page, name) {
  return page.evaluate(name => window.tivelkaPage.driveFile(name), name);
}

async function closeAboutBox(page) {
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the editor without the About box', screenLacks('О программе'));
}

async function saveAs(page, name) {
  await page.keyboard.press('F2');
  await waitForScreen(page, 'the save form', screenHas('Записать в файл'));
  await typeText(page, name + '\n');
  await waitForScreen(page, `the text as ${name}`, rows => rows[1].includes(` ${name} `));
}

async function waitForFile(file) {
  const started = Date.now();
  while (!fs.existsSync(file) || fs.statSync(file).size === 0) {
    assert.ok(Date.now() - started < deadlineMs, `no ${file} within ${deadlineMs} ms`);
    await new Promise(resolve => setTimeout(resolve, 50));
  }
}

// Which part of the page has the keyboard: 'screen', or the id of what has it.
function focused(page) {
  return page.evaluate(() => (document.getElementById('screen').contains(document.activeElement)
    ? 'screen' : document.activeElement.id || document.activeElement.tagName));
}

// A screenshot of the page's cells from column `left` and row `top`, `columns` by
// `rows`, as [r, g, b] of every device pixel; decoded in the page.
async function cellPixels(page, left, top, columns, rows) {
  const clip = await page.evaluate((left, top, columns, rows) => {
    const box = document.querySelector('.xterm-screen').getBoundingClientRect();
    const width = box.width / 80;
    const height = box.height / 25;
    return { x: box.left + left * width, y: box.top + top * height, width: columns * width,
      height: rows * height };
  }, left, top, columns, rows);
  const png = await page.screenshot({ clip, encoding: 'base64' });
  return page.evaluate(async png => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    const canvas = document.createElement('canvas');
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const { data } = context.getImageData(0, 0, image.width, image.height);
    const pixels = [];
    for (let at = 0; at < data.length; at += 4) pixels.push([data[at], data[at + 1], data[at + 2]]);
    return { width: image.width, pixels };
  }, png);
}

// A link to the page carrying a source text named `name`, packed as the page packs one.
function linkWithText(name, text) {
  const packed = Buffer.concat([Buffer.from([0x53, name.length]), Buffer.from(name, 'latin1'),
    Buffer.from(text, 'latin1')]);
  const encoded = deflateRawSync(packed).toString('base64')
    .replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  return url + '#p=' + encoded;
}

async function downloadEverything(page, context, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior',
    { behavior: 'allow', downloadPath: folder, browserContextId: context.id });
  await page.click('#download-all');
  const zip = path.join(folder, 'TIVELKA.zip');
  await waitForFile(zip);
  return zip;
}

function rawRequest(port, line) {
  return new Promise(resolve => {
    const socket = net.connect(port, '127.0.0.1', () => socket.write(line));
    let answer = '';
    socket.on('data', data => { answer += data; });
    socket.on('end', () => resolve(answer.split('\r\n')[0]));
    socket.on('error', error => resolve('error ' + error.message));
  });
}

test('the server answers bad requests with 400 or 404, serves nothing outside, and goes on',
  async () => {
    const port = server.address().port;
    const get = target => rawRequest(port, `GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`);
    const cases = [
      ['//', /^HTTP\/1\.1 (200|400|404)/], ['/%E0%A4%A', /^HTTP\/1\.1 400/],
      ['/../package.json', /^HTTP\/1\.1 404/], ['/%2e%2e/package.json', /^HTTP\/1\.1 404/],
      ['/%2E%2E%2Fpackage.json', /^HTTP\/1\.1 404/], ['/..%5Cpackage.json', /^HTTP\/1\.1 400/],
      ['/etc/passwd', /^HTTP\/1\.1 404/], ['//etc/passwd', /^HTTP\/1\.1 404/],
      ['/index.html%00.js', /^HTTP\/1\.1 400/], ['http://example.org/index.html', /^HTTP\/1\.1 400/],
    ];
    for (const [target, expected] of cases) {
      assert.match(await get(target), expected, target);
      assert.match(await get('/index.html'), /^HTTP\/1\.1 200/, 'after ' + target);
    }
    assert.match(await rawRequest(port, 'NONSENSE\r\n\r\n'), /^HTTP\/1\.1 400/);
    assert.match(await get('/favicon.svg'), /^HTTP\/1\.1 200/);
  });

test('on static hosting the page asks no class route, shows no "Класс" panel and says nothing',
  async () => {
    const { context, page } = await freshPage();
    const said = [];
    const failed = [];
    const asked = [];
    page.on('console', message => {
      if (['error', 'warn'].includes(message.type())) said.push(message.text());
    });
    page.on('response', response => { if (response.status() >= 400) failed.push(response.url()); });
    page.on('request', request => asked.push(request.method() + ' ' + new URL(request.url()).pathname));
    const ownAddressLookedAt = page.waitForResponse(
      response => response.request().method() === 'HEAD', { timeout: deadlineMs });
    await page.goto(url);
    await waitForMainScreen(page);
    await ownAddressLookedAt;
    assert.deepEqual(await page.evaluate(() => ['class-toggle', 'class-panel']
      .map(id => document.getElementById(id).hidden)), [true, true]);
    assert.deepEqual(asked.filter(line => line.includes('/api/') || line.includes('/teacher')), []);
    assert.deepEqual(failed, []);
    assert.deepEqual(said, []);
    await context.close();
  });

test('the screen takes the largest size that fits, at two window sizes and after a resize',
  async () => {
    const { context, page } = await freshPage();
    const missing = [];
    page.on('response', response => { if (response.status() >= 400) missing.push(response.url()); });
    const fit = () => page.evaluate(() => {
      const cells = document.querySelector('.xterm-screen').getBoundingClientRect();
      const toolbar = document.getElementById('toolbar').getBoundingClientRect();
      return { width: cells.width, height: cells.height, right: cells.right, bottom: toolbar.bottom,
        windowWidth: innerWidth, windowHeight: innerHeight };
    });
    const checkFit = (shape, what) => {
      assert.ok(shape.right <= shape.windowWidth && shape.bottom <= shape.windowHeight,
        `${what}: the screen and its buttons fit the window: ${JSON.stringify(shape)}`);
      // Largest: one font size more would not fit, so the screen fills most of one side.
      // (Cells are whole pixels wide: on a narrow window a step is a sixth of the width.)
      assert.ok(shape.width > 0.8 * shape.windowWidth || shape.height > 0.75 * shape.windowHeight,
        `${what}: the screen fills the window: ${JSON.stringify(shape)}`);
      assert.ok(Math.abs(shape.width / shape.height - 80 / 50) < 0.35, `${what}: its shape`);
    };
    await page.setViewport({ width: 1600, height: 900 });
    await page.goto(url);
    await waitForMainScreen(page);
    const large = await fit();
    checkFit(large, '1600x900');
    await page.setViewport({ width: 480, height: 800 });
    await waitForPage(page, 'the screen follows the resize',
      () => document.querySelector('.xterm-screen').getBoundingClientRect().right <= innerWidth);
    const small = await fit();
    checkFit(small, '480x800 after a resize');
    assert.ok(small.width < large.width / 2);
    await page.setViewport({ width: 1024, height: 600 });
    await page.reload();
    await waitForMainScreen(page);
    checkFit(await fit(), '1024x600');
    assert.deepEqual(missing, [], 'every file the page asked for was there');

    // WebGL that the browser draws on the processor is left for the DOM renderer,
    // unless the address asks for it.
    const chosen = await page.evaluate(() => {
      const gl = document.createElement('canvas').getContext('webgl2');
      const info = gl && gl.getExtension('WEBGL_debug_renderer_info');
      return { renderer: window.tivelkaPage.renderer(),
        drawnBy: info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : '' };
    });
    if (/SwiftShader/.test(chosen.drawnBy))
      assert.equal(chosen.renderer, 'dom', 'WebGL drawn on the processor is not used');
    await page.goto(url + '?renderer=webgl');
    await waitForMainScreen(page);

    // A lost WebGL context leaves the DOM renderer drawing the same screen.
    if (await page.evaluate(() => window.tivelkaPage.renderer()) === 'webgl') {
      const before = await page.evaluate(() => window.tivelkaPage.screenText());
      await page.evaluate(() => {
        const gl = [...document.querySelectorAll('#screen canvas')]
          .map(canvas => canvas.getContext('webgl2')).find(context => context);
        gl.getExtension('WEBGL_lose_context').loseContext();
      });
      await waitForPage(page, 'the DOM renderer', () => window.tivelkaPage.renderer() === 'dom');
      assert.ok(await page.$('#screen .xterm-rows span'), 'the DOM renderer draws the rows');
      assert.deepEqual(await page.evaluate(() => window.tivelkaPage.screenText()), before);
      checkFit(await fit(), '1024x600 with the DOM renderer');
    }
    await context.close();
  });

test('the DOM renderer joins its rows at fractional pixel ratios, and a phone held upright is told to turn',
  async () => {
    // The editor's empty window is one blue: a seam between two rows would show the
    // black under the screen in a line of darker pixels.
    const blue = [0, 0, 170];
    for (const ratio of [1.25, 1.5, 2.625]) {
      const { context, page } = await freshPage();
      await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: ratio });
      await page.goto(url + '?renderer=dom');
      await waitForMainScreen(page);
      await closeAboutBox(page);
      const { width, pixels } = await cellPixels(page, 20, 4, 40, 12);
      const off = pixels.findIndex(pixel => pixel.some((value, at) => Math.abs(value - blue[at]) > 24));
      assert.equal(off, -1, `at ${ratio}: pixel (${off % width}, ${Math.floor(off / width)}) is ` +
        `${JSON.stringify(pixels[off])}, not the window's blue`);
      await context.close();
    }

    const { context, page } = await freshPage();
    const turnShown = () => page.$eval('#turn', hint => !hint.hidden);
    await page.setViewport({ width: 412, height: 915, deviceScaleFactor: 2.625 });
    await page.goto(url);
    await waitForMainScreen(page);
    assert.equal(await turnShown(), true, 'upright: the hint to turn');
    await page.setViewport({ width: 915, height: 412, deviceScaleFactor: 2.625 });
    await waitForPage(page, 'the hint gone on the side', () => document.getElementById('turn').hidden);
    await context.close();
  });

test('the on-screen F9 and a sticky Alt with a typed X reach the program as the keys do',
  async () => {
    const { context, page } = await freshPage();
    await page.setViewport({ width: 1280, height: 900 });
    await page.goto(url);
    await waitForMainScreen(page);
    // A download with no file on C: says so.
    await page.click('#download');
    assert.match(await page.$eval('#drive-note', note => note.textContent), /нет файлов|Выберите/);
    await page.click('#keys-toggle');
    await waitForPage(page, 'the key row', () => !document.getElementById('keys').hidden);
    await page.click('#screen');
    await closeAboutBox(page);
    await typeText(page, 'ENT\nHLT');
    await page.click('#keys button[data-key="F9"]');
    await waitForScreen(page, 'the question to translate', screenHas('Программа не откомпилирована'));
    await page.click('#keys button[data-key="Esc"]');
    await waitForScreen(page, 'the question gone', screenLacks('Программа не откомпилирована'));
    await page.click('#keys button[data-key="Alt"]');
    await page.keyboard.press('KeyX');
    await waitForScreen(page, 'the exit question', screenHas('Вы хотите закончить работу'));
    assert.equal(await page.$eval('#keys button[data-key="Alt"]',
      button => button.getAttribute('aria-pressed')), 'false', 'Alt applies to one key only');
    await page.keyboard.press('Escape');
    await waitForScreen(page, 'the exit question gone', screenLacks('Вы хотите закончить работу'));
    // The row's choice is kept; the typed text is given up.
    page.on('dialog', dialog => dialog.accept());
    await page.reload();
    await waitForMainScreen(page);
    assert.equal(await page.$eval('#keys', row => row.hidden), false);
    await context.close();
  });

test('F12 takes the keyboard to the buttons under the screen; Esc and every button give it back',
  async () => {
    const { context, page } = await freshPage();
    await page.goto(url);
    await waitForMainScreen(page);
    assert.equal(await focused(page), 'screen', 'the screen has the keyboard from the start');
    await page.keyboard.press('F12');
    assert.equal(await focused(page), 'keys-toggle');
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'full-screen');
    await page.keyboard.press('Escape');
    assert.equal(await focused(page), 'screen');
    // A button pressed from the keyboard, and one whose file choice is cancelled.
    for (const id of ['keys-toggle', 'share', 'download', 'download-all']) {
      await page.focus('#' + id);
      await page.keyboard.press('Enter');
      await waitForPage(page, `the screen's keyboard after ${id}`,
        () => document.getElementById('screen').contains(document.activeElement));
    }
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload')]);
    await chooser.cancel();
    await waitForPage(page, "the screen's keyboard after a cancelled upload",
      () => document.getElementById('screen').contains(document.activeElement));
    await closeAboutBox(page);
    await typeText(page, 'ENT');
    await waitForScreen(page, 'the typed line', rows => rows[2].startsWith('║ENT '));
    await context.close();
  });

test('Esc reaches the program alone, and the keys typed right after it reach it too', async () => {
  const { context, page } = await freshPage();
  await page.goto(url);
  await waitForMainScreen(page);
  await closeAboutBox(page);
  // Each round opens the save form and leaves it with Esc, then types at once; in
  // every other round the form is not waited for.
  for (let round = 1; round <= 6; ++round) {
    await page.keyboard.press('F2');
    if (round % 2) await waitForScreen(page, 'the save form', screenHas('Записать в файл'));
    await page.keyboard.press('Escape');
    await typeText(page, 'ONE');
    await waitForScreen(page, `the line after round ${round}`,
      rows => screenLacks('Записать в файл')(rows) && rows[2].startsWith('║' + 'ONE'.repeat(round) + ' '));
  }
  await context.close();
});

test('a reload with an unsaved memory image is asked about first', async () => {
  const { context, page } = await freshPage();
  await page.goto(url);
  await waitForMainScreen(page);
  await page.click('#screen');
  await closeAboutBox(page);
  await page.keyboard.press('F5');
  await waitForScreen(page, 'code-editor mode', screenHas('F5 Текст'));
  await page.keyboard.press('Digit7');
  await waitForPage(page, 'the cell changed', () => window.tivelkaPage.unsaved());
  assert.equal(await reloadAndStay(page), 'beforeunload');
  await context.close();
});

// Without Web Locks, as on a page served over plain HTTP.
const withoutLocks = () => { delete Navigator.prototype.locks; };

for (const [kind, prepare] of [['locks', null], ['lease', withoutLocks]]) {
  test(`one tab owns drive C: (${kind}); a move keeps every file saved in either tab`, async () => {
    const { context, page: tabA } = await freshPage(prepare);
    await tabA.goto(url);
    await waitForMainScreen(tabA);
    assert.equal(await tabA.evaluate(() => window.tivelkaPage.ownership.kind), kind);
    await tabA.click('#screen');
    await closeAboutBox(tabA);
    await typeText(tabA, 'ENT\nHLT');
    await saveAs(tabA, 'TABA.ZKS');
    await waitForPage(tabA, 'the saved file in the download list', () =>
      [...document.getElementById('drive-files').options].some(option => option.value === 'TABA.ZKS'));
    await typeText(tabA, '\nNOP');  // left unsaved
    await waitForScreen(tabA, 'the unsaved line', rows => rows[4].startsWith('║NOP '));

    const tabB = await newTab(context, prepare);
    await tabB.goto(url);
    await waitForPage(tabB, 'the notice that another tab has the system',
      () => !document.getElementById('owner').hidden);
    assert.equal(await tabB.evaluate(() => window.tivelkaPage.isRunning()), false);
    await tabB.click('#take-over');
    await waitForMainScreen(tabB);
    const notice = await tabA.$eval('#notice', element => element.textContent);
    assert.match(notice, /перешла в другую вкладку/);
    assert.match(notice, /C:\\TABA\.SAV/);
    assert.equal(await tabA.evaluate(() => window.tivelkaPage.isRunning()), false);
    assert.equal(await driveFile(tabB, 'TABA.SAV'), 'ENT\r\nHLT\r\nNOP\x1a');

    // The keys go to the screen at once, without a click.
    assert.ok(await tabB.evaluate(() => document.getElementById('screen').contains(document.activeElement)),
      'the screen has the keyboard after the move');
    await closeAboutBox(tabB);
    await typeText(tabB, 'ENT');
    await saveAs(tabB, 'TABB.ZKS');

    // Back to A: it waits, takes the drive over, and finds every file.
    await tabA.bringToFront();
    await tabA.reload();
    await waitForPage(tabA, 'the notice in A', () => !document.getElementById('owner').hidden);
    await tabA.click('#take-over');
    await waitForMainScreen(tabA);
    const names = await driveNames(tabA);
    for (const name of ['TABA.ZKS', 'TABA.SAV', 'TABB.ZKS'])
      assert.ok(names.includes(name), `${name} is on C: (${names.join(' ')})`);
    await waitForPage(tabB, 'B stopped', () => !window.tivelkaPage.isRunning());
    // A tab that closes lets a waiting one start by itself.
    const tabC = await newTab(context, prepare);
    await tabC.goto(url);
    await waitForPage(tabC, 'the notice in C', () => !document.getElementById('owner').hidden);
    await tabA.close({ runBeforeUnload: false });
    await tabC.bringToFront();
    await waitForMainScreen(tabC);
    await context.close();
  });
}

test('a shared link opens the same program in a new page and overwrites nothing', async () => {
  const { context, page } = await freshPage();
  await page.goto(url);
  await waitForMainScreen(page);
  await page.click('#screen');
  await closeAboutBox(page);
  const program = 'ENT\nLDA (A)\nIPRT\nHLT\nA: DW 5';
  await typeText(page, program);
  await saveAs(page, 'SUM.ZKS');
  await page.click('#share');
  await waitForPage(page, 'the link', () => document.getElementById('link').value.includes('#p='));
  const link = await page.$eval('#link', input => input.value);
  assert.ok(link.startsWith(url + '#p='), link);
  const saved = await driveFile(page, 'SUM.ZKS');

  // "Скачать всё": every file of C: in one zip.
  const zip = await downloadEverything(page, context, path.join(scratch, 'downloads'));
  const listed = execFileSync('python3', ['-c', 'import sys, zipfile\n' +
    'z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n' +
    'print(z.read("SUM.ZKS").decode("latin-1"), end="")', zip], { encoding: 'latin1' });
  assert.equal(listed, saved);
  await page.close({ runBeforeUnload: false });

  const opened = await newTab(context);
  const asked = [];
  const onRequest = request => asked.push(request.url);
  server.on('request', onRequest);
  await opened.goto(link);
  await waitForMainScreen(opened);
  server.off('request', onRequest);
  const payload = link.slice(link.indexOf('#p=') + 3);
  assert.ok(asked.every(address => !address.includes(payload.slice(0, 16))),
    'the program never went to the server');
  await closeAboutBox(opened);
  await waitForScreen(opened, 'the program as SUM1.ZKS', rows => rows[1].includes(' SUM1.ZKS ') &&
    rows[2].startsWith('║ENT '));
  assert.equal(await driveFile(opened, 'SUM.ZKS'), saved);
  assert.equal(await driveFile(opened, 'SUM1.ZKS'), saved);
  assert.match(await opened.$eval('#notice', element => element.textContent), /SUM1\.ZKS/);
  assert.equal(await opened.evaluate(() => location.hash), '');

  // In code-editor mode the link carries the memory image, and opens in that mode.
  await opened.keyboard.press('F5');
  await waitForScreen(opened, 'code-editor mode', screenHas('F5 Текст'));
  await typeText(opened, '7');
  const changedCell = rows => rows[2].startsWith('║ 00 700  10 000 ');
  const cells = (await waitForScreen(opened, 'the changed cell', changedCell)).slice(2, 8).join('\n');
  await opened.click('#share');
  await waitForPage(opened, 'the image link', () => document.getElementById('link').value.includes('#p='));
  const imageLink = await opened.$eval('#link', input => input.value);
  opened.once('dialog', dialog => dialog.accept());  // the changed image is given up
  await opened.goto('about:blank');
  await opened.goto(imageLink);
  await waitForMainScreen(opened);
  await closeAboutBox(opened);
  // (Once the dissolve has revealed the whole page.)
  await waitForScreen(opened, 'the same cells in code-editor mode',
    rows => screenHas('F5 Текст')(rows) && rows.slice(2, 8).join('\n') === cells);
  assert.match(await opened.$eval('#notice', element => element.textContent), /NONAME\.ZKB/);
  assert.equal((await driveFile(opened, 'NONAME.ZKB')).length, 512);

  // A damaged link says so in one line and the system starts as usual.
  await opened.goto('about:blank');
  await opened.goto(url + '#p=AAAA$$$');
  await waitForMainScreen(opened);
  assert.match(await opened.$eval('#notice', element => element.textContent), /повреждена/);
  await context.close();
});

test('an owner that sleeps through its lease stops, and its work goes beside the new owner\'s file',
  async () => {
    const { context, page: tabA } = await freshPage(withoutLocks);
    await tabA.goto(url);
    await waitForMainScreen(tabA);
    assert.equal(await tabA.evaluate(() => window.tivelkaPage.ownership.kind), 'lease');
    await closeAboutBox(tabA);
    await typeText(tabA, 'ONE');
    await saveAs(tabA, 'A.ZKS');
    await typeText(tabA, '/THREE');  // left unsaved
    await waitForPage(tabA, 'the unsaved text', () => window.tivelkaPage.unsaved());

    // A frozen tab (a background tab, a closed laptop lid) runs nothing: its lease
    // lapses, and a second tab takes the drive by itself.
    const lifecycle = await tabA.createCDPSession();
    await lifecycle.send('Page.setWebLifecycleState', { state: 'frozen' });
    const tabB = await newTab(context, withoutLocks);
    await tabB.goto(url);
    await waitForMainScreen(tabB);
    await closeAboutBox(tabB);
    await tabB.keyboard.press('F3');
    await waitForScreen(tabB, 'the open form', screenHas('Открыть файл'));
    await typeText(tabB, 'A.ZKS\n');
    await waitForScreen(tabB, 'A.ZKS in B', rows => rows[1].includes(' A.ZKS ') && rows[2].startsWith('║ONE '));
    await tabB.keyboard.press('End');
    await typeText(tabB, 'TWO');
    await tabB.keyboard.press('F2');
    await waitForPage(tabB, 'B saved', () => !window.tivelkaPage.unsaved());

    // A wakes and saves at once: it stops instead, and its text goes beside the file.
    await lifecycle.send('Page.setWebLifecycleState', { state: 'active' });
    await tabA.keyboard.press('F2');
    await waitForPage(tabA, 'the notice in A',
      () => /Пока эта вкладка спала/.test(document.getElementById('notice').textContent));
    const notice = await tabA.$eval('#notice', element => element.textContent);
    assert.match(notice, /C:\\A\.SAV/, notice);
    assert.equal(await tabA.evaluate(() => window.tivelkaPage.isRunning()), false);

    // What is stored: B's save, and A's text beside it.
    await tabB.reload();
    await waitForMainScreen(tabB);
    assert.equal(await driveFile(tabB, 'A.ZKS'), 'ONETWO\x1a');
    assert.equal(await driveFile(tabB, 'A.SAV'), 'ONE/THREE\x1a');
    await context.close();
  });

test('an upload replaces nothing, takes the names and sizes the program can open, and says which',
  async () => {
    const { context, page } = await freshPage();
    await page.goto(url);
    await waitForMainScreen(page);
    await closeAboutBox(page);
    await typeText(page, 'ENT');
    await saveAs(page, 'SUMMA.ZKS');
    await typeText(page, '\nNOP');  // left unsaved

    const folder = path.join(scratch, 'uploads');
    fs.mkdirSync(folder, { recursive: true });
    const uploads = { 'SUMMA.ZKS': 'HLT\r\n', 'my long program name.zks': 'NOP\r\n',
      'big.zks': 'a'.repeat(30000), 'CON.ZKS': 'ENT\r\n' };
    for (const [name, text] of Object.entries(uploads)) fs.writeFileSync(path.join(folder, name), text);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload')]);
    await chooser.accept(Object.keys(uploads).map(name => path.join(folder, name)));
    await waitForPage(page, 'the line on every upload',
      () => /CON\.ZKS/.test(document.getElementById('drive-note').textContent));
    const said = await page.$eval('#drive-note', note => note.textContent);
    assert.match(said, /SUMMA\.ZKS на C: уже есть: загруженный файл записан рядом как SUMMA1\.ZKS\./);
    assert.match(said, /Имя «my long program name\.zks» не в форме ИМЯ\.РАС .*как NONAME\.ZKS\./);
    assert.match(said, /Файл «big\.zks» не загружен: текст в нём длиннее 20000 байт/);
    assert.match(said, /Файл CON\.ZKS загружен на C:\./);

    assert.equal(await driveFile(page, 'SUMMA.ZKS'), 'ENT\x1a');
    assert.equal(await driveFile(page, 'SUMMA1.ZKS'), uploads['SUMMA.ZKS']);
    assert.equal(await driveFile(page, 'NONAME.ZKS'), uploads['my long program name.zks']);
    assert.ok(!(await driveNames(page)).some(name => /^BIG/i.test(name)));
    assert.ok(await page.evaluate(() => window.tivelkaPage.unsaved()), 'the open text is still unsaved');
    // The open form lists what was uploaded (the unsaved text given up: НЕТ).
    await page.keyboard.press('F3');
    await waitForScreen(page, 'the question on the unsaved text', screenHas('Текст не записан!!!'));
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
    await waitForScreen(page, 'NONAME.ZKS in the open form',
      rows => screenHas('Открыть файл')(rows) && screenHas('NONAME.ZKS')(rows));
    await page.keyboard.press('Escape');

    // "Скачать всё" gives CON.ZKS a name Windows takes, and says so.
    const zip = await downloadEverything(page, context, path.join(scratch, 'upload-zip'));
    const stored = execFileSync('python3', ['-c', 'import sys, zipfile\n' +
      'z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None\n' +
      'print(" ".join(sorted(z.namelist())))\nprint(z.read("CON_.ZKS").decode("latin-1"), end="")', zip],
    { encoding: 'latin1' });
    assert.equal(stored, 'CON_.ZKS NONAME.ZKS SUMMA.ZKS SUMMA1.ZKS\n' + uploads['CON.ZKS']);
    assert.match(await page.$eval('#drive-note', note => note.textContent), /CON\.ZKS — как CON_\.ZKS/);
    await context.close();
  });

test('a link opens only what the editor can: 20,001 bytes of text are refused, 20,000 and 0x1A open',
  async () => {
    const { context, page } = await freshPage();
    await page.goto(linkWithText('BIG.ZKS', 'N'.repeat(20001)));
    await waitForMainScreen(page);
    assert.match(await page.$eval('#notice', element => element.textContent), /длиннее 20000 байт/);
    assert.ok(!(await driveNames(page)).some(name => /^BIG/.test(name)), 'nothing stored');

    await page.goto('about:blank');
    await page.goto(linkWithText('BIG.ZKS', 'NOP\r\n'.repeat(4000) + '\x1a'));
    await waitForMainScreen(page);
    assert.match(await page.$eval('#notice', element => element.textContent), /как BIG\.ZKS\./);
    await closeAboutBox(page);
    await waitForScreen(page, 'the long text in the editor',
      rows => rows[1].includes(' BIG.ZKS ') && rows[2].startsWith('║NOP '));
    await context.close();
  });

test('a second visit starts with the network cut', async () => {
  const { context, page } = await freshPage();
  await page.goto(url);
  await waitForMainScreen(page);
  await waitForPage(page, 'the site cached', async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    return !!(registration && registration.active && registration.active.state === 'activated');
  });
  await page.setOfflineMode(true);
  await page.reload();
  await waitForMainScreen(page);
  const firstKeyWait = await page.evaluate(() => window.tivelkaPage.timings.firstKeyWait);
  console.log(`time to the main screen offline, from the cache: ${Math.round(firstKeyWait)} ms`);
  await page.setOfflineMode(false);
  await context.close();
});

test('the folder that --dist writes is served, precompressed, and starts', async () => {
  const dist = path.join(scratch, 'dist');
  const written = makeDist(site, dist);
  const names = written.map(file => file.name);
  for (const name of ['index.html', 'tivelka.wasm', 'tivelka.wasm.gz', 'tivelka.wasm.br',
    'service-worker.js', 'RANDOM.ZKR'])
    assert.ok(names.includes(name), name);
  const size = suffix => written.filter(file => suffix.test(file.name))
    .reduce((sum, file) => sum + file.size, 0);
  console.log(`download: ${size(/\.(?!gz$|br$)[^.]+$/)} bytes as they are, ` +
    `${size(/\.gz$/)} with gzip, ${size(/\.br$/)} with brotli (small files as they are)`);
  const distServer = await serve(dist);
  try {
    const { context, page } = await freshPage();
    const encodings = {};
    page.on('response', response => {
      encodings[new URL(response.url()).pathname] = response.headers()['content-encoding'];
    });
    await page.goto(`http://127.0.0.1:${distServer.address().port}/`);
    await waitForMainScreen(page);
    assert.equal(encodings['/tivelka.wasm'], 'br');
    await context.close();
  } finally {
    distServer.close();
  }
});
