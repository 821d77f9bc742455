// The program (tivelka.js) in a worker of its own, so that a run never holds the
// page up: the page draws the terminal and reads the keys while the program runs,
// and the two talk in messages. The program's runtime is loaded as soon as the
// worker is there; the program itself starts when the page says so, once its tab
// owns the drive.
//
// From the page:
//   { type: 'start', payload, lease, unkept }  start the program; `payload` is a
//                                link's packed program, `lease` the number of the
//                                page's lease on the drive (null where it holds no
//                                lease), `unkept` why the drive is not to be stored
//                                (null: it is)
//   { type: 'table', bytes }     the dissolve table (or null: none came)
//   { type: 'input', seq, bytes } the bytes of one key (or one paste), numbered from 1
//   { type: 'frame' }            the page's animation frame that was asked for
//   { type: 'ask', id, what, ... } a question; answered { type: 'answer', id, value } or
//                                { type: 'answer', id, error }
// To the page:
//   { type: 'write', bytes, unsaved }  terminal output
//   { type: 'state', waiting, seen, unsaved, drive }  whether the program waits for a
//       key, the last keystrokes it has had, whether anything is unsaved, whether
//       drive C: is there; sent whenever a wait for a key begins or ends
//   { type: 'frameWanted' }, { type: 'bell' }, { type: 'ended' },
//   { type: 'note', text } (a line above the screen), { type: 'driveNote', text },
//   { type: 'driveChanged' }, { type: 'abort', what },
//   { type: 'driveLost' } (a store found the page's lease taken by another tab)
'use strict';

const post = (message, transfer) => self.postMessage(message, transfer || []);
const encoder = new TextEncoder();
// A program that has handed the drive over waits for ever, and its short waits are
// slow ones, so that it never keeps the processor busy.
const stoppedPollMs = 250;
let stopped = false;
let ended = false;
let seen = 0;

function unsaved() { return !!(self.Module && Module.tivelkaUnsaved && Module.tivelkaUnsaved()); }
function tellState() {
  post({ type: 'state', waiting: host.waiter !== null, seen, unsaved: unsaved(),
         drive: !!(self.Module && Module.tivelkaDrive) });
}

// The program's side of the talk: see src/platform/web/web_backend.cpp.
const host = {
  input: [],
  waiter: null,
  frameWaiter: null,
  write(bytes) { post({ type: 'write', bytes, unsaved: unsaved() }, [bytes.buffer]); },
  waitForInput(timeoutMs) {
    if (stopped) {
      if (timeoutMs < 0) return new Promise(() => {});
      return new Promise(resolve => setTimeout(resolve, Math.max(timeoutMs, stoppedPollMs)));
    }
    if (host.input.length > 0 || timeoutMs === 0) return Promise.resolve();
    return new Promise(resolve => {
      let timer = null;
      const done = () => {
        if (timer !== null) clearTimeout(timer);
        host.waiter = null;
        tellState();
        resolve();
      };
      if (timeoutMs > 0) timer = setTimeout(done, timeoutMs);
      host.waiter = done;
      tellState();
    });
  },
  // The page's next animation frame; a tab in the background has none, so after
  // `timeoutMs` at the latest.
  waitForFrame(timeoutMs) {
    return new Promise(resolve => {
      const done = () => {
        clearTimeout(timer);
        host.frameWaiter = null;
        resolve();
      };
      const timer = setTimeout(done, timeoutMs);
      host.frameWaiter = done;
      post({ type: 'frameWanted' });
    });
  },
  bell() { post({ type: 'bell' }); },
  ended() {
    ended = true;
    post({ type: 'ended' });
  },
};

// --- Drive C: for the page.

function drive() { return self.Module && Module.tivelkaDrive; }
function theDrive() {
  if (!drive()) throw new Error('the program has not started');
  return drive();
}

// Every file below the drive, as "NAME" or "DIR/NAME", sorted.
function driveFileNames(directory = drive(), prefix = '') {
  const names = [];
  for (const name of FS.readdir(directory)) {
    if (name === '.' || name === '..') continue;
    const mode = FS.stat(directory + '/' + name).mode;
    if (FS.isDir(mode)) names.push(...driveFileNames(directory + '/' + name, prefix + name + '/'));
    else if (FS.isFile(mode)) names.push(prefix + name);
  }
  return names.sort();
}

// A copy of a text in the program's memory, ended by a zero byte, which the caller frees.
function stringCopy(text) {
  const bytes = encoder.encode(text);
  const copy = Module._malloc(bytes.length + 1);
  HEAPU8.set(bytes, copy);
  HEAPU8[copy + bytes.length] = 0;
  return copy;
}

function readText(address) {
  let end = address;
  while (HEAPU8[end] !== 0) ++end;
  return new TextDecoder().decode(HEAPU8.subarray(address, end));
}

// The questions the page may ask, each with its answer. Bytes in an answer are the
// answer's own (a copy), and go to the page without another copy.
const questions = {
  files() { return drive() ? driveFileNames() : []; },
  // A file of the drive ("NAME" or "DIR/NAME"), or null when there is none.
  file({ name }) {
    const path = theDrive() + '/' + name;
    return FS.analyzePath(path).exists ? FS.readFile(path) : null;
  },
  // Every file with its time of change: [{ name, bytes, time }] (time in ms).
  allFiles() {
    return driveFileNames(theDrive()).map(name => ({
      name,
      bytes: FS.readFile(drive() + '/' + name),
      time: FS.stat(drive() + '/' + name).mtime.getTime(),
    }));
  },
  // Puts an uploaded file on the drive where the program's rules put it (see
  // tivelkaPlanUpload) and stores the drive: { said, error } with the line on what
  // became of the file and the storage's error, or null.
  async upload({ name, bytes }) {
    const directory = theDrive();
    const nameBytes = encoder.encode(name);
    const box = Module._malloc(4);
    const copy = Module._malloc(nameBytes.length + 1 + bytes.length);
    HEAPU8.set(nameBytes, copy);
    HEAPU8[copy + nameBytes.length] = 0;
    HEAPU8.set(bytes, copy + nameBytes.length + 1);
    const line = Module._tivelkaPlanUpload(Module.tivelkaApp, copy, copy + nameBytes.length + 1,
      bytes.length, box);
    const hostName = HEAPU32[box >> 2];
    Module._free(box);
    Module._free(copy);
    const said = readText(line);
    Module._free(line);
    if (!hostName) return { said, error: null };
    const stored = readText(hostName);
    Module._free(hostName);
    const path = directory + '/' + stored;
    // Never over a file, not even one that came after the plan.
    if (FS.analyzePath(path).exists)
      throw new Error('пока он загружался, на C: появился файл ' + stored +
        '; загрузите его ещё раз.');
    FS.writeFile(path, bytes);
    const error = await Module.tivelkaSyncDrive();
    return { said, error: error ? String(error) : null };
  },
  // Outside text as the program shows it, escaped (src/base/escaped_text.h).
  async escaped({ text }) {
    await runtime;
    const copy = stringCopy(text);
    const shown = Module._tivelkaEscapedText(copy);
    Module._free(copy);
    const answer = readText(shown);
    Module._free(shown);
    return answer;
  },
  // The drive's database in the browser's storage, opened (and made, if it is not
  // there yet) by the program's runtime with the layout it uses, for the page's lease:
  // { name, files } with the name of the store of files.
  async driveStore() {
    await runtime;
    const name = readText(Module._tivelkaDriveDirectory());
    const db = await new Promise((resolve, reject) => IDBFS.getDB(name, (error, opened) =>
      (error ? reject(error) : resolve(opened))));
    return { name: db.name, files: IDBFS.DB_STORE_NAME };
  },
  // The packed program of the editor (in code-editor mode, the memory image).
  share() {
    theDrive();
    const box = Module._malloc(4);
    const size = Module._tivelkaShareProgram(Module.tivelkaApp, box);
    const packedAt = HEAPU32[box >> 2];
    const packed = HEAPU8.slice(packedAt, packedAt + size);
    Module._free(packedAt);
    Module._free(box);
    return packed;
  },
  // The program as the editor has it now, unsaved changes included: { source } with
  // the text (UTF-8, LF line ends), or in code-editor mode { image } with the memory
  // image's bytes.
  program() {
    theDrive();
    const box = Module._malloc(8);
    const image = Module._tivelkaCurrentProgram(Module.tivelkaApp, box, box + 4) === 1;
    const at = HEAPU32[box >> 2];
    const bytes = HEAPU8.slice(at, at + HEAPU32[(box + 4) >> 2]);
    Module._free(at);
    Module._free(box);
    return image ? { image: bytes } : { source: new TextDecoder().decode(bytes) };
  },
  // Saves what is unsaved beside its file, stops the program (a run in progress as
  // Esc stops it; nothing more is read) and stores the drive: the line that says what
  // was saved. `lost`: another tab has taken the drive meanwhile, so the saves take
  // names that its stored files leave free, and the store writes those files alone.
  async handOver({ lost }) {
    let saved = '';
    if (lost && Module.tivelkaLoseDrive) Module.tivelkaLoseDrive();
    if (!ended && Module.tivelkaApp) {
      const save = () => {
        const said = Module._tivelkaHandOver(Module.tivelkaApp);
        saved = readText(said);
        Module._free(said);
      };
      if (lost && Module.tivelkaAmongStoredNames) await Module.tivelkaAmongStoredNames(save);
      else save();
    }
    const busy = !ended && host.waiter === null;
    stopped = true;
    if (busy) host.input.push(encoder.encode('\x1b'));
    if (Module.tivelkaSyncDrive) await Module.tivelkaSyncDrive();
    return saved;
  },
};

function buffersOf(value) {
  if (value instanceof Uint8Array) return [value.buffer];
  if (value && value.image instanceof Uint8Array) return [value.image.buffer];
  if (!Array.isArray(value)) return [];
  return value.filter(item => item && item.bytes instanceof Uint8Array)
    .map(item => item.bytes.buffer);
}

async function answer({ id, what, ...details }) {
  try {
    if (!Object.hasOwn(questions, what)) throw new Error('no such question: ' + what);
    const value = await questions[what](details);
    post({ type: 'answer', id, value }, buffersOf(value));
  } catch (error) {
    post({ type: 'answer', id, error: String(error && error.message || error) });
  }
}

// --- Start.

// The program's code is compiled and its runtime set up as soon as the worker is
// there, while the page sets itself up and makes sure that its tab owns the drive;
// its main runs on 'start'. A server that sends the code with another type than
// application/wasm gets it compiled once it has all come.
const programCode = 'tivelka.wasm';
const compiled = (() => {
  const whole = () => fetch(programCode)
    .then(response => {
      if (!response.ok) throw new Error(programCode + ': ' + response.status);
      return response.arrayBuffer();
    })
    .then(bytes => WebAssembly.compile(bytes));
  const compiling = typeof WebAssembly.compileStreaming === 'function'
    ? WebAssembly.compileStreaming(fetch(programCode)).catch(whole) : whole();
  compiling.catch(() => {});  // said when the runtime cannot start
  return compiling;
})();

let tableCame;
const table = new Promise(resolve => { tableCame = resolve; });
let runtimeReady;
const runtime = new Promise(resolve => { runtimeReady = resolve; });

self.Module = {
  noInitialRun: true,
  onRuntimeInitialized: () => runtimeReady(),
  tivelkaHost: host,
  tivelkaDriveLost: () => post({ type: 'driveLost' }),
  tivelkaLinkNote: text => post({ type: 'note', text }),
  tivelkaDriveChanged: () => post({ type: 'driveChanged' }),
  instantiateWasm(imports, receive) {
    compiled
      .then(code => WebAssembly.instantiate(code, imports))
      .then(instance => receive(instance))
      .catch(error => post({ type: 'abort', what: String(error && error.message || error) }));
    return {};
  },
  preRun: [() => {
    // The dissolve table comes along as a file of its own beside the program.
    FS.mkdir('/data');
    addRunDependency('RANDOM.ZKR');
    table
      .then(bytes => { if (bytes) FS.writeFile('/data/RANDOM.ZKR', new Uint8Array(bytes)); })
      .catch(() => {})
      .finally(() => removeRunDependency('RANDOM.ZKR'));
  }],
  onAbort(what) { post({ type: 'abort', what: String(what) }); },
  print: text => console.log(text),
  printErr: text => {
    console.warn(text);
    const note = Module.tivelkaDriveNote;
    if (note) post({ type: 'driveNote', text: String(note) });
  },
};
importScripts('tivelka.js');

function start({ payload, lease, unkept }) {
  Module.tivelkaSharedPayload = payload;
  Module.tivelkaLease = lease;
  Module.tivelkaUnkept = unkept;
  runtime.then(() => Module.callMain([]));
}

const messages = {
  start,
  table({ bytes }) { tableCame(bytes); },
  input({ seq, bytes }) {
    seen = seq;
    host.input.push(bytes);
    if (host.waiter) host.waiter();
  },
  frame() { if (host.frameWaiter) host.frameWaiter(); },
  ask: answer,
};

self.onmessage = event => messages[event.data.type](event.data);
