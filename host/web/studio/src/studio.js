// The page's code editor: the programs of the RAM image listed beside a
// CodeMirror editor, each with its own undo history while the page is open,
// and run on the canvas from the editor. Every change to the image goes
// through the module's zone commands (vuk ls, get, put, rm), run by the page
// (window.vukPage) on the image it keeps.
import { EditorState } from '@codemirror/state';
import {
  EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection,
} from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { vukLanguage, vukHighlight } from './vuk_language.js';

const NEW_PROGRAM = 'VUK:\n#FNCT MAIN\n#CLRS\n#TEXT .2 .2 "HELLO" .3\n#DRAW\n#PAUS\n#FEND\n';
const $ = (id) => document.getElementById(id);
const encoder = new TextEncoder();

// The report of a run that stopped at an error: "NAME:LINE:COLUMN: error: TEXT".
const ERROR_REPORT = /^(.+?):(\d+):(\d+): error: (.*)$/;

function start(vuk) {
  const studio = {
    current: null,       // the program in the editor
    states: new Map(),   // name -> EditorState (text, selection, undo history)
    stored: new Map(),   // name -> the text last read from or written to its zone
    running: null,       // the program started from the editor
  };
  vuk.studio = studio;

  const extensions = [
    lineNumbers(),
    highlightActiveLineGutter(),
    highlightActiveLine(),
    drawSelection(),
    history(),
    vukLanguage,
    vukHighlight,
    keymap.of([
      { key: 'Mod-Enter', run: () => { run(false); return true; } },
      { key: 'Escape', run: () => { if (!studio.running) return false; stop(); return true; } },
      ...historyKeymap,
      ...defaultKeymap,
      indentWithTab,
    ]),
    EditorView.lineWrapping,
  ];
  const stateFor = (text) => EditorState.create({ doc: text, extensions });
  const view = new EditorView({ state: stateFor(''), parent: $('editor') });
  studio.view = view;
  view.contentDOM.setAttribute('aria-label', 'Program text');
  $('screen').tabIndex = 0;  // keys go to the program while the canvas has the focus

  function note(text) {
    $('studio-note').textContent = text || '';
  }

  function toolError(result) {
    return (result.err || '').trim().split('\n').pop() || 'status ' + result.status;
  }

  async function zoneText(name) {
    const bytes = await vuk.programText(name);
    return bytes ? new TextDecoder().decode(bytes) : null;
  }

  async function storeText(name, text) {
    const result = await vuk.tool(['put', '--', name, '/edit.vuk'], { '/edit.vuk': encoder.encode(text) });
    if (result.status !== 0) { note(toolError(result)); return false; }
    studio.stored.set(name, text);
    return true;
  }

  async function refreshList() {
    const names = await vuk.programNames();
    const list = $('programs');
    list.textContent = '';
    for (const name of names) {
      const item = document.createElement('button');
      item.textContent = name;
      item.dataset.program = name;
      item.className = name === studio.current ? 'current' : '';
      item.addEventListener('click', () => open(name));
      list.appendChild(item);
    }
    return names;
  }

  function markCurrent() {
    for (const item of $('programs').children) {
      item.className = item.dataset.program === studio.current ? 'current' : '';
    }
    $('studio-name').textContent = studio.current || '';
  }

  // The editor shows `name`: its own state if it was open before, else its
  // zone's text with a fresh history.
  async function open(name) {
    if (studio.current === name) return true;
    if (studio.current) studio.states.set(studio.current, view.state);
    let state = studio.states.get(name);
    if (!state) {
      const text = await zoneText(name);
      if (text === null) { note('cannot read ' + name); return false; }
      studio.stored.set(name, text);
      state = stateFor(text);
    }
    studio.current = name;
    view.setState(state);
    markCurrent();
    note('');
    vuk.events.push({ kind: 'opened', name });
    return true;
  }

  // The stores of the image: a running program is ended first (it writes
  // its image back), so that it cannot write over the change.
  async function change(work) {
    await vuk.stopRunning();
    studio.running = null;
    const done = await work();
    await refreshList();
    markCurrent();
    return done;
  }

  function askName(question, suggestion) {
    const name = window.prompt(question, suggestion || '');
    return name === null ? null : name.trim().toUpperCase();
  }

  async function newProgram(name) {
    name = name || askName('Name of the new program (1 to 8 characters):');
    if (!name) return false;
    return change(async () => {
      if ((await vuk.programNames()).includes(name)) { note(name + ' exists already'); return false; }
      if (!(await storeText(name, NEW_PROGRAM))) return false;
      studio.states.delete(name);
      studio.current === name || await open(name);
      return true;
    });
  }

  async function duplicate(name) {
    const from = studio.current;
    if (!from) return false;
    name = name || askName('Name of the copy of ' + from + ':', from.slice(0, 7) + '2');
    if (!name || name === from) return false;
    return change(async () => {
      if ((await vuk.programNames()).includes(name)) { note(name + ' exists already'); return false; }
      if (!(await storeText(name, view.state.doc.toString()))) return false;
      studio.states.delete(name);
      await open(name);
      return true;
    });
  }

  async function rename(name) {
    const from = studio.current;
    if (!from) return false;
    name = name || askName('New name of ' + from + ':', from);
    if (!name || name === from) return false;
    return change(async () => {
      if ((await vuk.programNames()).includes(name)) { note(name + ' exists already'); return false; }
      // The zone's own text moves; the editor's text and history go with it.
      const text = await zoneText(from);
      if (text === null || !(await storeText(name, text))) return false;
      const removed = await vuk.tool(['rm', '--', from]);
      if (removed.status !== 0) { note(toolError(removed)); return false; }
      studio.states.set(name, view.state);
      studio.states.delete(from);
      studio.stored.delete(from);
      studio.current = name;
      return true;
    });
  }

  async function remove(confirmed) {
    const name = studio.current;
    if (!name) return false;
    if (!confirmed && !window.confirm('Delete the program ' + name + '?')) return false;
    return change(async () => {
      const result = await vuk.tool(['rm', '--', name]);
      if (result.status !== 0) { note(toolError(result)); return false; }
      studio.states.delete(name);
      studio.stored.delete(name);
      studio.current = null;
      const names = await vuk.programNames();
      if (names.length) await open(names[0]);
      else { view.setState(stateFor('')); markCurrent(); }
      return true;
    });
  }

  // Stores the editor's text in its zone and runs it on the canvas.
  async function run(toCanvas) {
    const name = studio.current;
    if (!name) return false;
    const text = view.state.doc.toString();
    await vuk.stopRunning();
    if (!(await storeText(name, text))) return false;
    note('');
    studio.running = name;
    vuk.events.push({ kind: 'studio run', name });
    const playing = vuk.startPlaying(['vukrun', name]);
    if (toCanvas) $('screen').focus();
    await playing;
    if (studio.running === name) studio.running = null;
    await afterRun(name);
    return true;
  }

  async function stop() {
    studio.running = null;
    await vuk.stopRunning();
  }

  // A run may have changed its zone (the interpreter offers to mark the line
  // of an error with ERR:); the editor takes the new text as one change
  // that can be undone.
  async function afterRun(name) {
    const text = await zoneText(name);
    if (text === null || text === studio.stored.get(name)) return;
    studio.stored.set(name, text);
    if (studio.current === name && view.state.doc.toString() !== text) {
      view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    } else if (studio.current !== name) {
      studio.states.delete(name);
    }
  }

  // The error report of a run from the editor puts the cursor on its line.
  vuk.onPrintErr = (text) => {
    const found = ERROR_REPORT.exec(text);
    if (!found || found[1] !== studio.running || found[1] !== studio.current) return;
    const doc = view.state.doc;
    const line = doc.line(Math.min(Math.max(1, Number(found[2])), doc.lines));
    const at = Math.min(line.from + Math.max(0, Number(found[3]) - 1), line.to);
    view.dispatch({ selection: { anchor: at }, scrollIntoView: true });
    view.focus();
    note('line ' + found[2] + ': ' + found[4]);
    vuk.events.push({ kind: 'studio error', line: Number(found[2]) });
  };

  $('studio-run').addEventListener('click', () => run(true));
  $('studio-stop').addEventListener('click', () => stop());
  $('studio-new').addEventListener('click', () => newProgram());
  $('studio-duplicate').addEventListener('click', () => duplicate());
  $('studio-rename').addEventListener('click', () => rename());
  $('studio-delete').addEventListener('click', () => remove(false));

  // For scripts and tests.
  Object.assign(studio, { open, newProgram, duplicate, rename, remove, run, stop, refreshList });

  (async () => {
    const names = await refreshList();
    if (names.length) await open(names[0]);
    vuk.events.push({ kind: 'studio ready' });
  })();
}

// The page boots first: the studio starts once its image is there.
function whenBooted() {
  const vuk = window.vukPage;
  if (vuk && vuk.events.some((event) => event.kind === 'booted')) start(vuk);
  else setTimeout(whenBooted, 20);
}
if (document.getElementById('editor')) whenBooted();
