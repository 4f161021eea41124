// The shared board of best scores, beside the page's own: a board (rowfall-board) keeps each
// name's best games, every one proved by replaying it there, for anyone to watch. Here: the
// board's address (kept in this browser's storage; a page that a board serves, `--site`, takes
// that board by default), the player's name on it, and the key that claims the name (made once
// here from 32 random bytes, kept in the storage, exported and imported as the same text as
// `rowfall --board-key-export` prints, so a name moves between the window and the page). Each
// kept game of the page's best scores gets a "send" button: a game goes to the board only on
// that click, and its answer is shown beside it. The board's table of each name's best game is
// shown under the page's own, each game watched in the page. Names are the players' own text
// and are only ever put in the page as text.
'use strict';

(function () {
  const api = window.rowfall;
  const player = api && api.player;
  const panel = document.getElementById('board');
  if (!player || !panel || !api.scoreButtons) return;
  const byId = (id) => document.getElementById(id);

  const kAddress = 'rowfall-board-address';
  const kName = 'rowfall-board-name';
  const kKey = 'rowfall-board-key';
  const kOldKey = 'rowfall-board-key-old';
  const kTableRows = 10;
  const kKeyPattern = /^[0-9a-f]{64}$/;
  const kKeyBlanks = /^[ \t\r\n]+|[ \t\r\n]+$/g;

  function stored(what) {
    try { return localStorage.getItem(what); } catch (e) { return null; }
  }
  // False, and why in *why, when the storage refuses (full, or turned off).
  function store(what, value, why) {
    try {
      if (value === null) localStorage.removeItem(what); else localStorage.setItem(what, value);
      return true;
    } catch (e) {
      if (why) why.text = 'this browser does not keep it: ' + e.message;
      return false;
    }
  }

  // One line of a board's own text, for the page: control characters as blanks (one blank
  // where there were several), and short.
  function oneLine(text) {
    const line = String(text).replace(/[\u0000-\u001f\u007f]/g, ' ').replace(/  +/g, ' ')
      .trim();
    return line.length > 200 ? line.slice(0, 199) + '\u2026' : line;
  }

  // ---- The board's address: the page's own folder when a board serves the page, an https://
  // board anywhere, or plain http:// only to this machine, as the window takes one.
  const ownFolder = new URL('./', window.location.href).href;
  let servedByBoard = false;

  function loopback(host) {
    return host === 'localhost' || host === '[::1]' || /^127\.\d+\.\d+\.\d+$/.test(host);
  }
  // {address} (ending in "/", where the board's /api/ is) or {problem}.
  function checkAddress(text) {
    let url;
    try {
      url = new URL(text.trim());
    } catch (e) {
      return { problem: 'that is not an address (for instance https://board.example.org/)' };
    }
    if (url.username || url.password) return { problem: 'the address holds a user or password' };
    if (text.includes('?') || text.includes('#')) {
      return { problem: 'a board\'s address has no ? or # part' };
    }
    const own = url.origin === window.location.origin;
    if (url.protocol !== 'https:' && !(url.protocol === 'http:' && (loopback(url.hostname) ||
                                                                    own))) {
      return { problem: 'a board is reached over https://, or plain http:// only on this ' +
                        'machine (localhost, 127.0.0.1, [::1])' };
    }
    return { address: url.origin + url.pathname.replace(/\/?$/, '/') };
  }

  // The board the page talks to, or null: the one set here, else the board that serves it.
  function address() {
    const kept = stored(kAddress);
    if (kept) return checkAddress(kept).address || null;
    return servedByBoard ? ownFolder : null;
  }

  // A board marks its site's files (X-Rowfall-Board), so the page learns from its own file
  // whether a board serves it, and a page served anywhere else asks no one's API.
  async function learnWhoServes() {
    if (window.location.protocol !== 'http:' && window.location.protocol !== 'https:') return;
    try {
      const response = await fetch(new URL('index.html', ownFolder), { cache: 'no-store' });
      servedByBoard = response.ok && response.headers.has('X-Rowfall-Board');
    } catch (e) {
      servedByBoard = false;
    }
  }

  // ---- The player's name and key.
  function nameProblem(name) {
    try {
      return player.boardNameProblem(name);
    } catch (e) {
      return 'the game has not loaded yet';
    }
  }
  function makeKey() {
    const bytes = new Uint8Array(32);
    window.crypto.getRandomValues(bytes);
    return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
  }
  // The key kept here; made and kept first when there is none and `make` says so. null, and
  // why in *why, when there is none or the storage holds a damaged one (never replaced but by
  // an import) or will not keep a new one.
  function boardKey(make, why) {
    const kept = stored(kKey);
    if (kept !== null) {
      if (kKeyPattern.test(kept)) return kept;
      why.text = 'the board key kept in this browser is damaged: import your key';
      return null;
    }
    if (!make) {
      why.text = 'this browser has no board key yet';
      return null;
    }
    const key = makeKey();
    if (!store(kKey, key, why)) return null;
    if (stored(kKey) !== key) {
      why.text = 'this browser does not keep its board key';
      return null;
    }
    return key;
  }

  // ---- The panel.
  const where = byId('board-where');
  const list = byId('board-list');
  const tableSaid = byId('board-table-said');
  const said = byId('board-said');
  const settings = byId('board-settings');
  const addressInput = byId('board-address');
  const nameInput = byId('board-name');
  const settingsSaid = byId('board-settings-said');
  const keyText = byId('board-key-text');
  const oldKeyButton = byId('board-key-old');

  function say(element, text) {
    element.textContent = text;
    element.hidden = text === '';
    if (text) api.messages.push(text);
  }

  function showSettings() {
    addressInput.value = stored(kAddress) || '';
    addressInput.placeholder = servedByBoard ? ownFolder : 'https://board.example.org/';
    nameInput.value = stored(kName) || '';
    oldKeyButton.hidden = stored(kOldKey) === null;
  }

  byId('board-form').addEventListener('submit', (event) => {
    event.preventDefault();
    const addressText = addressInput.value.trim();
    const name = nameInput.value;
    const checked = addressText ? checkAddress(addressText) : {};
    if (checked.problem) {
      say(settingsSaid, 'Not saved: ' + checked.problem + '.');
      return;
    }
    const problem = name === '' ? '' : nameProblem(name);
    if (problem) {
      say(settingsSaid, 'Not saved: ' + problem + '.');
      return;
    }
    const why = {};
    const before = address();
    if (!store(kAddress, checked.address || null, why) || !store(kName, name || null, why)) {
      say(settingsSaid, 'Not saved: ' + why.text + '.');
      return;
    }
    showSettings();
    say(settingsSaid, 'Saved.');
    if (address() !== before) {
      answers.clear();
      api.showScores();
    }
    loadTable();
  });

  byId('board-key-export').addEventListener('click', () => {
    const why = {};
    const key = boardKey(true, why);
    if (!key) {
      say(settingsSaid, 'No key to export: ' + why.text + '.');
      return;
    }
    exportKey(key, 'This browser\'s board key');
  });
  oldKeyButton.addEventListener('click', () => {
    const old = stored(kOldKey);
    if (old !== null) exportKey(old, 'The key an import replaced');
  });
  function exportKey(key, what) {
    keyText.value = key;
    keyText.select();
    const link = byId('board-key-file-link');
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([key + '\n'], { type: 'text/plain' }));
    link.hidden = false;
    say(settingsSaid, what + ' is in the field above, as rowfall --board-key-export prints ' +
                      'it: keep it, since it claims your name.');
  }

  byId('board-key-import').addEventListener('click', () => importKey(keyText.value));
  const keyFile = byId('board-key-file');
  keyFile.addEventListener('change', async () => {
    const file = keyFile.files[0];
    keyFile.value = '';
    if (!file) return;
    if (file.size > 4096) {
      say(settingsSaid, 'Not imported: ' + file.name + ' holds more than a board key.');
      return;
    }
    try {
      importKey(await file.text());
    } catch (e) {
      say(settingsSaid, 'Cannot read ' + file.name + ': ' + e.message + '.');
    }
  });
  function importKey(text) {
    const key = text.replace(kKeyBlanks, '');
    if (!kKeyPattern.test(key)) {
      say(settingsSaid, 'Not imported: a board key is 64 lowercase hexadecimal digits, as ' +
                        'rowfall --board-key-export prints it.');
      return;
    }
    const was = stored(kKey);
    if (was === key) {
      say(settingsSaid, 'This browser has that key already.');
      return;
    }
    // Whatever was kept before (a key, or a damaged one) is kept aside, never lost.
    const why = {};
    if ((was !== null && !store(kOldKey, was, why)) || !store(kKey, key, why)) {
      say(settingsSaid, 'Not imported: ' + why.text + '.');
      return;
    }
    keyText.value = '';
    showSettings();
    say(settingsSaid, was === null
      ? 'Imported: games sent from here go under that key.'
      : 'Imported; the key it replaces is kept aside ("export the old key" shows it).');
  }

  // ---- The board's table: each name's best game, the best first, each watched here.
  let loading = 0;  // the newest load; an older one that answers late is not shown
  async function loadTable() {
    const board = address();
    const mine = ++loading;
    list.replaceChildren();
    if (!board) {
      where.textContent = 'No board is set: a board\'s address goes in its settings below.';
      say(tableSaid, '');
      return;
    }
    where.textContent = board;
    say(tableSaid, 'Reading the board\'s table\u2026');
    let rows;
    try {
      const response = await fetch(board + 'api/scores?limit=' + kTableRows,
                                   { cache: 'no-store' });
      const body = await response.json().catch(() => null);
      if (!response.ok) {
        throw new Error(body && typeof body.error === 'string'
          ? oneLine(body.error) : 'it answered ' + response.status);
      }
      if (!body || !Array.isArray(body.scores)) throw new Error('it answered no table');
      rows = body.scores.filter(whole);
    } catch (e) {
      if (mine !== loading) return;
      say(tableSaid, 'Cannot read the board\'s table: ' +
                     (e instanceof TypeError ? 'the board cannot be reached' : e.message) + '.');
      return;
    }
    if (mine !== loading) return;
    say(tableSaid, rows.length === 0 ? 'No game on this board yet.' : '');
    rows.forEach((row) => list.append(tableRow(board, row)));
  }
  const count = (n) => Number.isInteger(n) && n >= 0;
  function whole(row) {
    return row !== null && typeof row === 'object' && typeof row.id === 'string' &&
           /^[0-9a-f]{64}$/.test(row.id) && typeof row.name === 'string' &&
           count(row.rank) && count(row.score) && count(row.level) &&
           typeof row.date === 'string';
  }
  function tableRow(board, row) {
    const item = document.createElement('li');
    item.value = row.rank;
    const name = document.createElement('span');
    name.className = 'board-name';
    name.textContent = row.name;
    const text = document.createElement('span');
    text.className = 'score';
    text.textContent = ' \u00b7 ' + row.score + ' \u00b7 level ' + row.level + ' \u00b7 ' +
                       row.date.slice(0, 10);
    const watch = document.createElement('button');
    watch.type = 'button';
    watch.textContent = 'watch';
    watch.dataset.id = row.id;
    watch.addEventListener('click', () => watchGame(board, row));
    item.append(name, text, ' ', watch);
    return item;
  }
  async function watchGame(board, row) {
    let bytes;
    try {
      const response = await fetch(board + 'api/games/' + row.id);
      if (!response.ok) throw new Error('it answered ' + response.status);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      say(said, 'Cannot fetch that game from the board: ' +
                (e instanceof TypeError ? 'the board cannot be reached' : e.message) + '.');
      return;
    }
    await player.showRecording(bytes, row.name + '\u2019s ' + row.score);
  }

  // ---- Sending a kept game, on a click of its "send" and never otherwise.
  const answers = new Map();  // the answer to each entry sent, by the entry's file name
  function answerText(status, body) {
    const reason = body && typeof body.error === 'string' ? oneLine(body.error) : '';
    if ((status === 201 || status === 200) && body && count(body.rank)) {
      return (status === 201 ? 'on the board: ' : 'on the board already: ') + 'rank ' +
             body.rank;
    }
    if (status === 403 || status === 422) return 'refused: ' + (reason || 'status ' + status);
    if (status === 429 || status === 503) return 'the board is busy: try later';
    return 'the board did not take it: ' + (reason || 'status ' + status);
  }
  async function send(entry, button, shown) {
    const board = address();
    const name = stored(kName) || '';
    const why = {};
    const nameSays = name === '' ? '' : nameProblem(name);
    let problem = !board ? 'set the board\'s address in its settings first'
                : name === '' ? 'set your name in the board\'s settings first'
                : nameSays ? 'your name: ' + nameSays : '';
    const key = problem ? null : boardKey(true, why);
    if (!problem && !key) problem = why.text;
    if (problem) {
      settings.open = true;
      answered(entry, shown, problem);
      return;
    }
    button.disabled = true;
    answered(entry, shown, 'sending\u2026');
    let text;
    try {
      const response = await fetch(board + 'api/games', {
        method: 'POST', cache: 'no-store', body: entry.recording,
        headers: { 'Content-Type': 'text/plain', 'X-Rowfall-Name': name, 'X-Rowfall-Key': key },
      });
      const body = await response.json().catch(() => null);
      text = answerText(response.status, body);
      if (response.status === 201 || response.status === 200) loadTable();
    } catch (e) {
      text = 'the board cannot be reached: try later';
    }
    button.disabled = false;
    answered(entry, shown, text);
  }
  function answered(entry, shown, text) {
    answers.set(entry.name, text);
    shown.textContent = text;
    shown.hidden = false;
    api.messages.push(entry.score + ': ' + text);
  }
  api.scoreButtons.push((entry, item) => {
    if (!address()) return;
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'board-send';
    button.textContent = 'send to board';
    const shown = document.createElement('span');
    shown.className = 'board-answer';
    shown.hidden = !answers.has(entry.name);
    shown.textContent = answers.get(entry.name) || '';
    button.addEventListener('click', () => send(entry, button, shown));
    item.append(' ', button, ' ', shown);
  });

  byId('board-refresh').addEventListener('click', loadTable);

  // What a test, or another part of the page, may ask.
  api.board = { address, loadTable };

  panel.hidden = false;
  learnWhoServes().then(() => {
    showSettings();
    api.showScores();
    loadTable();
  });
})();
