// The web version as a classroom uses it, in headless Chromium with only keys and
// clicks a user can produce (and, where a fault is wanted, one made in the page or
// its worker): the server against bad requests, the screen fitted to the window
// (frame lines whole and no seams at fractional pixel ratios, real and emulated, in
// both renderers; the hint to turn a phone), no class panel on static hosting, the
// on-screen keys, the keyboard's way to the buttons and back, Esc and the keys right
// after it, the leave question for unsaved code, one tab owning drive C: (with Web
// Locks and with the lease that stands in for them) and no file lost in the move, nor
// when the owner sleeps through its lease, a tab whose storage refuses the lease,
// uploads that replace nothing and show outside names escaped, a link that carries a
// program and one the program could not open, a second visit offline, and the folder
// that `--dist` writes, served and started. Every wait is a deadline on the clock.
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

// How whole the editor's frame lines are drawn, for its left ║ (column 0, rows 5 to
// 14) and its top ═ (row 1, columns 50 to 59, right of its title; both away from the
// cursor): for each line of pixels along a stroke that the white of the stroke mostly
// covers (a pixel column of the ║, a pixel row of the ═), its darkest pixel against
// its median, the worst of them. 1 is a line drawn whole; a break between two cells
// shows as the blue of the window in it.
async function frameJoins(page) {
  const rows = await screenRows(page);
  assert.equal(rows.slice(5, 15).map(row => row[0]).join(''), '║'.repeat(10));
  assert.equal(rows[1].slice(50, 60), '═'.repeat(10));
  const worst = lines => {
    const strokes = lines.map(line => [...line].sort((a, b) => a - b))
      .filter(line => line[line.length >> 1] >= 128);
    assert.ok(strokes.length >= 2, 'the two strokes of a double line');
    return Math.min(...strokes.map(line => line[0] / line[line.length >> 1]));
  };
  // The red of each pixel: 255 in the white of a stroke, 0 in the blue around it.
  const column = await cellPixels(page, 0, 5, 1, 10);
  const height = column.pixels.length / column.width;
  const upright = Array.from({ length: column.width }, (_, x) =>
    Array.from({ length: height }, (_, y) => column.pixels[y * column.width + x][0]));
  const row = await cellPixels(page, 50, 1, 10, 1);
  const across = Array.from({ length: row.pixels.length / row.width }, (_, y) =>
    row.pixels.slice(y * row.width, (y + 1) * row.width).map(pixel => pixel[0]));
  return { '║': worst(upright), '═': worst(across) };
}

// The glyphs of a ║ reach into the rows above and below, so that nothing of the
// window shows between them; those of a ═ meet as the font has them, where a cell's
// edge inside a device pixel leaves that pixel a little paler (to about four fifths).
const joinedAtLeast = { '║': 0.9, '═': 0.75 };

function assertJoined(joins, what) {
  for (const [line, worst] of Object.entries(joins)) {
    assert.ok(worst >= joinedAtLeast[line],
      `${what}: the ${line} breaks (a pixel at ${worst.toFixed(2)} of its line)`);
  }
}

// The editor's empty window is one blue: a seam between two rows would show the black
// under the screen in a line of darker pixels.
async function assertNoSeams(page, what) {
  const blue = [0, 0, 170];
  const { width, pixels } = await cellPixels(page, 20, 4, 40, 12);
  const off = pixels.findIndex(pixel => pixel.some((value, at) => Math.abs(value - blue[at]) > 24));
  assert.equal(off, -1, `${what}: pixel (${off % width}, ${Math.floor(off / width)}) is ` +
    `${JSON.stringify(pixels[off])}, not the window's blue`);
}

// Gives the tab's window the inner size `width` x `height` in CSS pixels, as a user
// sizes a window (at a fractional ratio, to within a pixel), and waits for the page to
// fit its screen to it and draw it.
async function sizeWindow(page, width, height) {
  const session = await page.createCDPSession();
  const { windowId } = await session.send('Browser.getWindowForTarget');
  const inner = () => page.evaluate(() => [innerWidth, innerHeight]);
  const started = Date.now();
  let { bounds } = await session.send('Browser.getWindowBounds', { windowId });
  for (;;) {
    const [nowWidth, nowHeight] = await inner();
    if (Math.abs(nowWidth - width) <= 1 && Math.abs(nowHeight - height) <= 1) break;
    assert.ok(Date.now() - started < deadlineMs, `no window of ${width}x${height}: ${nowWidth}x${nowHeight}`);
    bounds = { width: bounds.width + width - nowWidth, height: bounds.height + height - nowHeight };
    await session.send('Browser.setWindowBounds', { windowId, bounds });
    await waitForPage(page, 'the resize', (w, h) => innerWidth !== w || innerHeight !== h,
      nowWidth, nowHeight);
  }
  await session.detach();
  await page.evaluate(() => new Promise(resolve =>
    requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

test('the frame lines join and the rows leave no seams at fractional pixel ratios in both ' +
  'renderers, and a phone held upright is told to turn', async () => {
    // A device's own ratio, as a browser there has it: windows of a laptop, of a
    // netbook and of a small one (fonts 25-26, 15-16 and 12).
    for (const ratio of [1.25, 1.5, 2.625]) {
      const ratioBrowser = await launchBrowser(path.join(scratch, `profile-${ratio}`),
        { pixelRatio: ratio });
      try {
        for (const renderer of ['dom', 'webgl']) {
          const page = await ratioBrowser.newPage();
          await page.goto(url + '?renderer=' + renderer);
          await waitForMainScreen(page);
          await closeAboutBox(page);
          for (const [width, height] of [[1280, 800], [1000, 520], [700, 430]]) {
            await sizeWindow(page, width, height);
            const what = `${renderer} at ${ratio} in ${width}x${height}`;
            assertJoined(await frameJoins(page), what);
            if (renderer === 'dom') await assertNoSeams(page, what);
          }
          await page.close();
        }
      } finally {
        await ratioBrowser.close();
      }
    }
    // The same ratios as a browser's emulation of a device gives them.
    for (const ratio of [1.25, 1.5, 2.625]) {
      const { context, page } = await freshPage();
      await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: ratio });
      await page.goto(url + '?renderer=dom');
      await waitForMainScreen(page);
      await closeAboutBox(page);
      await assertNoSeams(page, `emulated ${ratio}`);
      assertJoined(await frameJoins(page), `emulated ${ratio}`);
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

// Without Web Locks, and with the page's own storage refusing it (as a full or broken
// profile does) from the start where the tab's session says so, or once the page calls
// refuseStorage(); the program's runtime, in its worker, still has it.
function refusingStorage() {
  delete Navigator.prototype.locks;
  window.refuseStorage = () => {
    IDBFactory.prototype.open = () => { throw new DOMException('no room', 'QuotaExceededError'); };
  };
  if (sessionStorage.getItem('refuse')) window.refuseStorage();
}

test('a tab whose storage refuses the lease says so, at the start and while it waits, and ' +
  'stores nothing over the drive', async () => {
  const driveNote = page => page.$eval('#drive-note', note => note.textContent);
  const unkept = /^Файлы C: не сохранятся: хранилище браузера не дало этой вкладке занять диск .*no room/;
  const { context, page: tabA } = await freshPage(refusingStorage);
  await tabA.goto(url);
  await waitForMainScreen(tabA);
  await closeAboutBox(tabA);
  await typeText(tabA, 'ENT');
  await saveAs(tabA, 'KEPT.ZKS');

  // Refused from the start: the program runs on the stored files and stores nothing.
  await tabA.evaluate(() => sessionStorage.setItem('refuse', '1'));
  await tabA.reload();
  await waitForMainScreen(tabA);
  assert.equal(await tabA.evaluate(() => window.tivelkaPage.ownership.kind), 'unkept');
  assert.match(await driveNote(tabA), unkept);
  assert.equal(await driveFile(tabA, 'KEPT.ZKS'), 'ENT\x1a');
  await closeAboutBox(tabA);
  await typeText(tabA, 'HLT');
  await saveAs(tabA, 'LOST.ZKS');
  await tabA.evaluate(() => sessionStorage.removeItem('refuse'));
  await tabA.reload();
  await waitForMainScreen(tabA);
  assert.equal(await tabA.evaluate(() => window.tivelkaPage.ownership.kind), 'lease');
  assert.deepEqual(await driveNames(tabA), ['KEPT.ZKS']);

  // Refused while it waits for the owner: it stops waiting, says so, and starts.
  const tabB = await newTab(context, refusingStorage);
  await tabB.goto(url);
  await waitForPage(tabB, 'the notice that another tab has the system',
    () => !document.getElementById('owner').hidden);
  await tabB.evaluate(() => window.refuseStorage());
  await waitForMainScreen(tabB);
  assert.equal(await tabB.evaluate(() => document.getElementById('owner').hidden), true);
  assert.equal(await tabB.evaluate(() => window.tivelkaPage.ownership.kind), 'unkept');
  assert.match(await driveNote(tabB), unkept);
  assert.equal(await tabA.evaluate(() => window.tivelkaPage.isRunning()), true, 'A goes on');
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
    // A name with a right-to-left override, which would turn the line around, and one
    // of a file too large to be read at all: both shown escaped.
    const uploads = { 'SUMMA.ZKS': 'HLT\r\n', 'my long program name.zks': 'NOP\r\n',
      'big.zks': 'a'.repeat(30000), 'padded.zks': 'ENT\r\nHLT\r\n\x1a' + 'a'.repeat(30000),
      'evil\u202Egpj.zks': 'HLT\r\n', 'huge\u202Etxt.zks': 'a'.repeat(1024 * 1024 + 1),
      'CON.ZKS': 'ENT\r\n' };
    for (const [name, text] of Object.entries(uploads)) fs.writeFileSync(path.join(folder, name), text);
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload')]);
    await chooser.accept(Object.keys(uploads).map(name => path.join(folder, name)));
    // The files are read in whatever order the browser hands them over: the line is
    // complete once it names every one.
    const named = ['SUMMA1.ZKS', 'my long', 'big.zks', 'padded.zks', 'evil', 'huge', 'CON.ZKS'];
    await page.waitForFunction(names => {
      const note = document.getElementById('drive-note').textContent;
      return names.every(name => note.includes(name));
    }, { timeout: deadlineMs, polling: 50 }, named).catch(async error => {
      // What the line says by then tells a hung upload from a missing name.
      const line = await page.$eval('#drive-note', note => note.textContent).catch(() => '?');
      assert.fail(`the line on every upload: ${error.message}; the line: ${JSON.stringify(line)}`);
    });
    const said = await page.$eval('#drive-note', note => note.textContent);
    assert.match(said, /SUMMA\.ZKS на C: уже есть: загруженный файл записан рядом как SUMMA1\.ZKS\./);
    assert.match(said, /Имя «my long program name\.zks» не в форме ИМЯ\.РАС .*как NONAME\.ZKS\./);
    assert.match(said, /Файл «big\.zks» не загружен: текст в нём длиннее 20000 байт/);
    assert.match(said, /Файл «padded\.zks» не загружен: текст в нём длиннее 20000 байт/);
    assert.ok(said.includes('Имя «evil\\u202Egpj.zks» не в форме ИМЯ.РАС'), said);
    assert.ok(said.includes('Файл «huge\\u202Etxt.zks» не загружен: он больше 1 МБ.'), said);
    assert.ok(!said.includes('\u202E'), 'no override reaches the page');
    assert.match(said, /Файл CON\.ZKS загружен на C:\./);

    assert.equal(await driveFile(page, 'SUMMA.ZKS'), 'ENT\x1a');
    assert.equal(await driveFile(page, 'SUMMA1.ZKS'), uploads['SUMMA.ZKS']);
    assert.equal(await driveFile(page, 'NONAME.ZKS'), uploads['my long program name.zks']);
    assert.ok(!(await driveNames(page)).some(name => /^(BIG|PADDED|HUGE)/i.test(name)));
    assert.equal(await driveFile(page, 'NONAME1.ZKS'), uploads['evil\u202Egpj.zks']);
    assert.ok(await page.evaluate(() => window.tivelkaPage.unsaved()), 'the open text is still unsaved');

    // A file that lands on the planned name after the plan (nothing in the page can
    // put one there: the worker is made to) is neither replaced nor named as loaded.
    const [worker] = page.workers();
    await worker.evaluate(() => {
      const plan = Module._tivelkaPlanUpload;
      Module._tivelkaPlanUpload = (...args) => {
        Module._tivelkaPlanUpload = plan;
        const line = plan(...args);
        const planned = HEAPU32[args[4] >> 2];
        if (planned) FS.writeFile(Module.tivelkaDrive + '/' + readText(planned), 'FIRST');
        return line;
      };
    });
    fs.writeFileSync(path.join(folder, 'race.zks'), 'HLT\r\n');
    const [raceChooser] = await Promise.all([page.waitForFileChooser(), page.click('#upload')]);
    await raceChooser.accept([path.join(folder, 'race.zks')]);
    await waitForPage(page, 'the line on the upload that lost the race',
      () => /race\.zks/.test(document.getElementById('drive-note').textContent));
    assert.equal(await page.$eval('#drive-note', note => note.textContent),
      'Файл «race.zks» не загружен: пока он загружался, на C: появился файл RACE.ZKS; ' +
      'загрузите его ещё раз.');
    assert.equal(await driveFile(page, 'RACE.ZKS'), 'FIRST');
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
    assert.equal(stored, 'CON_.ZKS NONAME.ZKS NONAME1.ZKS RACE.ZKS SUMMA.ZKS SUMMA1.ZKS\n' +
      uploads['CON.ZKS']);
    assert.match(await page.$eval('#drive-note', note => note.textContent), /CON\.ZKS — как CON_\.ZKS/);
    await context.close();
  });

test('a link opens only what the editor can: 20,001 bytes of text are refused, and so is a short ' +
  'text padded past 20,001 bytes after its 0x1A; 20,000 and 0x1A open',
  async () => {
    const { context, page } = await freshPage();
    for (const text of ['N'.repeat(20001), 'ENT\r\nHLT\r\n\x1a' + 'a'.repeat(30000)]) {
      await page.goto('about:blank');
      await page.goto(linkWithText('BIG.ZKS', text));
      await waitForMainScreen(page);
      assert.match(await page.$eval('#notice', element => element.textContent), /длиннее 20000 байт/);
      assert.ok(!(await driveNames(page)).some(name => /^BIG/.test(name)), 'nothing stored');
    }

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
