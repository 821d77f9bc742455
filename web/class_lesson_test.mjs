// A whole lesson with the class server, in headless Chromium: a real `tivelka class
// serve` on 127.0.0.1 (a free port, a database of its own, the built site) and a
// teacher made with `tivelka class add-teacher`. The teacher signs in on the
// teachers' pages, creates a class, pastes two names, uploads a task and opens it;
// two pupils, each in a browser context of their own, sign in on the page's "Класс"
// panel, type a program into the editor (never saved), check it on the samples and
// hand it in, one right and one wrong; the teacher's gradebook shows both rows with
// their points, and its xlsx export reads back. The page's offline cache keeps none
// of the class routes. In code-editor mode the memory image is what goes. Every wait is a deadline on the clock.
//   node class_lesson_test.mjs SITE_FOLDER TIVELKA    (the native program)
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { deflateRawSync } from 'node:zlib';
import {
  deadlineMs, launchBrowser, screenLacks, typeText, waitForMainScreen, waitForPage, waitForScreen,
} from './page_driver.mjs';

const here = fileURLToPath(new URL('.', import.meta.url));
const site = process.argv[2] || path.join(here, '../build/web/site');
const tivelka = process.argv[3] || path.join(here, '../build/test/tivelka');
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tivelka-lesson-'));
const database = 'sqlite:' + path.join(scratch, 'class.db');
const teacher = { name: 'anna', password: 'урок-информатики-7' };
let server, browser, base;

// The server's first line names its port; the server is ended by its id in `after`.
function startServer() {
  const child = spawn(tivelka, ['class', 'serve', '--site', site, '--db', database,
    '--listen', '127.0.0.1:0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  let log = '';
  child.stderr.on('data', data => { log += data; });
  return new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => reject(new Error(`no port within ${deadlineMs} ms: ${said}${log}`)),
      deadlineMs);
    child.stdout.on('data', data => {
      said += data;
      const match = /127\.0\.0\.1:(\d+)/.exec(said);
      if (!match) return;
      clearTimeout(timer);
      resolve({ child, port: Number(match[1]), log: () => log });
    });
    child.once('exit', code => {
      clearTimeout(timer);
      reject(new Error(`the server ended (${code}): ${said}${log}`));
    });
  });
}

function endServer() {
  if (!server || server.child.exitCode !== null) return Promise.resolve();
  return new Promise(resolve => {
    const timer = setTimeout(() => {
      server.child.kill('SIGKILL');
      resolve();
    }, deadlineMs);
    server.child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    server.child.kill('SIGTERM');
  });
}

before(async () => {
  execFileSync(tivelka, ['class', 'add-teacher', teacher.name, '--db', database],
    { input: `${teacher.password}\n${teacher.password}\n` });
  server = await startServer();
  base = `http://127.0.0.1:${server.port}/`;
  browser = await launchBrowser(path.join(scratch, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  await endServer();
  fs.rmSync(scratch, { recursive: true, force: true });
});

async function newPage() {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.on('pageerror', error => console.error('page error:', error.message));
  return { context, page };
}

// Submits the form that holds `selector` (a field or a button) and waits for the page
// it leads to.
async function submit(page, selector) {
  await Promise.all([
    page.waitForNavigation({ timeout: deadlineMs }),
    page.$eval(selector, field => field.form.requestSubmit()),
  ]);
  assert.ok(!(await page.title()).startsWith('Ошибка'), await page.$eval('body', body => body.innerText));
}

async function submitButton(page, label) {
  const handle = await page.evaluateHandle(label => [...document.querySelectorAll('button')]
    .find(button => button.textContent === label), label);
  assert.ok(handle.asElement(), `a button "${label}"`);
  await Promise.all([page.waitForNavigation({ timeout: deadlineMs }), handle.click()]);
}

// Which part of the page has the keyboard: 'screen', or the id of what has it.
function focused(page) {
  return page.evaluate(() => (document.getElementById('screen').contains(document.activeElement)
    ? 'screen' : document.activeElement.id || document.activeElement.tagName));
}

// Waits for `promise` until the deadline.
function waitFor(promise, description) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`no ${description} within ${deadlineMs} ms`)), deadlineMs);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// The first sheet of a workbook, read with unzip: a row of its cells' texts per row.
function workbookRows(file) {
  const part = name => execFileSync('unzip', ['-p', file, name], { encoding: 'utf8' });
  const unescaped = text => text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
    .replace(/&amp;/g, '&');
  const shared = [...part('xl/sharedStrings.xml').matchAll(/<si>(.*?)<\/si>/g)]
    .map(([, item]) => unescaped([...item.matchAll(/<t[^>]*>(.*?)<\/t>/g)].map(([, t]) => t).join('')));
  return [...part('xl/worksheets/sheet1.xml').matchAll(/<row [^>]*>(.*?)<\/row>/g)].map(([, row]) =>
    [...row.matchAll(/<c ([^>]*?)\/?>(?:<v>(.*?)<\/v><\/c>)?/g)].map(([, attributes, value]) =>
      (/t="s"/.test(attributes) ? shared[Number(value)] : unescaped(value || ''))));
}

const panelText = (page, id) => page.$eval('#' + id, element => element.textContent);

// The task of examples/grade with markup in its statement, which the panel shows as text.
function taskFile() {
  const task = fs.readFileSync(path.join(here, '../examples/grade/task.toml'), 'utf8')
    .replace('строки 12 и 65.', 'строки 12 и 65. <script>window.injected = 1</script>');
  const file = path.join(scratch, 'task.toml');
  fs.writeFileSync(file, task);
  return file;
}

// The programs the pupils type: the sum and the key's code; and the sum alone.
const rightProgram = 'ENT\nLDA (A)\nADD (B)\nIPRT\nIN\nIPRT\nHLT\nDS 25\nA: DW 0\nB: DW 0';
const wrongProgram = 'ENT\nLDA (A)\nADD (B)\nIPRT\nHLT\nDS 27\nA: DW 0\nB: DW 0';

// Markup in the class's name, which the panel shows as text too.
const className = '7 А <img src=x onerror="window.injected=2">';

// The task's points: its two samples count one each, its two hidden cases two each.
const lesson = { total: 6 };

test('the teacher signs in, creates a class, pastes two names, uploads a task and opens it',
  async () => {
    const { page } = await newPage();
    lesson.teacher = page;
    await page.goto(base + 'teacher/');
    await page.type('input[name="name"]', teacher.name);
    await page.type('input[name="password"]', teacher.password);
    await submit(page, 'input[name="password"]');
    await page.type('input[name="name"]', className);
    await submit(page, 'input[name="name"]');
    lesson.classPage = page.url();
    assert.match(lesson.classPage, /\/teacher\/classes\/\d+$/);

    await page.goto(lesson.classPage + '/pupils');
    await page.type('textarea[name="names"]', 'Аня Петрова\nБорис Сидоров');
    await submit(page, 'textarea[name="names"]');
    lesson.slips = await page.$$eval('.slip', slips => slips.map(slip => {
      const [classCode, personalCode] = [...slip.querySelectorAll('.code')].map(code => code.textContent);
      return { name: slip.firstElementChild.textContent, classCode, personalCode };
    }));
    assert.deepEqual(lesson.slips.map(slip => slip.name), ['Аня Петрова', 'Борис Сидоров']);

    await page.goto(lesson.classPage);
    const upload = await page.$('input[name="task-file"]');
    await upload.uploadFile(taskFile());
    await submit(page, 'input[name="task-file"]');
    await submitButton(page, 'Открыть сейчас');
    assert.match(await page.$eval('body', body => body.innerText), /Сейчас: открыто/i);
  });

// Signs the pupil of `slip` in on the panel by keyboard, in a context of their own.
async function pupilSignsIn(slip) {
  const { context, page } = await newPage();
  await page.goto(base);
  await waitForMainScreen(page);
  await waitForPage(page, 'the "Класс" button', () => !document.getElementById('class-toggle').hidden);
  await page.focus('#class-toggle');
  await page.keyboard.press('Enter');
  await waitForPage(page, 'the sign-in form', () => !document.getElementById('class-sign-in').hidden);
  assert.equal(await focused(page), 'class-code');
  await page.keyboard.type(slip.classCode);
  await page.keyboard.press('Tab');
  await page.keyboard.type(slip.personalCode);
  await page.keyboard.press('Enter');
  await waitForPage(page, 'the open tasks',
    () => document.getElementById('class-task').options.length > 0);
  assert.equal(await focused(page), 'class-task');
  const who = await panelText(page, 'class-who');
  assert.ok(who.includes(slip.name) && who.includes(className), who);
  assert.equal(await page.$('#class-panel img'), null);
  assert.equal(await page.evaluate(() => window.injected), undefined);
  return { context, page };
}

// Types `program` into the editor, never saving it, and goes to the panel's button.
async function typeIntoEditor(page, program) {
  await page.keyboard.press('Escape');
  assert.equal(await focused(page), 'screen');
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the editor without the About box', screenLacks('О программе'));
  await typeText(page, program);
  await waitForScreen(page, 'the typed program', rows => rows.some(row => row.startsWith('║B: DW 0')));
  assert.equal(await page.evaluate(() => window.tivelkaPage.unsaved()), true);
}

// Presses the panel's button by keyboard and waits for its answer in the panel.
async function pressPanelButton(page, id, answered) {
  await page.focus('#' + id);
  await page.keyboard.press('Enter');
  await waitForPage(page, `the answer to #${id}`, answered);
  return panelText(page, 'class-result');
}

// The samples of a check as the panel shows them: [verdict line, [[expected, printed]]].
function checkedSamples(page) {
  return page.$$eval('#class-result .class-sample', blocks => blocks.map(block => [
    block.querySelector('p').textContent,
    [...block.querySelectorAll('tr')].slice(1).map(row => [...row.cells].slice(1).map(cell => cell.textContent)),
  ]));
}

test('two pupils sign in, check and hand in from the panel, one right and one wrong',
  async () => {
    const anya = await pupilSignsIn(lesson.slips[0]);
    const boris = await pupilSignsIn(lesson.slips[1]);
    lesson.pupils = [anya, boris];

    // The statement is text: its markup is shown, never run.
    const statement = await panelText(anya.page, 'class-statement');
    assert.match(statement, /<script>window\.injected = 1<\/script>/);
    assert.equal(await anya.page.evaluate(() => window.injected), undefined);
    assert.equal(await anya.page.$('#class-panel script'), null);

    await typeIntoEditor(anya.page, rightProgram);
    await pressPanelButton(anya.page, 'class-check',
      () => document.querySelector('#class-result .class-sample'));
    assert.deepEqual(await checkedSamples(anya.page), [
      ['положительные: верно', [['12', '12'], ['65', '65']]],
      ['отрицательные: верно', [['-7', '-7'], ['122', '122']]],
    ]);
    assert.equal(await focused(anya.page), 'class-check');
    const right = await pressPanelButton(anya.page, 'class-hand-in',
      () => /^Сдано/.test(document.getElementById('class-result').textContent));
    assert.match(right, new RegExp(`Баллы: ${lesson.total} из ${lesson.total}\\. Оценка: 5\\.`));
    assert.match(right, /Скрытые проверки: пройдено 2 из 2/);
    await waitForPage(anya.page, 'the hand-in in the list',
      () => /из \d+ баллов, оценка 5/.test(document.getElementById('class-hand-ins').textContent));
    // Esc takes the keyboard back to the screen, the panel stays.
    await anya.page.keyboard.press('Escape');
    assert.equal(await focused(anya.page), 'screen');

    await typeIntoEditor(boris.page, wrongProgram);
    await pressPanelButton(boris.page, 'class-check',
      () => document.querySelector('#class-result .class-sample'));
    const borisSamples = await checkedSamples(boris.page);
    assert.deepEqual(borisSamples.map(([, lines]) => lines),
      [[['12', '12'], ['65', '—']], [['-7', '-7'], ['122', '—']]]);
    assert.match(borisSamples[0][0], /^положительные: неверно — ./);
    assert.match(borisSamples[1][0], /^отрицательные: неверно — ./);
    const wrong = await pressPanelButton(boris.page, 'class-hand-in',
      () => /^Сдано/.test(document.getElementById('class-result').textContent));
    assert.match(wrong, new RegExp(`Баллы: 0 из ${lesson.total}\\.`));
    assert.match(wrong, /положительные: неверно/);

    // A reload keeps the session: the panel opens on the tasks, the hand-in listed.
    // (The typed text was never saved: the browser asks first, and the pupil leaves.)
    boris.page.once('dialog', dialog => dialog.accept());
    await boris.page.reload();
    await waitForMainScreen(boris.page);
    await waitForPage(boris.page, 'the "Класс" button', () => !document.getElementById('class-toggle').hidden);
    await boris.page.click('#class-toggle');
    await waitForPage(boris.page, 'the hand-in after the reload',
      () => /0 из \d+ баллов/.test(document.getElementById('class-hand-ins').textContent));
    assert.match(await boris.page.$eval('#class-hand-ins details', details => details.innerText),
      /^[^\n]*0 из 6 баллов, оценка 2$/);
    await boris.page.click('#class-hand-ins summary');
    assert.match(await boris.page.$eval('#class-hand-ins details', details => details.innerText),
      /\nположительные: неверно — .*\nСкрытые проверки: пройдено 0 из 2\./s);
    // Closing the panel gives the keyboard back to the screen.
    await boris.page.click('#class-close');
    assert.equal(await boris.page.$eval('#class-panel', panel => panel.hidden), true);
    assert.equal(await focused(boris.page), 'screen');
  });

test('in code-editor mode the memory image is what is checked and handed in', async () => {
  const image = path.join(scratch, 'IVANOV.ZKB');
  execFileSync(tivelka, ['asm', path.join(here, '../examples/grade/IVANOV.ZKS'), '-o', image]);
  // A link that carries the image (as the page packs one) starts the system in code-editor
  // mode with it.
  const packed = Buffer.concat([Buffer.from([0x42, 10]), Buffer.from('IVANOV.ZKB', 'latin1'),
    fs.readFileSync(image)]);
  const { page } = lesson.pupils[0];
  page.once('dialog', dialog => dialog.accept());  // the typed text was never saved
  await page.goto('about:blank');
  await page.goto(base + '#p=' + deflateRawSync(packed).toString('base64url'));
  await waitForMainScreen(page);
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'the code editor without the About box', screenLacks('О программе'));
  await waitForPage(page, 'the "Класс" button', () => !document.getElementById('class-toggle').hidden);
  await page.click('#class-toggle');
  await waitForPage(page, 'the open tasks', () => document.getElementById('class-task').options.length > 0);
  await pressPanelButton(page, 'class-check', () => document.querySelector('#class-result .class-sample'));
  assert.deepEqual((await checkedSamples(page)).map(([verdict]) => verdict),
    ['положительные: верно', 'отрицательные: верно']);
  const handedIn = await pressPanelButton(page, 'class-hand-in',
    () => /^Сдано/.test(document.getElementById('class-result').textContent));
  assert.match(handedIn, new RegExp(`Баллы: ${lesson.total} из ${lesson.total}\\.`));
  await waitForPage(page, 'the image among the hand-ins',
    () => /\(образ памяти\)/.test(document.getElementById('class-hand-ins').textContent));
  assert.equal((await panelText(page, 'class-hand-ins')).match(/баллов/g).length, 2);
});

test('the gradebook shows both rows with their points, and the xlsx export reads back',
  async () => {
    const page = lesson.teacher;
    await page.goto(lesson.classPage);
    const rows = await page.$$eval('tbody tr', rows => rows.map(row => row.innerText.replace(/\s+/g, ' ')));
    const row = name => rows.find(text => text.includes(name)) || '';
    assert.match(row('Аня Петрова'), new RegExp(`${lesson.total} из ${lesson.total}, оценка 5`));
    assert.match(row('Борис Сидоров'), new RegExp(`0 из ${lesson.total}`));

    const downloads = path.join(scratch, 'downloads');
    fs.mkdirSync(downloads);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads,
      browserContextId: page.browserContext().id, eventsEnabled: true });
    const done = new Promise(resolve => session.on('Browser.downloadProgress', event => {
      if (event.state === 'completed') resolve();
    }));
    await page.click('a[href$="/gradebook.xlsx"]');
    await waitFor(done, 'the xlsx download');
    const [xlsxName] = fs.readdirSync(downloads);
    assert.match(xlsxName, /\.xlsx$/);
    const xlsx = path.join(downloads, xlsxName);
    const sheet = workbookRows(xlsx);
    const rowOf = name => sheet.find(cells => cells[1] === name);
    // №, the pupil, the task's points, mark and time of the last hand-in, the total.
    assert.deepEqual(rowOf('Аня Петрова').filter((cell, at) => at !== 4),
      ['1', 'Аня Петрова', String(lesson.total), '5', String(lesson.total)]);
    assert.deepEqual(rowOf('Борис Сидоров').filter((cell, at) => at !== 4),
      ['2', 'Борис Сидоров', '0', '2', '0']);
  });

test('the offline cache keeps none of the class routes, which always go to the server',
  async () => {
    const { page } = lesson.pupils[0];
    await waitForPage(page, 'the site cached', async () => {
      const registration = await navigator.serviceWorker.getRegistration();
      return !!(registration && registration.active && registration.active.state === 'activated' &&
        navigator.serviceWorker.controller);
    });
    const fromWorker = {};
    page.on('response', response => {
      fromWorker[new URL(response.url()).pathname] = response.fromServiceWorker();
    });
    await page.evaluate(() => Promise.all(['/api/class/hello', '/api/class/tasks', '/teacher/']
      .map(address => fetch(address).then(response => response.text()))));
    await page.evaluate(() => fetch('favicon.svg').then(response => response.text()));
    assert.deepEqual(fromWorker, { '/api/class/hello': false, '/api/class/tasks': false,
      '/teacher/': false, '/favicon.svg': true });
    const cached = await page.evaluate(async () => {
      const urls = [];
      for (const name of await caches.keys())
        for (const request of await (await caches.open(name)).keys()) urls.push(new URL(request.url).pathname);
      return urls;
    });
    assert.ok(cached.includes('/index.html'), cached.join(' '));
    assert.deepEqual(cached.filter(url => url.startsWith('/api/') || url.startsWith('/teacher')), []);
    // Offline, the panel's requests fail as the network's, said in the panel.
    await page.setOfflineMode(true);
    await page.click('#class-toggle');
    await page.click('#class-toggle');
    await waitForPage(page, 'the network failure said',
      () => /Нет связи с сервером класса/.test(document.getElementById('class-status').textContent));
    await page.setOfflineMode(false);
  });

test('the panel says in Russian what went wrong: a session ended, a wrong code, a closed task',
  async () => {
    const { page } = lesson.pupils[1];
    const said = () => panelText(page, 'class-status');
    await page.click('#class-toggle');
    await waitForPage(page, 'the panel open on the tasks',
      () => document.getElementById('class-task').options.length > 0);
    await page.deleteCookie({ name: 'tivelka_pupil', url: base + 'api/class/' });
    await page.click('#class-check');
    await waitForPage(page, 'the sign-in form again', () => !document.getElementById('class-sign-in').hidden);
    assert.match(await said(), /^Сеанс окончен: войдите снова\./);

    const slip = lesson.slips[1];
    const signIn = async personalCode => {
      await page.$eval('#class-code', (field, code) => { field.value = code; }, slip.classCode);
      await page.$eval('#class-personal-code', (field, code) => { field.value = code; }, personalCode);
      await page.click('#class-sign-in button[type="submit"]');
    };
    const wrongCode = slip.personalCode.replace(/\d$/, digit => String((Number(digit) + 1) % 10));
    await signIn(wrongCode);
    await waitForPage(page, 'the refusal', () =>
      /Неверный код класса или личный код/.test(document.getElementById('class-status').textContent));
    assert.equal(await focused(page), 'class-personal-code');
    await signIn(slip.personalCode);
    await waitForPage(page, 'the tasks again', () => document.getElementById('class-task').options.length > 0);

    await lesson.teacher.goto(lesson.classPage);
    await Promise.all([lesson.teacher.waitForNavigation({ timeout: deadlineMs }),
      lesson.teacher.click('a[href*="/tasks/"]')]);
    await submitButton(lesson.teacher, 'Закрыть сейчас');
    await page.click('#class-hand-in');
    await waitForPage(page, 'the closed task said',
      () => /Задание сейчас закрыто/.test(document.getElementById('class-status').textContent));

    await page.click('#class-sign-out');
    await waitForPage(page, 'the sign-in form after signing out',
      () => !document.getElementById('class-sign-in').hidden);
    assert.equal(await focused(page), 'class-code');
    const hello = await page.evaluate(() => fetch('/api/class/hello').then(answer => answer.json()));
    assert.equal(hello.signedIn, false);
  });
