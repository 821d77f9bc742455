// The "Класс" panel: where a class server (tivelka class serve) has served the page,
// a pupil signs in with the class code and their personal code, reads the open
// tasks, checks the program on a task's sample cases and hands it in, and sees their
// own earlier hand-ins. The program sent is the one in the editor as it is now,
// unsaved changes included (in code-editor mode, the memory image): the page asks
// the running program for it (program_worker.js, "program").
//
// The page learns that a class server served it from the one fixed route
// /api/class/hello; on plain static hosting the button and the panel stay hidden.
// The class server sends every answer with a header of its own, Tivelka-Class-Server,
// and the page asks the route only when its own address answered so, so that a
// static host sees no request for a file it lacks. The session is the server's HttpOnly cookie: the page
// never sees it and keeps nothing itself. Everything the server sends (names,
// statements, reasons, lines) goes into the page as text, never as markup.
(function () {
  'use strict';

  const $ = id => document.getElementById(id);
  const page = window.tivelkaPage;
  const prefix = '/api/class/';

  // --- Requests.

  // A failed request: the HTTP status (0 when the server was not reached) and the
  // sentence to show.
  class ClassError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }

  const statusSentences = {
    401: 'Нужно войти: код класса и личный код.',
    403: 'Это действие запрещено.',
    404: 'Такого на сервере класса нет.',
    413: 'Программа слишком большая: сервер её не принял.',
    429: 'Слишком много попыток. Подождите и попробуйте снова.',
    503: 'Сервер класса занят. Повторите через несколько секунд.',
  };
  function statusSentence(status) {
    return statusSentences[status] ||
      (status >= 500 ? 'Ошибка на сервере класса. Повторите позже или скажите учителю.'
                     : 'Сервер класса не выполнил запрос (' + status + ').');
  }

  // The answer of a JSON request under the prefix, or a ClassError. `body`, when
  // given, goes as JSON.
  async function classRequest(method, path, body) {
    const options = { method, cache: 'no-store', credentials: 'same-origin', headers: {} };
    if (body !== undefined) {
      options.headers['Content-Type'] = 'application/json';
      options.body = JSON.stringify(body);
    }
    let response;
    try {
      response = await fetch(prefix + path, options);
    } catch (error) {
      throw new ClassError(0, 'Нет связи с сервером класса. Проверьте сеть и повторите.');
    }
    let answer = null;
    try {
      answer = await response.json();
    } catch (error) {
      answer = null;
    }
    if (!response.ok) {
      const said = answer && typeof answer.error === 'string' && answer.error;
      throw new ClassError(response.status, said || statusSentence(response.status));
    }
    if (!answer || typeof answer !== 'object')
      throw new ClassError(response.status, 'Сервер класса ответил непонятно.');
    return answer;
  }

  // The hello of a class server that served this page, or null.
  async function classServerHello() {
    try {
      const own = await fetch('./', { method: 'HEAD', cache: 'no-store' });
      if (!own.ok || own.headers.get('Tivelka-Class-Server') !== '1') return null;
      const hello = await classRequest('GET', 'hello');
      return hello.server === 'tivelka-class' ? hello : null;
    } catch (error) {
      return null;
    }
  }

  // --- Building the panel's contents, always from text.

  function element(tag, text, className) {
    const made = document.createElement(tag);
    if (text !== undefined && text !== null) made.textContent = String(text);
    if (className) made.className = className;
    return made;
  }

  function replaceChildren(parent, ...children) {
    parent.textContent = '';
    for (const child of children) parent.appendChild(child);
  }

  const panel = $('class-panel');
  const toggle = $('class-toggle');
  const status = $('class-status');
  const signInForm = $('class-sign-in');
  const work = $('class-work');
  const taskChoice = $('class-task');
  const checkButton = $('class-check');
  const handInButton = $('class-hand-in');
  const result = $('class-result');
  const handInList = $('class-hand-ins');

  const session = { pupil: null, tasks: [], busy: false };

  function say(text, kind) {
    status.textContent = text || '';
    status.className = kind || '';
  }

  function pupilText(pupil) {
    return pupil.name + ' (№ ' + pupil.number + ', ' + pupil.className + ', класс ' +
      pupil.classCode + ')';
  }

  function showSignedIn(pupil) {
    session.pupil = pupil;
    $('class-who').textContent = pupil ? pupilText(pupil) : '';
    $('class-sign-out').hidden = !pupil;
    signInForm.hidden = !!pupil;
    work.hidden = !pupil;
    if (!pupil) {
      session.tasks = [];
      taskChoice.textContent = '';
      result.textContent = '';
      handInList.textContent = '';
    }
    page.fitScreen();
  }

  // A failed request said in the panel; one that found the session over shows the
  // sign-in form again.
  function sayFailure(error) {
    if (!(error instanceof ClassError)) {
      say('Не получилось: ' + (error && error.message || error), 'class-bad');
      return;
    }
    if (error.status === 401 && session.pupil) {
      showSignedIn(null);
      say('Сеанс окончен: войдите снова. ' + error.message, 'class-bad');
      return;
    }
    say(error.message, 'class-bad');
  }

  function chosenTask() {
    return session.tasks.find(task => String(task.id) === taskChoice.value) || null;
  }

  function showTask() {
    const task = chosenTask();
    const about = $('class-task-about');
    const statement = $('class-statement');
    const samples = $('class-samples');
    checkButton.disabled = handInButton.disabled = !task;
    result.textContent = '';
    if (!task) {
      replaceChildren(about, element('span', 'Открытых заданий сейчас нет.'));
      statement.textContent = '';
      samples.textContent = '';
      handInList.textContent = '';
      page.fitScreen();
      return;
    }
    const facts = ['Баллов: ' + task.totalPoints,
      'в ведомость идёт ' + (task.scoring === 'last' ? 'последняя сдача' : 'лучшая сдача')];
    if (task.closesText) facts.push('закроется ' + task.closesText);
    facts.push('скрытых проверок: ' + task.hiddenCases);
    replaceChildren(about, element('span', facts.join('; ') + '.'));
    statement.textContent = task.statement;
    const rows = task.samples.map(sample => {
      const row = element('tr');
      row.append(element('td', sample.name), element('td', sample.keys),
        element('td', sample.board.join(' ')));
      return row;
    });
    const table = element('table', null, 'class-lines');
    const head = element('tr');
    head.append(element('th', 'Пример'), element('th', 'Клавиши'), element('th', 'Табло'));
    table.append(head, ...rows);
    if (rows.length) replaceChildren(samples, table);
    else samples.textContent = '';
    loadHandIns();
    page.fitScreen();
  }

  async function loadTasks() {
    const { tasks } = await classRequest('GET', 'tasks');
    const chosen = taskChoice.value;
    session.tasks = Array.isArray(tasks) ? tasks : [];
    taskChoice.textContent = '';
    for (const task of session.tasks) {
      const option = element('option', task.title);
      option.value = String(task.id);
      taskChoice.appendChild(option);
    }
    if (session.tasks.some(task => String(task.id) === chosen)) taskChoice.value = chosen;
    showTask();
  }

  function handInLine(handIn) {
    let text = handIn.submittedText + ' — ';
    text += handIn.unusable ? 'не запустилась' : handIn.points + ' из ' + handIn.total + ' баллов';
    if (handIn.mark) text += ', оценка ' + handIn.mark;
    if (handIn.kind === 'image') text += ' (образ памяти)';
    if (handIn.versionNumber > 1) text += ', версия задания ' + handIn.versionNumber;
    return text;
  }

  async function loadHandIns() {
    const task = chosenTask();
    if (!task) return;
    let handIns;
    try {
      ({ handIns } = await classRequest('GET', 'hand-ins?task=' + encodeURIComponent(task.id)));
    } catch (error) {
      sayFailure(error);
      return;
    }
    if (chosenTask() !== task) return;
    const items = (Array.isArray(handIns) ? handIns : [])
      .slice().sort((a, b) => b.submitted - a.submitted || b.id - a.id)
      .map(handIn => {
        // Each opens on its samples' verdicts.
        const details = element('details');
        details.append(element('summary', handInLine(handIn), handIn.allPassed ? 'class-good' : ''),
          handInReasons(handIn));
        const item = element('li');
        item.appendChild(details);
        return item;
      });
    if (items.length) replaceChildren(handInList, ...items);
    else replaceChildren(handInList, element('li', 'Сдач пока нет.'));
    page.fitScreen();
  }

  // --- What the pupil does.

  async function signIn(event) {
    event.preventDefault();
    const classCode = $('class-code').value.trim();
    const personalCode = $('class-personal-code').value.trim();
    if (!classCode || !personalCode) {
      say('Введите код класса и личный код с листка.', 'class-bad');
      (classCode ? $('class-personal-code') : $('class-code')).focus();
      return;
    }
    say('Вхожу…');
    try {
      const { pupil } = await classRequest('POST', 'sign-in', { classCode, personalCode });
      $('class-personal-code').value = '';
      showSignedIn(pupil);
      say('Вы вошли: ' + pupil.name + '.', 'class-good');
      await loadTasks();
      taskChoice.focus();
    } catch (error) {
      sayFailure(error);
      $('class-personal-code').focus();
    }
  }

  async function signOut() {
    try {
      await classRequest('POST', 'sign-out', {});
    } catch (error) {
      sayFailure(error);
      return;
    }
    showSignedIn(null);
    say('Вы вышли. Чтобы войти снова, нужен код класса и личный код.');
    $('class-code').focus();
  }

  // The program of the editor as the server takes it: { source } or { image } in base64.
  async function programToSend() {
    let program;
    try {
      program = await page.currentProgram();
    } catch (error) {
      throw new Error('программа ещё не запущена.');
    }
    if (program.image) {
      let binary = '';
      for (const byte of program.image) binary += String.fromCharCode(byte);
      return { image: btoa(binary) };
    }
    return { source: program.source };
  }

  // The expected and the printed lines of a sample, side by side; a line that
  // differs is marked.
  function linesTable(expected, printed) {
    const table = element('table', null, 'class-lines');
    const head = element('tr');
    head.append(element('th', '№'), element('th', 'Ожидалось'), element('th', 'Получено'));
    table.appendChild(head);
    const count = Math.max(expected.length, printed.length);
    for (let at = 0; at < count; ++at) {
      const row = element('tr', null, expected[at] === printed[at] ? '' : 'class-differs');
      row.append(element('td', at + 1), element('td', at < expected.length ? expected[at] : '—'),
        element('td', at < printed.length ? printed[at] : '—'));
      table.appendChild(row);
    }
    return table;
  }

  function verdictLine(sample) {
    return sample.name + ': ' + (sample.passed ? 'верно' : 'неверно') +
      (sample.reason ? ' — ' + sample.reason : '');
  }

  function showCheck(checked) {
    const parts = [];
    if (checked.unusable) {
      parts.push(element('p', 'Программа не запускается: ' + checked.unusable, 'class-bad'));
    } else {
      parts.push(element('p', checked.allPassed ? 'Все примеры верны. Ничего не сдано.'
        : 'Есть ошибки в примерах. Ничего не сдано.', checked.allPassed ? 'class-good' : 'class-bad'));
    }
    const runs = element('div', null, 'class-runs');
    for (const sample of checked.samples || []) {
      const block = element('div', null, 'class-sample');
      block.appendChild(element('p', verdictLine(sample), sample.passed ? 'class-good' : 'class-bad'));
      if (sample.keys) block.appendChild(element('p', 'Клавиши: ' + sample.keys));
      block.appendChild(linesTable(sample.expected || [], sample.printed || []));
      runs.appendChild(block);
    }
    parts.push(runs);
    showResult(parts);
  }

  function showResult(parts) {
    replaceChildren(result, ...parts);
    result.scrollIntoView({ block: 'nearest' });
  }

  function showHandIn(handIn) {
    const parts = [];
    let summary = 'Сдано. ';
    summary += handIn.unusable ? 'Программа не запускается: ' + handIn.unusable + '. '
      : 'Баллы: ' + handIn.points + ' из ' + handIn.total + '.';
    if (handIn.mark) summary += ' Оценка: ' + handIn.mark + '.';
    parts.push(element('p', summary, handIn.allPassed ? 'class-good' : 'class-bad'));
    const reasons = handInReasons(handIn);
    if (reasons.childNodes.length) parts.push(reasons);
    showResult(parts);
  }

  // The verdicts of a hand-in's samples with their reasons, and how many hidden cases
  // it passed (their reasons are the teacher's).
  function handInReasons(handIn) {
    const reasons = element('ul');
    for (const sample of handIn.samples || [])
      reasons.appendChild(element('li', verdictLine(sample), sample.passed ? 'class-good' : 'class-bad'));
    const hidden = handIn.hiddenCases;
    if (hidden && hidden.total)
      reasons.appendChild(element('li', 'Скрытые проверки: пройдено ' + hidden.passed + ' из ' +
        hidden.total + '.'));
    return reasons;
  }

  // Runs `action` with both buttons held, saying `doing` meanwhile. The buttons stay
  // enabled, so that the one pressed keeps the keyboard; a press meanwhile does nothing.
  async function withButtonsHeld(doing, action) {
    if (session.busy) return;
    session.busy = true;
    result.setAttribute('aria-busy', 'true');
    say(doing);
    try {
      await action();
    } catch (error) {
      sayFailure(error);
    } finally {
      session.busy = false;
      result.removeAttribute('aria-busy');
      page.fitScreen();
    }
  }

  // Sends the editor's program to the chosen task's `route` ('check' or 'hand-in'),
  // saying `doing` meanwhile; `shown(answer, task)` shows the answer.
  function sendProgram(route, doing, shown) {
    const task = chosenTask();
    if (!task) return;
    withButtonsHeld(doing, async () => {
      const program = await programToSend();
      await shown(await classRequest('POST', 'tasks/' + task.id + '/' + route, program), task);
    });
  }

  function check() {
    sendProgram('check', 'Проверяю на примерах…', (checked, task) => {
      showCheck(checked);
      say('Проверено на примерах «' + task.title + '»; сдачи нет.');
    });
  }

  function handIn() {
    sendProgram('hand-in', 'Сдаю…', (answer, task) => {
      showHandIn(answer.handIn);
      say('Сдано: «' + task.title + '».', 'class-good');
      return loadHandIns();
    });
  }

  // --- Opening and closing.

  function setOpen(open) {
    panel.hidden = !open;
    toggle.setAttribute('aria-expanded', String(open));
    page.fitScreen();
  }

  async function open() {
    setOpen(true);
    if (!session.pupil) {
      $('class-code').focus();
      return;
    }
    taskChoice.focus();
    try {
      await loadTasks();
    } catch (error) {
      sayFailure(error);
    }
  }

  function close() {
    setOpen(false);
    page.focusScreen();
  }

  async function offerPanel() {
    const hello = await classServerHello();
    if (!hello) return;
    showSignedIn(hello.signedIn && hello.pupil ? hello.pupil : null);
    toggle.hidden = false;
    page.fitScreen();
  }

  toggle.addEventListener('click', () => (panel.hidden ? open() : close()));
  $('class-close').addEventListener('click', close);
  $('class-sign-out').addEventListener('click', signOut);
  signInForm.addEventListener('submit', signIn);
  taskChoice.addEventListener('change', showTask);
  checkButton.addEventListener('click', check);
  handInButton.addEventListener('click', handIn);

  offerPanel();
})();
