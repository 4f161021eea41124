// The page's best scores: the ten best games played in this page, each with its recording,
// kept in the browser's storage (localStorage) and shown beside the picture, each to watch
// again in the page or to download as the file that `rowfall --replay` and rowfall-sim play.
// The table is the window's in the browser: score, level reached, waves cleared, date and
// time, and the recording of that game alone, from a start line with what the games before it
// left, with every checkpoint on the way.
'use strict';

(function () {
  const api = window.rowfall;
  const player = api && api.player;
  const aside = document.getElementById('scores');
  if (!player || !aside) return;

  const kStorageKey = 'rowfall-best-scores';
  const kBestKept = 10;

  const count = (n) => Number.isInteger(n) && n >= 0;
  // Each field of an entry as the table writes it; the storage can hold anything (another
  // version of the page, a hand edit, a cut write).
  const kFields = {
    score: count,
    level: count,
    waves: count,
    when: (w) => typeof w === 'string' && /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/.test(w),
    name: (n) => typeof n === 'string' && /^[\w.-]{1,100}$/.test(n),
    recording: (r) => typeof r === 'string' && r.length > 0,
  };
  function whole(entry) {
    return entry !== null && typeof entry === 'object' && !Array.isArray(entry) &&
           Object.entries(kFields).every(([field, good]) => good(entry[field]));
  }

  // [{score, level, waves, when, name, recording}], the best first. A damaged entry is left
  // out, with one note for all of them, and is gone from the storage at the next save.
  function load() {
    let text;
    try {
      text = localStorage.getItem(kStorageKey);
    } catch (e) {
      return [];  // a storage refused: nothing to show, and the first save says why
    }
    let kept;
    try {
      kept = JSON.parse(text || '[]');
    } catch (e) {
      kept = null;
    }
    if (!Array.isArray(kept)) {
      player.showNote('The best scores kept in this browser are damaged and are not shown.');
      return [];
    }
    const good = kept.filter(whole);
    const damaged = kept.length - good.length;
    if (damaged > 0) {
      player.showNote((damaged === 1 ? 'One entry' : damaged + ' entries') +
                      ' of the best scores kept in this browser ' +
                      (damaged === 1 ? 'is' : 'are') + ' damaged and not shown.');
    }
    return good.map((e) => ({ score: e.score, level: e.level, waves: e.waves, when: e.when,
                              name: e.name, recording: e.recording }))
               .sort(better).slice(0, kBestKept);
  }

  // Better first: the higher score; of equal scores the one reached first.
  function better(a, b) {
    return b.score - a.score || (a.when < b.when ? -1 : a.when > b.when ? 1 : 0);
  }

  function save(table) {
    try {
      localStorage.setItem(kStorageKey, JSON.stringify(table));
      return true;
    } catch (e) {
      // A full or refused storage: the table shown stays, and the page says so once.
      if (!save.warned) player.showNote('The best scores cannot be kept in this browser: ' +
                                        e.message + '.');
      save.warned = true;
      return false;
    }
  }

  function two(n) { return String(n).padStart(2, '0'); }
  function now() {
    const d = new Date();
    return d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + ' ' +
           two(d.getHours()) + ':' + two(d.getMinutes()) + ':' + two(d.getSeconds());
  }

  // Each game that has ended in the recording so far: its end's checkpoint and the recording
  // cut there, ending where the game did.
  function endedGames(whole) {
    const lines = whole.split('\n');
    const games = [];
    for (let i = 0; i < lines.length; ++i) {
      const end = /^at game (\d+) end expect (.*)$/.exec(lines[i]);
      if (!end) continue;
      const value = (name) => {
        const m = new RegExp('(?:^| )' + name + '=(-?\\d+)').exec(end[2]);
        return m ? parseInt(m[1], 10) : 0;
      };
      const game = parseInt(end[1], 10);
      // The waves it cleared: its wave checkpoints with no invader left.
      const cleared = new RegExp('^at game ' + game + ' wave \\d+ frame \\d+ expect .*' +
                                 '\\binvadersLeft=0\\b');
      let waves = 0;
      for (let j = 0; j < i; ++j) if (cleared.test(lines[j])) ++waves;
      games.push({
        game, score: value('score'), level: value('level'), waves,
        recording: lines.slice(0, i + 1).join('\n') + '\nat game ' + game + ' end stop\n',
      });
    }
    return games;
  }

  // A game's recording as it is kept and watched: the game alone, after a start line with what
  // the games before it left; an entry kept whole-run before is watched from its game's start.
  function ownGame(recording) {
    try { return player.ownGame(recording) || recording; } catch (e) { return recording; }
  }

  let table = load();
  // The games already looked at, by the run (two runs may start from one clock: the game of
  // the day played twice), its clock line and the game's number.
  const seen = new Set();

  function enter(whole) {
    const clock = (/^clock .*$/m.exec(whole) || [''])[0];
    let changed = false;
    for (const g of endedGames(whole)) {
      const key = player.gamesRun() + ' ' + clock + ' ' + g.game;
      if (seen.has(key)) continue;
      seen.add(key);
      if (g.score <= 0) continue;  // a game that scored nothing is no best score
      const when = now();
      const name = 'rowfall-' + when.replace(/[-: ]/g, '').replace(/^(\d{8})/, '$1-') + '-game' +
                   g.game + '.sim';
      table.push({ score: g.score, level: g.level, waves: g.waves, when, name,
                   recording: ownGame(g.recording) });
      changed = true;
    }
    if (!changed) return;
    table.sort(better);
    table = table.slice(0, kBestKept);
    save(table);
    show();
  }

  function download(entry) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([entry.recording], { type: 'text/plain' }));
    link.download = entry.name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  function show() {
    aside.replaceChildren();
    const heading = document.createElement('h2');
    heading.textContent = 'Best scores';
    aside.append(heading);
    if (table.length === 0) {
      const none = document.createElement('p');
      none.className = 'small';
      none.textContent = 'No games yet: each game played here is kept, the ten best of them.';
      aside.append(none);
    } else {
      const list = document.createElement('ol');
      list.id = 'scores-list';
      table.forEach((entry, i) => {
        const item = document.createElement('li');
        const text = document.createElement('span');
        text.className = 'score';
        text.textContent = entry.score + ' \u00b7 level ' + entry.level + ' \u00b7 ' +
                           entry.when.slice(0, 16);
        const watch = document.createElement('button');
        watch.type = 'button';
        watch.textContent = 'watch';
        watch.dataset.place = String(i + 1);
        watch.addEventListener('click', () => {
          player.showRecording(new TextEncoder().encode(ownGame(entry.recording)), entry.name);
        });
        const save = document.createElement('button');
        save.type = 'button';
        save.textContent = 'download';
        save.dataset.place = String(i + 1);
        save.addEventListener('click', () => download(entry));
        item.append(text, ' ', watch, ' ', save);
        for (const more of api.scoreButtons) {
          try { more(entry, item); } catch (e) { console.warn(e); }
        }
        list.append(item);
      });
      aside.append(list);
    }
    aside.hidden = false;
  }

  // A game's end is looked for as the program goes: when the game it plays changes, or the
  // program ends, what was played here so far is read once (a script run or a recording shown
  // is not played here and is not in it).
  let last = '';
  setInterval(() => {
    if (api.phase !== 'playing' && api.phase !== 'ended' && api.phase !== 'paused') return;
    let status;
    try { status = api.status(); } catch (e) { return; }
    const mark = api.phase + ' ' + status.game;
    if (mark === last) return;
    last = mark;
    let whole = '';
    try { whole = api.recording(true); } catch (e) { return; }
    if (whole) enter(whole);
  }, 250);

  api.scores = () => table;
  // Whoever adds to each entry's line (the shared board's "send") pushes a function of the
  // entry and its list item here, and draws the table again.
  api.scoreButtons = [];
  api.showScores = show;
  show();
})();
