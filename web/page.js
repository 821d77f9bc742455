// The page around the program: the terminal it draws on, the keys it needs from the
// browser, and drive C: (upload into it, download from it). The program's side of
// the talk is `Module.tivelkaHost`.
(function () {
  'use strict';

  // The PC's 16 colours, so that the terminal's own palette is the PC's too.
  const pcPalette = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa',
    '#aa5500', '#aaaaaa', '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555',
    '#ff55ff', '#ffff55', '#ffffff'];
  const ansiNames = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];

  function theme() {
    const colours = { background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa' };
    for (let ansi = 0; ansi < 8; ++ansi) {
      // ANSI colours are numbered red-green-blue from bit 0, the PC's blue-green-red.
      const pc = ((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2);
      const name = ansiNames[ansi];
      colours[name] = pcPalette[pc];
      colours['bright' + name[0].toUpperCase() + name.slice(1)] = pcPalette[pc + 8];
    }
    return colours;
  }

  const term = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Courier New", monospace',
    fontSize: 18,
    cursorStyle: 'underline',
    theme: theme(),
  });
  term.open(document.getElementById('screen'));
  term.focus();

  const encoder = new TextEncoder();
  let running = true;
  // When the program first waited for a key (the main screen is up), in ms since
  // the page began to load.
  const timings = { firstKeyWait: null };

  const host = {
    input: [],
    waiter: null,
    write(bytes) { term.write(bytes); },
    type(text) {
      host.input.push(encoder.encode(text));
      if (host.waiter) host.waiter();
    },
    waitForInput(timeoutMs) {
      if (timings.firstKeyWait === null) timings.firstKeyWait = performance.now();
      if (host.input.length > 0 || timeoutMs === 0) return Promise.resolve();
      return new Promise(resolve => {
        let timer = null;
        const done = () => {
          if (timer !== null) clearTimeout(timer);
          host.waiter = null;
          resolve();
        };
        if (timeoutMs > 0) timer = setTimeout(done, timeoutMs);
        host.waiter = done;
      });
    },
    bell() {
      const screen = document.getElementById('screen');
      screen.classList.add('bell');
      setTimeout(() => screen.classList.remove('bell'), 120);
    },
    ended() {
      running = false;
      document.body.classList.add('ended');
    },
  };

  term.onData(data => { if (running) host.type(data); });

  // Closing or reloading the tab would lose a text with unsaved changes: the browser
  // asks first.
  window.addEventListener('beforeunload', event => {
    if (!running || !Module.tivelkaTextUnsaved || !Module.tivelkaTextUnsaved()) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // What the program is to get for keys that the browser or the terminal would keep
  // for themselves: xterm spellings with the modifier parameter. Alt-letters and
  // Alt-digits go by the key's place, so that they work with any keyboard layout.
  const ESC = '\x1b';
  const ss3Keys = { F1: 'P', F2: 'Q', F3: 'R', F4: 'S' };
  const tildeKeys = { F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21, F11: 23, F12: 24 };

  function programSequence(event) {
    const modifiers = 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) +
        (event.ctrlKey ? 4 : 0);
    const code = event.code;
    if (code in ss3Keys)
      return modifiers === 1 ? ESC + 'O' + ss3Keys[code] : ESC + '[1;' + modifiers + ss3Keys[code];
    if (code in tildeKeys)
      return ESC + '[' + tildeKeys[code] + (modifiers === 1 ? '' : ';' + modifiers) + '~';
    if (code === 'Insert' && (event.ctrlKey || event.shiftKey))
      return ESC + '[2;' + modifiers + '~';
    if (event.altKey && !event.ctrlKey && !event.metaKey) {
      let match = /^Key([A-Z])$/.exec(code);
      if (match) return ESC + (event.shiftKey ? match[1] : match[1].toLowerCase());
      match = /^Digit([0-9])$/.exec(code);
      if (match) return ESC + match[1];
    }
    return null;
  }

  term.attachCustomKeyEventHandler(event => {
    if (!running) return true;
    const sequence = programSequence(event);
    if (sequence === null) return true;
    event.preventDefault();
    event.stopPropagation();
    if (event.type === 'keydown') host.type(sequence);
    return false;
  });

  // Drive C:.
  const note = document.getElementById('drive-note');
  const driveFiles = document.getElementById('drive-files');

  function drive() { return Module.tivelkaDrive; }

  function listDrive() {
    const chosen = driveFiles.value;
    driveFiles.textContent = '';
    if (!drive()) return;
    const names = FS.readdir(drive()).filter(name =>
      name !== '.' && name !== '..' && FS.isFile(FS.stat(drive() + '/' + name).mode));
    names.sort();
    for (const name of names) {
      const option = document.createElement('option');
      option.value = option.textContent = name;
      driveFiles.appendChild(option);
    }
    if (names.includes(chosen)) driveFiles.value = chosen;
  }

  function tell(text) { note.textContent = text; }

  async function upload(file) {
    if (!/\.(zks|zkb)$/i.test(file.name)) {
      tell('На C: загружаются только файлы .ZKS и .ZKB.');
      return;
    }
    if (!drive()) {
      tell('Программа ещё не запущена.');
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    FS.writeFile(drive() + '/' + file.name, bytes);
    const error = await Module.tivelkaSyncDrive();
    tell(error ? 'Файл ' + file.name + ' загружен, но браузер не сохранил его: ' + error
               : 'Файл ' + file.name + ' загружен на C:.');
    listDrive();
  }

  function download() {
    const name = driveFiles.value;
    if (!name) return;
    const bytes = FS.readFile(drive() + '/' + name);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  const uploadInput = document.getElementById('upload-file');
  document.getElementById('upload').addEventListener('click', () => uploadInput.click());
  uploadInput.addEventListener('change', async () => {
    for (const file of uploadInput.files) await upload(file);
    uploadInput.value = '';
    term.focus();
  });
  driveFiles.addEventListener('focus', listDrive);
  driveFiles.addEventListener('mousedown', listDrive);
  document.getElementById('download').addEventListener('click', () => {
    download();
    term.focus();
  });

  // The screen as text, one string a row, for the page's tests.
  function screenText() {
    const buffer = term.buffer.active;
    const rows = [];
    for (let row = 0; row < term.rows; ++row) {
      const line = buffer.getLine(buffer.viewportY + row);
      rows.push(line ? line.translateToString(true) : '');
    }
    return rows;
  }

  window.tivelkaPage = {
    term, host, timings, screenText, listDrive, upload,
    isRunning: () => running,
    isWaitingForKey: () => host.waiter !== null,
  };

  window.Module = {
    tivelkaHost: host,
    preRun: [() => {
      // The dissolve table comes along as a file of its own beside the program.
      FS.mkdir('/data');
      addRunDependency('RANDOM.ZKR');
      fetch('RANDOM.ZKR')
        .then(response => (response.ok ? response.arrayBuffer() : null))
        .then(table => { if (table) FS.writeFile('/data/RANDOM.ZKR', new Uint8Array(table)); })
        .catch(() => {})
        .finally(() => removeRunDependency('RANDOM.ZKR'));
    }],
    onAbort(what) {
      running = false;
      tell('Программа остановилась из-за ошибки: ' + what);
    },
    print: text => console.log(text),
    printErr: text => {
      console.warn(text);
      if (Module.tivelkaDriveNote) tell('Файлы C: не сохранятся: ' + Module.tivelkaDriveNote);
    },
  };
})();
