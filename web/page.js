// The page around the program: the terminal it draws on, sized to the window, the
// keys it needs from the browser and the on-screen keys, drive C: (upload, download,
// everything as one zip), links that carry a program, the one tab that owns the
// drive, and the offline cache. The program itself (tivelka.js) runs in a worker
// (program_worker.js), started once this tab owns the drive; the two talk in
// messages.
(function () {
  'use strict';

  const $ = id => document.getElementById(id);

  // The program's worker starts before anything else, so that it compiles the
  // program and sets up its runtime while the page sets itself up; the program runs
  // once this tab owns the drive (see start).
  let program = null;
  let programFailure = null;
  try {
    program = new Worker('program_worker.js');
  } catch (error) {
    programFailure = error;
  }

  // --- The terminal.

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
    lineHeight: 1,
    letterSpacing: 0,
    customGlyphs: true,
    theme: theme(),
  });
  term.open($('screen'));

  // The WebGL renderer draws box-drawing and block characters with glyphs of its own,
  // joined across rows; without WebGL, or when its context is lost, the DOM renderer
  // takes over. Where the browser draws WebGL on the processor (no graphics card it
  // uses), every frame is read back from that drawing, some 50 ms a frame, and a run
  // gets a fraction of the time: the DOM renderer draws there too. The address may
  // choose: ?renderer=webgl or ?renderer=dom.
  let renderer = 'dom';
  const softwareRenderers = /SwiftShader|llvmpipe|softpipe|Software|Basic Render/i;
  function webglIsFast() {
    try {
      const gl = document.createElement('canvas')
        .getContext('webgl2', { failIfMajorPerformanceCaveat: true });
      if (!gl) return false;
      const names = [gl.getParameter(gl.RENDERER)];
      const info = gl.getExtension('WEBGL_debug_renderer_info');
      if (info) names.push(gl.getParameter(info.UNMASKED_RENDERER_WEBGL));
      const loser = gl.getExtension('WEBGL_lose_context');
      if (loser) loser.loseContext();
      return !names.some(name => softwareRenderers.test(String(name)));
    } catch (error) {
      return false;
    }
  }
  function webglWanted() {
    const asked = new URLSearchParams(location.search).get('renderer');
    if (asked === 'webgl') return true;
    if (asked === 'dom') return false;
    return webglIsFast();
  }
  function useWebgl() {
    if (typeof WebglAddon === 'undefined' || !webglWanted()) return;
    try {
      const webgl = new WebglAddon.WebglAddon();
      webgl.onContextLoss(() => {
        webgl.dispose();
        renderer = 'dom';
        fitScreen();
      });
      term.loadAddon(webgl);
      renderer = 'webgl';
    } catch (error) {
      renderer = 'dom';
    }
  }
  useWebgl();

  // The cursor is drawn by the page: a text-mode cursor that blinks, as thick as the
  // screen is large, inverting what is under it so that it shows on every colour.
  // The program's cursor modes come to us; the terminal's own cursor stays hidden.
  const cursorState = { visible: true, block: false };
  const cursorMark = document.createElement('div');
  cursorMark.id = 'cursor';
  $('screen').appendChild(cursorMark);
  const cursorMode = visible => params => {
    if (params.length !== 1 || params[0] !== 25) return false;
    cursorState.visible = visible;
    placeCursor();
    return true;
  };
  // Once the terminal has hidden its own cursor, the program's cursor modes are ours.
  term.write('\x1b[?25l', () => {
    term.parser.registerCsiHandler({ prefix: '?', final: 'h' }, cursorMode(true));
    term.parser.registerCsiHandler({ prefix: '?', final: 'l' }, cursorMode(false));
    term.parser.registerCsiHandler({ intermediates: ' ', final: 'q' }, params => {
      const shape = params[0] || 0;
      cursorState.block = shape <= 2;
      placeCursor();
      return true;
    });
  });

  function cellArea() { return $('screen').querySelector('.xterm-screen'); }

  // Where the cells lie on the screen, measured when the screen is sized: measuring
  // at every cursor move would lay the page out anew each time.
  let cellBox = null;
  function measureCells() {
    const cells = cellArea();
    cellBox = cells && cells.offsetWidth > 0 ? {
      left: cells.offsetLeft, top: cells.offsetTop,
      width: cells.offsetWidth / term.cols, height: cells.offsetHeight / term.rows,
    } : null;
  }
  const cursorPlace = {};
  function placeCursor() {
    if (!cellBox) measureCells();
    if (!cellBox) return;
    const { left, top, width, height } = cellBox;
    const buffer = term.buffer.active;
    const hidden = !cursorState.visible || !running;
    if (cursorMark.hidden !== hidden) cursorMark.hidden = hidden;
    const thickness = cursorState.block ? height : Math.max(2, Math.round(height / 7));
    const place = {
      left: left + buffer.cursorX * width + 'px',
      top: top + (buffer.cursorY + 1) * height - thickness + 'px',
      width: width + 'px',
      height: thickness + 'px',
    };
    for (const side in place) {
      if (cursorPlace[side] === place[side]) continue;
      cursorPlace[side] = place[side];
      cursorMark.style[side] = place[side];
    }
  }
  term.onCursorMove(placeCursor);
  term.onRender(placeCursor);

  // The largest font whose 80x25 screen fits what the window leaves it.
  const smallestFont = 4;
  const largestFont = 200;
  function fitScreen() {
    const main = $('main');
    const screen = $('screen');
    const style = getComputedStyle(main);
    let others = 0;
    let shown = 0;
    for (const child of main.children) {
      if (child === screen || child.hidden) continue;
      others += child.offsetHeight;
      ++shown;
    }
    const border = screen.offsetWidth - screen.clientWidth;
    const gap = parseFloat(style.rowGap) || 0;
    const height = window.innerHeight -
        others - gap * shown - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom) -
        border;
    const width = main.clientWidth - parseFloat(style.paddingLeft) -
        parseFloat(style.paddingRight) - border;
    const cells = cellArea();
    // A page that is not drawn (a tab in the background) has no sizes to go by.
    if (!cells || cells.offsetWidth === 0 || cells.offsetHeight === 0 || width <= 0 || height <= 0) {
      cellBox = null;
      return;
    }
    const fits = () => cells.offsetWidth <= width && cells.offsetHeight <= height;
    let size = term.options.fontSize;
    const scale = Math.min(width / cells.offsetWidth, height / cells.offsetHeight);
    size = Math.min(largestFont, Math.max(smallestFont, Math.floor(size * scale)));
    term.options.fontSize = size;
    while (size > smallestFont && !fits()) term.options.fontSize = --size;
    while (size < largestFont) {
      term.options.fontSize = size + 1;
      if (!fits()) break;
      ++size;
    }
    term.options.fontSize = size;
    measureCells();
    placeCursor();
    stretchGlyphs();
    suggestTurning(size);
  }

  // How much taller than its rows the DOM renderer draws its text (see index.html).
  // The terminal sizes its rows from the font's metrics at the CSS size, rounded up to
  // whole device pixels, while the glyphs are drawn at the device's size, a frame
  // character's as tall as the font's line there: a row may be up to two device pixels
  // taller than its glyphs. The rows' text is drawn in a larger font narrowed back to
  // the width of the cells, so that every glyph is a device pixel taller than its row
  // and as wide as before, and the spacing keeps the characters on their cells.
  const glyphMeasure = document.createElement('span');
  glyphMeasure.setAttribute('aria-hidden', 'true');
  glyphMeasure.textContent = '\u2550'.repeat(term.cols);
  glyphMeasure.style.cssText = 'position: absolute; visibility: hidden; white-space: pre; ' +
    'line-height: normal; font-kerning: none; left: 0; top: 0;';
  $('screen').appendChild(glyphMeasure);
  const largestStretch = 1.2;
  function glyphBox(size) {
    glyphMeasure.style.fontFamily = term.options.fontFamily;
    glyphMeasure.style.fontSize = size + 'px';
    const box = glyphMeasure.getBoundingClientRect();
    return { width: box.width / term.cols, height: box.height };
  }
  function stretchGlyphs() {
    const size = term.options.fontSize;
    const screen = cellArea().getBoundingClientRect();
    const cell = { width: screen.width / term.cols, height: screen.height / term.rows };
    const line = glyphBox(size).height;
    if (!(line > 0)) return;
    const pixel = 1 / window.devicePixelRatio;
    const stretch = Math.min(largestStretch, Math.max(1, (cell.height + pixel) / line));
    const style = $('screen').style;
    style.setProperty('--row-font-size', size * stretch + 'px');
    style.setProperty('--row-narrowing', String(1 / stretch));
    style.setProperty('--row-spacing',
      stretch * cell.width - glyphBox(size * stretch).width + 'px');
    $('screen').classList.add('stretched');
  }

  // On a phone held upright the screen's 80 columns leave a font too small to read;
  // turned on its side, the same screen is about twice as large.
  const readableFont = 10;
  function suggestTurning(size) {
    const hidden = size >= readableFont || window.innerWidth >= window.innerHeight;
    if ($('turn').hidden !== hidden) $('turn').hidden = hidden;
  }
  window.addEventListener('resize', fitScreen);
  // A window moved to a screen of another pixel ratio is fitted to it once the
  // terminal has measured its font there.
  function fitAtNextRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
      requestAnimationFrame(fitScreen);
      fitAtNextRatio();
    }, { once: true });
  }
  fitAtNextRatio();
  document.addEventListener('fullscreenchange', fitScreen);
  if (typeof ResizeObserver === 'function') {
    const observer = new ResizeObserver(() => fitScreen());
    for (const id of ['notice', 'turn', 'owner', 'keys', 'toolbar', 'link-box', 'class-panel'])
      observer.observe($(id));
  }

  $('full-screen').addEventListener('click', () => {
    const main = $('main');
    if (document.fullscreenElement) document.exitFullscreen();
    else if (main.requestFullscreen) main.requestFullscreen().catch(() => {});
    term.focus();
  });

  // A tap or click on the screen gives it the keyboard (on a touch device, its
  // on-screen keyboard).
  $('screen').addEventListener('pointerup', () => term.focus());

  function showNotice(text) {
    const notice = $('notice');
    notice.textContent = text;
    notice.hidden = !text;
  }

  // --- The program.

  const encoder = new TextEncoder();
  let started = false;  // the program has been started in its worker
  let running = false;
  // What the program last said of itself: whether it waits for a key, the last
  // keystrokes it has had, whether anything is unsaved, whether drive C: is there.
  const state = { waiting: false, seen: 0, unsaved: false, drive: false };
  let typed = 0;  // keystrokes sent, numbered
  // When the program first waited for a key (the main screen is up), in ms since
  // the page began to load.
  const timings = { firstKeyWait: null };

  const host = {
    write(bytes) { term.write(bytes); },
    type(text) {
      if (!started) return;
      program.postMessage({ type: 'input', seq: ++typed, bytes: encoder.encode(text) });
    },
  };

  // Questions to the program (see program_worker.js): a promise of the answer.
  let asked = 0;
  const answersDue = new Map();
  function ask(what, details = {}, transfer = []) {
    if (programFailure) return Promise.reject(new Error(String(programFailure)));
    const id = ++asked;
    return new Promise((resolve, reject) => {
      answersDue.set(id, { resolve, reject });
      program.postMessage({ type: 'ask', id, what, ...details }, transfer);
    });
  }

  function stopRunning() {
    running = false;
    placeCursor();
  }

  const fromProgram = {
    write({ bytes, unsaved }) {
      state.unsaved = unsaved;
      host.write(bytes);
    },
    state(said) {
      Object.assign(state, said);
      if (state.waiting && timings.firstKeyWait === null) {
        timings.firstKeyWait = performance.now();
        listDrive();
      }
    },
    frameWanted() { requestAnimationFrame(() => program.postMessage({ type: 'frame' })); },
    bell() {
      const screen = $('screen');
      screen.classList.add('bell');
      setTimeout(() => screen.classList.remove('bell'), 120);
    },
    ended() {
      document.body.classList.add('ended');
      stopRunning();
    },
    note({ text }) { showNotice(text); },
    driveLost() { stopForLostDrive(); },
    driveNote({ text }) { tell('Файлы C: не сохранятся: ' + text); },
    driveChanged() { listDrive(); },
    abort({ what }) {
      programFailure = what;
      stopRunning();
      tell('Программа остановилась из-за ошибки: ' + what);
      for (const due of answersDue.values()) due.reject(new Error(what));
      answersDue.clear();
    },
    answer({ id, value, error }) {
      const due = answersDue.get(id);
      answersDue.delete(id);
      if (error === undefined) due.resolve(value);
      else due.reject(new Error(error));
    },
  };

  if (program) {
    program.onmessage = event => fromProgram[event.data.type](event.data);
    program.onerror = event => fromProgram.abort({ what: event.message || 'program_worker.js' });
    // The dissolve table comes along as a file of its own beside the program.
    fetch('RANDOM.ZKR')
      .then(response => (response.ok ? response.arrayBuffer() : null))
      .catch(() => null)
      .then(bytes => program.postMessage({ type: 'table', bytes }, bytes ? [bytes] : []));
  }

  term.onData(data => { if (running) host.type(data); });

  // Closing or reloading the tab would lose an unsaved text or memory image: the
  // browser asks first.
  window.addEventListener('beforeunload', event => {
    if (!running || !state.unsaved) return;
    event.preventDefault();
    event.returnValue = '';
  });

  // --- Keys.

  // What the program is to get for a key: xterm spellings with the modifier
  // parameter. Alt-letters and Alt-digits go by the key's place, so that they work
  // with any keyboard layout. `programSequence` covers the keys that the browser or
  // the terminal would keep for themselves; `sequenceOf` every key the on-screen row
  // has, and keys typed while a sticky modifier is down.
  const ESC = '\x1b';
  const ss3Keys = { F1: 'P', F2: 'Q', F3: 'R', F4: 'S' };
  const tildeKeys = { F5: 15, F6: 17, F7: 18, F8: 19, F9: 20, F10: 21, F11: 23, F12: 24 };
  const cursorKeys = { ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D',
    Home: 'H', End: 'F' };
  const editingKeys = { Insert: 2, Delete: 3, PageUp: 5, PageDown: 6 };

  function modifiersOf(event) {
    return 1 + (event.shiftKey ? 1 : 0) + (event.altKey ? 2 : 0) + (event.ctrlKey ? 4 : 0);
  }

  function programSequence(event) {
    const modifiers = modifiersOf(event);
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

  function sequenceOf(event) {
    const special = programSequence(event);
    if (special !== null) return special;
    const modifiers = modifiersOf(event);
    const code = event.code;
    const meta = event.altKey ? ESC : '';
    if (code in cursorKeys)
      return ESC + '[' + (modifiers === 1 ? '' : '1;' + modifiers) + cursorKeys[code];
    if (code in editingKeys)
      return ESC + '[' + editingKeys[code] + (modifiers === 1 ? '' : ';' + modifiers) + '~';
    if (code === 'Escape') return meta + ESC;
    if (code === 'Tab') return event.shiftKey ? ESC + '[Z' : meta + '\t';
    if (code === 'Enter' || code === 'NumpadEnter') return meta + '\r';
    if (code === 'Backspace') return meta + (event.ctrlKey ? '\x08' : '\x7f');
    if (event.ctrlKey && /^Key[A-Z]$/.test(code))
      return meta + String.fromCharCode(code.charCodeAt(3) - 64);
    if (typeof event.key === 'string' && [...event.key].length === 1)
      return meta + (event.shiftKey ? event.key.toUpperCase() : event.key);
    return null;
  }

  // Sticky Shift, Ctrl and Alt: each applies to the next key, clicked or typed.
  const sticky = { shiftKey: false, ctrlKey: false, altKey: false };
  const stickyButtons = {};
  function anySticky() { return sticky.shiftKey || sticky.ctrlKey || sticky.altKey; }
  function setSticky(name, down) {
    sticky[name] = down;
    stickyButtons[name].setAttribute('aria-pressed', String(down));
  }
  function releaseSticky() { for (const name in sticky) setSticky(name, false); }

  function pressKey(key) {
    if (!running) return;
    const event = { code: key.code, key: key.key, metaKey: false,
      shiftKey: !!key.shiftKey || sticky.shiftKey,
      ctrlKey: !!key.ctrlKey || sticky.ctrlKey,
      altKey: !!key.altKey || sticky.altKey };
    const sequence = sequenceOf(event);
    releaseSticky();
    if (sequence !== null) host.type(sequence);
  }

  // The program needs Tab and Shift-Tab, so they never leave the screen: F12, which
  // the program does not use, takes the keyboard to the buttons under the screen (Tab
  // goes on from there), and Esc anywhere off the screen brings it back.
  const toToolbarKey = 'F12';
  document.addEventListener('keydown', event => {
    if (event.key !== 'Escape' || $('screen').contains(document.activeElement)) return;
    event.preventDefault();
    term.focus();
  });

  const modifierNames = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock']);
  let swallowedCode = null;  // the later events of a key already given to the program

  term.attachCustomKeyEventHandler(event => {
    if (!running) return true;
    if (event.type !== 'keydown' && event.code === swallowedCode) {
      if (event.type === 'keyup') swallowedCode = null;
      event.preventDefault();
      return false;
    }
    if (event.type === 'keydown' && anySticky() && !modifierNames.has(event.key)) {
      const merged = { code: event.code, key: event.key, metaKey: event.metaKey,
        shiftKey: event.shiftKey || sticky.shiftKey, ctrlKey: event.ctrlKey || sticky.ctrlKey,
        altKey: event.altKey || sticky.altKey };
      const sequence = sequenceOf(merged);
      if (sequence !== null) {
        releaseSticky();
        event.preventDefault();
        swallowedCode = event.code;
        host.type(sequence);
        return false;
      }
    }
    if (event.code === toToolbarKey && modifiersOf(event) === 1 && !event.metaKey) {
      event.preventDefault();
      if (event.type === 'keydown') $('keys-toggle').focus();
      return false;
    }
    const sequence = programSequence(event);
    if (sequence === null) return true;
    event.preventDefault();
    event.stopPropagation();
    if (event.type === 'keydown') host.type(sequence);
    return false;
  });

  // The on-screen row: [label, key].
  const screenKeys = [];
  for (let n = 1; n <= 10; ++n) screenKeys.push(['F' + n, { code: 'F' + n }]);
  screenKeys.push(
    ['Esc', { code: 'Escape' }], ['Tab', { code: 'Tab' }], ['Ins', { code: 'Insert' }],
    ['Del', { code: 'Delete' }], ['Home', { code: 'Home' }], ['End', { code: 'End' }],
    ['PgUp', { code: 'PageUp' }], ['PgDn', { code: 'PageDown' }],
    ['←', { code: 'ArrowLeft' }], ['↑', { code: 'ArrowUp' }], ['↓', { code: 'ArrowDown' }],
    ['→', { code: 'ArrowRight' }],
    ['Alt-X', { code: 'KeyX', key: 'x', altKey: true }],
    ['Ctrl-Ins', { code: 'Insert', ctrlKey: true }],
    ['Shift-Ins', { code: 'Insert', shiftKey: true }]);

  function makeKeyRow() {
    const row = $('keys');
    // The buttons never take the focus from the screen (nor the touch keyboard away).
    row.addEventListener('pointerdown', event => event.preventDefault());
    row.addEventListener('mousedown', event => event.preventDefault());
    for (const [label, key] of screenKeys) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.dataset.key = label;
      button.addEventListener('click', () => { pressKey(key); term.focus(); });
      row.appendChild(button);
    }
    for (const [label, name] of [['Shift', 'shiftKey'], ['Ctrl', 'ctrlKey'], ['Alt', 'altKey']]) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = label;
      button.dataset.key = label;
      button.setAttribute('aria-pressed', 'false');
      button.addEventListener('click', () => { setSticky(name, !sticky[name]); term.focus(); });
      stickyButtons[name] = button;
      row.appendChild(button);
    }
  }
  makeKeyRow();

  const keysChoice = 'tivelka-screen-keys';
  function remembered(name) {
    try { return localStorage.getItem(name); } catch (error) { return null; }
  }
  function remember(name, value) {
    try { localStorage.setItem(name, value); } catch (error) { /* not kept */ }
  }
  function showKeys(shown) {
    $('keys').hidden = !shown;
    $('keys-toggle').setAttribute('aria-pressed', String(shown));
    fitScreen();
  }
  $('keys-toggle').addEventListener('click', () => {
    const shown = $('keys').hidden;
    remember(keysChoice, shown ? 'shown' : 'hidden');
    showKeys(shown);
    term.focus();
  });
  const keysRemembered = remembered(keysChoice);
  showKeys(keysRemembered ? keysRemembered === 'shown'
    : window.matchMedia && window.matchMedia('(pointer: coarse)').matches);

  // --- Drive C:.

  const note = $('drive-note');
  const driveFiles = $('drive-files');
  function drive() { return state.drive; }
  function tell(text) { note.textContent = text; }

  // The list of the drive's files ("NAME" or "DIR/NAME", sorted), as the program has
  // them.
  async function listDrive() {
    if (!drive()) return;
    const names = await ask('files').catch(() => null);
    if (!names) return;
    const chosen = driveFiles.value;
    driveFiles.textContent = '';
    for (const name of names) {
      const option = document.createElement('option');
      option.value = option.textContent = name;
      driveFiles.appendChild(option);
    }
    if (names.includes(chosen)) driveFiles.value = chosen;
  }

  // An upload goes where the program's rules put it (an 8.3 name, NAME1 ... for a
  // taken one, never over a file) or is refused; the program says which, and this
  // answers that line. A file far larger than anything it takes is not read at all.
  const largestUpload = 1024 * 1024;
  async function upload(file) {
    if (!drive() || !running) return 'Программа ещё не запущена.';
    let shown;
    let result;
    try {
      // The browser's name is outside text: shown as the program shows such text.
      shown = await ask('escaped', { text: file.name });
      if (file.size > largestUpload) return 'Файл «' + shown + '» не загружен: он больше 1 МБ.';
      const bytes = new Uint8Array(await file.arrayBuffer());
      result = await ask('upload', { name: file.name, bytes }, [bytes.buffer]);
    } catch (failure) {
      return (shown === undefined ? 'Файл' : 'Файл «' + shown + '»') + ' не загружен: ' +
        failure.message;
    }
    listDrive();
    return result.error ? result.said + ' Но браузер не сохранил его: ' + result.error
                        : result.said;
  }

  function offerDownload(name, bytes, type) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type }));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  async function download() {
    const name = driveFiles.value;
    if (!drive()) {
      tell('Программа ещё не запущена.');
      return;
    }
    if (!name) {
      tell(driveFiles.options.length ? 'Выберите файл в списке.' : 'На диске C: нет файлов.');
      return;
    }
    const bytes = await ask('file', { name }).catch(() => null);
    if (!bytes) {
      tell('Файла ' + name + ' на C: больше нет.');
      listDrive();
      return;
    }
    offerDownload(name.split('/').pop(), bytes, 'application/octet-stream');
  }

  // A zip archive of stored (uncompressed) files: [{ name, bytes, time: Date }].
  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; ++n) {
      let c = n;
      for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();
  function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) crc = crcTable[(crc ^ byte) & 0xff] ^ (crc >>> 8);
    return (crc ^ 0xffffffff) >>> 0;
  }
  function zipOf(files) {
    const parts = [];
    const central = [];
    let offset = 0;
    const utf8 = new TextEncoder();
    for (const file of files) {
      const name = utf8.encode(file.name);
      const t = file.time;
      const dosTime = (t.getHours() << 11) | (t.getMinutes() << 5) | (t.getSeconds() >> 1);
      const dosDate = (Math.max(0, t.getFullYear() - 1980) << 9) | ((t.getMonth() + 1) << 5) |
          t.getDate();
      const crc = crc32(file.bytes);
      const header = new DataView(new ArrayBuffer(30));
      const entry = new DataView(new ArrayBuffer(46));
      const common = (view, at) => {
        view.setUint16(at, 20, true);          // version needed
        view.setUint16(at + 2, 0x0800, true);  // names in UTF-8
        view.setUint16(at + 4, 0, true);       // stored
        view.setUint16(at + 6, dosTime, true);
        view.setUint16(at + 8, dosDate, true);
        view.setUint32(at + 10, crc, true);
        view.setUint32(at + 14, file.bytes.length, true);
        view.setUint32(at + 18, file.bytes.length, true);
        view.setUint16(at + 22, name.length, true);
      };
      header.setUint32(0, 0x04034b50, true);
      common(header, 4);
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 20, true);            // made by
      common(entry, 6);
      entry.setUint32(42, offset, true);
      parts.push(new Uint8Array(header.buffer), name, file.bytes);
      central.push(new Uint8Array(entry.buffer), name);
      offset += 30 + name.length + file.bytes.length;
    }
    const centralSize = central.reduce((sum, part) => sum + part.length, 0);
    const end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, files.length, true);
    end.setUint16(10, files.length, true);
    end.setUint32(12, centralSize, true);
    end.setUint32(16, offset, true);
    return new Blob([...parts, ...central, new Uint8Array(end.buffer)]);
  }

  // Names that Windows keeps for its devices, with any extension: a zip holding one
  // would not unpack there. Such a part of a path gets a "_" after its name (more
  // while that is taken too). Answers the names the files get in the zip.
  const windowsDevice = /^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$/i;
  function zipNames(names) {
    const taken = new Set(names.flatMap(name => name.toUpperCase().split('/')));
    const safe = new Map();
    const safePart = part => {
      const dot = part.indexOf('.');
      const base = dot < 0 ? part : part.slice(0, dot);
      const extension = part.slice(base.length);
      if (!windowsDevice.test(base)) return part;
      let free = base + '_';
      while (taken.has((free + extension).toUpperCase())) free += '_';
      taken.add((free + extension).toUpperCase());
      return free + extension;
    };
    return names.map(name => name.split('/').map(part => {
      if (!safe.has(part)) safe.set(part, safePart(part));
      return safe.get(part);
    }).join('/'));
  }

  async function downloadAll() {
    if (!drive()) {
      tell('Программа ещё не запущена.');
      return;
    }
    const files = (await ask('allFiles').catch(() => []))
      .map(file => ({ ...file, time: new Date(file.time) }));
    if (files.length === 0) {
      tell('На диске C: нет файлов.');
      return;
    }
    const safe = zipNames(files.map(file => file.name));
    const changed = [];
    files.forEach((file, at) => {
      if (safe[at] !== file.name) changed.push(file.name + ' — как ' + safe[at]);
      file.name = safe[at];
    });
    offerDownload('TIVELKA.zip', zipOf(files), 'application/zip');
    tell('Все файлы C: (' + files.length + ') — в архиве TIVELKA.zip.' + (changed.length
      ? ' Имена, которые Windows не даёт файлам, в нём изменены: ' + changed.join(', ') + '.'
      : ''));
  }

  const uploadInput = $('upload-file');
  $('upload').addEventListener('click', () => uploadInput.click());
  uploadInput.addEventListener('change', async () => {
    const said = [];
    for (const file of uploadInput.files) said.push(await upload(file));
    tell(said.join(' '));
    uploadInput.value = '';
    term.focus();
  });
  uploadInput.addEventListener('cancel', () => term.focus());
  driveFiles.addEventListener('focus', listDrive);
  $('download').addEventListener('click', () => { download(); term.focus(); });
  $('download-all').addEventListener('click', () => { downloadAll(); term.focus(); });

  // --- Links that carry a program: "#p=" and the packed program, compressed
  // (deflate) and in base64url. The fragment never goes to the server.
  const linkPrefix = '#p=';
  const longestFragment = 64 * 1024;
  const longestPacked = 64 * 1024;

  async function squeezed(bytes, stream) {
    const chunks = [];
    let size = 0;
    const reader = new Blob([bytes]).stream().pipeThrough(stream).getReader();
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > longestPacked) {
        reader.cancel();
        throw new RangeError('too long');
      }
      chunks.push(value);
    }
    return new Uint8Array(await new Blob(chunks).arrayBuffer());
  }

  function base64url(bytes) {
    let text = '';
    for (let at = 0; at < bytes.length; at += 0x8000)
      text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new SyntaxError('not base64url');
    const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    return Uint8Array.from(binary, c => c.charCodeAt(0));
  }

  // The packed program of the page's link, or null; a link that is damaged or too
  // long is said so in one line, and the system starts as it would without it.
  async function programOfLink() {
    const fragment = location.hash;
    if (!fragment.startsWith(linkPrefix)) return null;
    history.replaceState(null, '', location.pathname + location.search);
    if (fragment.length > longestFragment) {
      showNotice('Ссылка слишком длинная (больше 64 КБ): программа из неё не открыта.');
      return null;
    }
    if (typeof DecompressionStream !== 'function') {
      showNotice('Этот браузер не умеет открывать ссылки с программой.');
      return null;
    }
    try {
      return await squeezed(fromBase64url(fragment.slice(linkPrefix.length)),
        new DecompressionStream('deflate-raw'));
    } catch (error) {
      showNotice(error instanceof RangeError
        ? 'Программа в ссылке слишком длинная: она не открыта.'
        : 'Ссылка повреждена: программа из неё не открыта.');
      return null;
    }
  }

  async function makeLink() {
    if (!running || !drive()) {
      tell('Программа ещё не запущена.');
      return;
    }
    if (typeof CompressionStream !== 'function') {
      tell('Этот браузер не умеет делать ссылки с программой.');
      return;
    }
    let packed;
    try {
      packed = await ask('share');
    } catch (failure) {
      tell('Ссылку сделать не удалось: ' + failure.message);
      return;
    }
    const compressed = await squeezed(packed, new CompressionStream('deflate-raw'));
    const link = location.origin + location.pathname + linkPrefix + base64url(compressed);
    $('link').value = link;
    $('link-box').hidden = false;
    $('link').select();
    let copied = false;
    if (navigator.clipboard && window.isSecureContext) {
      try {
        await navigator.clipboard.writeText(link);
        copied = true;
      } catch (error) {
        copied = false;
      }
    }
    tell(copied ? 'Ссылка скопирована в буфер обмена.' : 'Скопируйте ссылку из поля ниже.');
  }
  $('share').addEventListener('click', () => makeLink().finally(() => term.focus()));

  // --- The one tab that owns drive C:. With Web Locks (secure pages) the owner
  // holds a lock; without them, a lease that the owner renews. Either way a second
  // tab asks the owner over a BroadcastChannel to hand over: the owner saves what is
  // unsaved beside its file, syncs the drive, stops, and lets go.
  //
  // The lease is a record in the drive's own store in IndexedDB, beside its files:
  // { owner, at, number }, each new owner giving it the next number. Every store of
  // the drive checks the number in the same transaction as its writes (see
  // src/files/web/web_drive.cpp), so that an owner that slept through its lease (a
  // frozen tab, a closed laptop lid) can write nothing over the new owner's files;
  // and an owner whose renewal or store finds the lease taken stops at once, as in a
  // hand-over.
  //
  // A tab that cannot use the lease (the storage fails) cannot know that it alone
  // writes the drive: its program gets the stored files but stores nothing, and the
  // line under the screen says so.
  const lockName = 'tivelka-drive';
  const leaseMs = 3000;
  const leaseKey = 'lease';
  const pageId = Date.now().toString(36) + Math.random().toString(36).slice(2);
  const channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(lockName) : null;
  let letGo = null;  // ends this tab's hold on the drive
  let leaseNumber = null;
  let unkeptDrive = null;  // why the program is not to store the drive, or null
  // The drive's database as the program's runtime makes it, and the name of its store
  // of files: asked of the worker, so that the layout is the runtime's own.
  let driveStore = null;

  async function openDriveStore() {
    if (!driveStore) driveStore = await ask('driveStore');
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(driveStore.name);
      // The runtime has made the database: one that is not there has been taken away
      // meanwhile, and is not made again here in another form.
      request.onupgradeneeded = () => request.transaction.abort();
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  // Reads the lease and stores what `decide(lease, now)` answers for it, if anything,
  // in one transaction: { read, stored } (read false when the storage failed).
  async function changeLease(decide) {
    const db = await openDriveStore();
    return new Promise(resolve => {
      let transaction;
      try {
        transaction = db.transaction(driveStore.files, 'readwrite');
      } catch (error) {
        db.close();
        throw error;
      }
      const store = transaction.objectStore(driveStore.files);
      let stored = null;
      const request = store.get(leaseKey);
      request.onsuccess = () => {
        stored = decide(request.result || null, Date.now());
        if (stored) store.put(stored, leaseKey);
      };
      transaction.oncomplete = () => { db.close(); resolve({ read: true, stored }); };
      transaction.onerror = transaction.onabort = () => {
        db.close();
        resolve({ read: false, stored: null });
      };
    });
  }

  const ownLease = lease => !!lease && lease.owner === pageId && lease.number === leaseNumber;

  // Takes the lease when it is free or has lapsed: true when this tab holds it now;
  // fails when the storage does.
  async function takeLease() {
    const { read, stored } = await changeLease((lease, now) => {
      const free = !lease || !lease.owner || now - lease.at > leaseMs || lease.at > now;
      return free ? { owner: pageId, at: now, number: ((lease && lease.number) || 0) + 1 } : null;
    });
    if (!read) throw new Error('the storage refused the lease');
    if (stored) leaseNumber = stored.number;
    return !!stored;
  }

  // Renews the lease: false when another tab has taken it meanwhile. A lease that
  // lapsed while nobody took it is still this tab's (its number says that nobody has
  // written since), and is renewed.
  async function renewLease() {
    let taken = false;
    const { read } = await changeLease((lease, now) => {
      taken = !ownLease(lease);
      return taken ? null : { ...lease, at: now };
    });
    return !(read && taken);
  }

  async function dropLease() {
    await changeLease(lease => (ownLease(lease) ? { owner: null, at: 0, number: lease.number } : null));
  }

  // Resolves once this tab owns the drive, or knows that it cannot use the lease
  // ('unkept', and `unkeptDrive` says why); `waiting()` runs if it must wait first.
  async function ownDrive(waiting) {
    if (navigator.locks && navigator.locks.request) {
      const hold = options => new Promise(resolve => {
        navigator.locks.request(lockName, options, lock => {
          if (!lock) {
            resolve(false);
            return null;
          }
          resolve(true);
          return new Promise(release => { letGo = release; });
        });
      });
      if (await hold({ ifAvailable: true })) return 'locks';
      waiting();
      await hold({});
      return 'locks';
    }
    if (!channel || typeof indexedDB === 'undefined') return 'alone';
    try {
      if (!(await takeLease())) {
        waiting();
        await new Promise((resolve, reject) => {
          let trying = false;
          const retry = async () => {
            if (trying) return;
            trying = true;
            let failure = null;
            let taken = false;
            try {
              taken = await takeLease();
            } catch (error) {
              failure = error;
            }
            trying = false;
            if (!taken && !failure) return;
            clearInterval(timer);
            channel.removeEventListener('message', onReleased);
            if (failure) reject(failure);
            else resolve();
          };
          const onReleased = event => { if (event.data.type === 'released') retry(); };
          const timer = setInterval(retry, leaseMs / 6);
          channel.addEventListener('message', onReleased);
        });
      }
    } catch (error) {
      unkeptDrive = 'хранилище браузера не дало этой вкладке занять диск (' +
        String(error && error.message || error) + ')';
      return 'unkept';
    }
    const renew = () => renewLease().then(kept => { if (!kept) stopForLostDrive(); },
      () => {});
    const renewal = setInterval(renew, leaseMs / 3);
    // A tab that wakes (from frozen, or shown again) looks at once.
    document.addEventListener('resume', renew);
    document.addEventListener('visibilitychange', renew);
    letGo = () => {
      clearInterval(renewal);
      document.removeEventListener('resume', renew);
      document.removeEventListener('visibilitychange', renew);
      return dropLease();
    };
    window.addEventListener('pagehide', () => { if (letGo) letGo(); });
    return 'lease';
  }

  // The program saves what is unsaved, stops and stores the drive; this tab then
  // lets the drive go. `lost`: another tab has taken the drive already (this one
  // slept through its lease), so nothing is let go, and the saves go beside the
  // files under names that the other tab's files leave free.
  let handingOver = false;
  async function stop(lost) {
    if (handingOver) return;
    handingOver = true;
    document.body.classList.add('stopped');
    stopRunning();
    const saved = await ask('handOver', { lost }).catch(() => '');
    showNotice((lost
      ? 'Пока эта вкладка спала, диск C: перешёл к другой вкладке этого браузера, и ' +
        'Тивелька здесь остановилась. '
      : 'Тивелька перешла в другую вкладку этого браузера. ') +
      saved + ' Чтобы вернуть её сюда, обновите страницу.');
    if (lost) {
      if (letGo) letGo();  // the renewal ends; the lease is no longer this tab's to drop
    } else {
      if (letGo) await letGo();
      if (channel) channel.postMessage({ type: 'released', from: pageId });
    }
    letGo = null;
  }
  const handOver = () => stop(false);
  function stopForLostDrive() { if (started) stop(true); }

  if (channel) {
    channel.addEventListener('message', event => {
      if (event.data.type === 'handover' && event.data.from !== pageId && running) handOver();
    });
  }

  $('take-over').addEventListener('click', () => {
    if (channel) channel.postMessage({ type: 'handover', from: pageId });
    $('take-over').disabled = true;
  });

  // --- Offline: a service worker keeps the site where the browser allows one.
  function offerOffline() {
    if (!window.isSecureContext || !navigator.serviceWorker) return;
    $('offline-note').hidden = true;
    navigator.serviceWorker.register('service-worker.js').then(registration => {
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        if (!worker || !navigator.serviceWorker.controller) return;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'activated')
            showNotice('Готова новая версия Тивельки: обновите страницу, чтобы перейти на неё.');
        });
      });
    }).catch(() => {});
  }

  // --- Start.

  function screenText() {
    const buffer = term.buffer.active;
    const rows = [];
    for (let row = 0; row < term.rows; ++row) {
      const line = buffer.getLine(buffer.viewportY + row);
      rows.push(line ? line.translateToString(true) : '');
    }
    return rows;
  }

  const ownership = { kind: null };

  async function start() {
    fitScreen();
    term.focus();
    offerOffline();
    // A tab that waits offers the move at the keyboard's focus; once it owns the
    // drive, the keys go to the screen again.
    ownership.kind = await ownDrive(() => {
      $('owner').hidden = false;
      $('take-over').focus();
    });
    $('owner').hidden = true;
    $('take-over').disabled = false;
    term.focus();
    const payload = await programOfLink();
    if (programFailure) {
      fromProgram.abort({ what: String(programFailure && programFailure.message || programFailure) });
      return;
    }
    started = running = true;
    program.postMessage({ type: 'start', payload, lease: leaseNumber, unkept: unkeptDrive });
  }

  const driveFile = name => ask('file', { name })
    .then(bytes => (bytes ? new TextDecoder().decode(bytes) : null));
  window.tivelkaPage = {
    term, host, timings, screenText, listDrive, upload, fitScreen, ownership, driveFile,
    renderer: () => renderer,
    isRunning: () => running,
    unsaved: () => state.unsaved,
    // The program waits for a key and has had every key given to it.
    isWaitingForKey: () => state.waiting && state.seen === typed,
    driveNames: () => ask('files'),
    // The program in the editor as it is now: { source } or { image } (class_panel.js).
    currentProgram: () => ask('program'),
    focusScreen: () => term.focus(),
  };

  start();
})();
