// What the player has around the picture: the keys, listed from the module's own table of
// them (the game's, or the viewer's while a recording is watched); the buttons (pause, mute,
// full screen, download this game, open a recording); the viewer's bar while a recording is
// watched (its timeline and its buttons, for a mouse and a touch screen alike);
// recordings dropped on the page or named by ?replay=URL; touch buttons that hold the same
// keys as the keyboard; game controllers through the Gamepad API, mapped as the window maps
// them; and the service worker that keeps the page's files for playing offline. Everything
// goes through window.rowfall.player (rowfall-page.js).
'use strict';

(function () {
  const api = window.rowfall;
  if (!api || !api.player) return;  // the page could not start (no WebAssembly)
  const player = api.player;
  const params = new URLSearchParams(window.location.search);
  const byId = (id) => document.getElementById(id);

  // ---- The keys, from the same table the window keeps its keys by.
  function keyLabel(name) {
    const shown = { Left: '\u2190', Right: '\u2192', Escape: 'Esc' };
    return shown[name] || name.replace(/([a-z])([A-Z])/g, '$1 $2');
  }
  // While a recording is watched the list is the viewer's keys, as the window's hint is.
  let listedWatching = null;
  function listKeys(watching) {
    if (watching === listedWatching) return;
    listedWatching = watching;
    const controls = player.controls();
    const upper = (text) => text.charAt(0).toUpperCase() + text.slice(1);
    const rows = watching ? [
      ...player.viewerKeys().map((k) => [upper(k.what), k.keys]),
      ['Timeline', 'drag it to any point'],
      ['Sound', 'heard at 1x only, silent while paused and at other speeds'],
      ['Mute', controls.mute],
      ['Full screen', 'the button, or a double click on the picture'],
      ['Leave', controls.quit],
    ] : [
      ['Move left', controls.left],
      ['Move right', controls.right],
      ['Fire', controls.fire],
      ['Start', 'any key, or a click or tap on the picture'],
      ['Pause', controls.pause],
      ['Mute', controls.mute],
      ['Best scores', controls.scores],
      ['Full screen', 'the button, or a double click on the picture'],
      ['Quit', controls.quit],
    ];
    const list = byId('keys');
    list.replaceChildren();
    for (const [what, keys] of rows) {
      const term = document.createElement('dt');
      term.textContent = what;
      const detail = document.createElement('dd');
      if (typeof keys === 'string') {
        detail.textContent = keys;
      } else {
        keys.forEach((name, i) => {
          if (i > 0) detail.append(' ');
          const key = document.createElement('kbd');
          key.textContent = keyLabel(name);
          detail.append(key);
        });
      }
      list.append(term, detail);
    }
  }

  // ---- The buttons.
  const pauseButton = byId('pause-button');
  const muteButton = byId('mute-button');
  const downloadButton = byId('download-button');
  pauseButton.addEventListener('click', () => player.togglePause());
  muteButton.addEventListener('click', () => player.toggleMute());
  byId('fullscreen-button').addEventListener('click', () => player.toggleFullScreen());
  byId('touch-pause').addEventListener('pointerdown', (event) => {
    event.preventDefault();
    player.togglePause();
  });

  // Beside the picture on a phone held sideways: mute, and the menu, which opens the panel of
  // every other control, whatever controls it holds.
  const cornerMute = byId('corner-mute');
  const menuButton = byId('menu-button');
  cornerMute.addEventListener('click', () => player.toggleMute());
  menuButton.addEventListener('click', () => {
    const open = document.body.classList.toggle('menu-open');
    menuButton.setAttribute('aria-expanded', open ? 'true' : 'false');
  });

  // On a touch screen with no fine pointer the keyboard's keys are hidden until a key is typed
  // or the player asks for them.
  const keysButton = byId('keys-button');
  function showKeys(shown) {
    document.body.classList.toggle('keys-shown', shown);
    keysButton.textContent = shown ? 'hide' : 'show';
    keysButton.setAttribute('aria-expanded', shown ? 'true' : 'false');
  }
  if (!window.matchMedia('(any-pointer: fine)').matches &&
      (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches)) {
    document.body.classList.add('touch-only');
  }
  keysButton.addEventListener('click', () => {
    showKeys(!document.body.classList.contains('keys-shown'));
  });
  window.addEventListener('keydown', () => showKeys(true), { capture: true, once: true });

  function showState() {
    const viewer = api.viewer();
    listKeys(viewer !== null);
    cornerMute.textContent = api.muted ? 'Unmute' : 'Mute';
    cornerMute.setAttribute('aria-pressed', api.muted ? 'true' : 'false');
    pauseButton.textContent = api.phase === 'paused' || (viewer && viewer.paused) ? 'Resume'
                                                                                 : 'Pause';
    pauseButton.disabled = api.phase !== 'playing' && api.phase !== 'replaying' &&
                           api.phase !== 'paused';
    muteButton.textContent = api.muted ? 'Unmute' : 'Mute';
    muteButton.setAttribute('aria-pressed', api.muted ? 'true' : 'false');
    gameToDownload();
    pads = null;  // the machine may have let the controller's keys go: say them again
  }

  // "Download this game": once a game has ended, its recording as a file (the same format as
  // the window's recordings), which the window, rowfall-sim and this page replay.
  // Each game that ends is told, with the recording as it stands, to whoever listens on
  // window.rowfall.player.onGameEnded (a list of functions; the best scores' table beside the
  // keys, #scores, is the place for what they show).
  player.onGameEnded = [];
  let gamesEnded = 0;
  let gamesRun = 0;
  function gameToDownload() {
    let whole = '';
    try { whole = api.recording(true); } catch (e) { /* not started yet */ }
    const ended = (whole.match(/^at game \d+ end expect /gm) || []).length;
    downloadButton.disabled = ended === 0;
    if (player.gamesRun() !== gamesRun) {  // a new run: a recording of its own
      gamesRun = player.gamesRun();
      gamesEnded = 0;
    }
    if (ended > gamesEnded) {
      gamesEnded = ended;
      for (const listener of player.onGameEnded) {
        try { listener(whole); } catch (e) { console.warn(e); }
      }
    }
    return whole;
  }
  function stamp() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' +
           two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
  }
  downloadButton.addEventListener('click', () => {
    const whole = gameToDownload();
    if (downloadButton.disabled) return;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([whole], { type: 'text/plain' }));
    link.download = 'rowfall-' + stamp() + '.sim';
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  });

  // ---- Recordings in: the file picker, a drop on the page, ?replay=URL.
  async function openFile(file) {
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (e) {
      player.showNote('Cannot read ' + file.name + ': ' + e.message + '.');
      return;
    }
    await player.showRecording(bytes, file.name);
  }
  const picker = byId('open-file');
  picker.addEventListener('change', () => {
    const file = picker.files[0];
    picker.value = '';
    if (file) openFile(file);
  });
  const layout = byId('layout');
  document.addEventListener('dragover', (event) => {
    if (!event.dataTransfer || !Array.from(event.dataTransfer.types).includes('Files')) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
    layout.classList.add('dropping');
  });
  document.addEventListener('dragleave', (event) => {
    if (event.target === document.documentElement || !event.relatedTarget) {
      layout.classList.remove('dropping');
    }
  });
  document.addEventListener('drop', (event) => {
    layout.classList.remove('dropping');
    const files = event.dataTransfer ? event.dataTransfer.files : null;
    if (!files || files.length === 0) return;
    event.preventDefault();
    openFile(files[0]);
  });

  async function openAddress(url) {
    const name = url.split('/').pop() || url;
    let bytes = null;
    try {
      const response = await fetch(url);
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      player.showNote('Cannot read the recording ' + url + ': ' + e.message + '.');
    }
    if (bytes === null || !(await player.showRecording(bytes, name))) player.startGame();
  }

  // ---- Touch: left, right, fire and pause under the thumbs, any number held at once. Each
  // button holds its key while any finger is on it.
  const touch = byId('touch');
  function showTouch() {
    if (!touch.hidden) return;
    touch.hidden = false;
    window.dispatchEvent(new Event('resize'));
  }
  if (navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches) showTouch();
  window.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'touch') showTouch();
  });
  for (const button of touch.querySelectorAll('button[data-code]')) {
    const fingers = new Set();
    const code = button.dataset.code;
    const key = button.dataset.key;
    const press = (event) => {
      event.preventDefault();
      if (api.phase === 'ended') {
        player.startGame();
        return;
      }
      try { button.setPointerCapture(event.pointerId); } catch (e) { /* a synthetic event */ }
      if (fingers.size === 0) player.hold(code, key, true);
      fingers.add(event.pointerId);
      button.classList.add('held');
    };
    const lift = (event) => {
      if (!fingers.delete(event.pointerId)) return;
      if (fingers.size === 0) {
        player.hold(code, key, false);
        button.classList.remove('held');
      }
    };
    button.addEventListener('pointerdown', press);
    button.addEventListener('pointerup', lift);
    button.addEventListener('pointercancel', lift);
    button.addEventListener('lostpointercapture', lift);
    button.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // ---- The viewer's bar, while a recording is watched: the timeline (where it stands, of how
  // long; dragged or tapped, it jumps to that refresh exactly) and a button for each control.
  const viewerBar = byId('viewer');
  const timeline = byId('timeline');
  const timelineTime = byId('timeline-time');
  const viewerPause = byId('viewer-pause');
  for (const button of viewerBar.querySelectorAll('button[data-control]')) {
    button.addEventListener('click', () => player.viewerControl(button.dataset.control));
  }
  let grabbed = false;  // the timeline is held: the place it shows is the player's
  timeline.addEventListener('pointerdown', () => { grabbed = true; });
  for (const type of ['pointerup', 'pointercancel', 'change', 'blur']) {
    timeline.addEventListener(type, () => { grabbed = false; });
  }
  timeline.addEventListener('input', () => player.viewerJump(Number(timeline.value)));
  function showViewer(state) {
    const shown = !!state;
    if (viewerBar.hidden === shown) {
      viewerBar.hidden = !shown;
      document.body.classList.toggle('watching', shown);
      showState();
      window.dispatchEvent(new Event('resize'));
    }
    if (!state) return;
    timeline.max = String(Math.max(1, state.refreshes));
    if (!grabbed) timeline.value = String(state.refresh);
    timelineTime.textContent = state.time + ' / ' + state.length;
    const paused = state.paused ? 'Play' : 'Pause';
    if (viewerPause.textContent !== paused) {
      viewerPause.textContent = paused;
      viewerPause.setAttribute('aria-pressed', state.paused ? 'true' : 'false');
      showState();
    }
  }

  // ---- Game controllers: the standard mapping's d-pad (14, 15), left stick (axis 0) and
  // south button (0) hold; Start (9) and Back (8) are pressed. Read once a picture.
  let pads = null;  // what the machine was last told
  let buttonsDown = [false, false];
  function readPads() {
    const list = navigator.getGamepads ? Array.from(navigator.getGamepads() || []) : [];
    const state = { left: false, right: false, south: false, stickX: 0 };
    const down = [false, false];
    const pressed = (pad, i) => !!(pad.buttons[i] && pad.buttons[i].pressed);
    for (const pad of list) {
      if (!pad || pad.connected === false) continue;
      state.left = state.left || pressed(pad, 14);
      state.right = state.right || pressed(pad, 15);
      state.south = state.south || pressed(pad, 0);
      const x = Math.round(Math.max(-1, Math.min(1, pad.axes[0] || 0)) * 32767);
      if (Math.abs(x) > Math.abs(state.stickX)) state.stickX = x;
      down[0] = down[0] || pressed(pad, 9);
      down[1] = down[1] || pressed(pad, 8);
    }
    const same = pads && pads.left === state.left && pads.right === state.right &&
                 pads.south === state.south && pads.stickX === state.stickX;
    if (!same && player.takesKeys()) {
      player.pad(state.left, state.right, state.south, state.stickX);
      pads = state;
    }
    down.forEach((isDown, button) => {
      if (isDown && !buttonsDown[button]) player.padButton(button);
    });
    buttonsDown = down;
    requestAnimationFrame(readPads);
  }

  // ---- Playable offline: the service worker keeps the page's files (service-worker.js).
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('service-worker.js').catch((e) => {
      console.log('Rowfall will not play offline here: ' + e.message);
    });
  }

  const previous = player.onChange;
  player.onChange = () => {
    if (previous) previous();
    showState();
  };
  player.onViewer = showViewer;
  player.onReady = () => {
    listKeys(false);
    showState();
    setInterval(gameToDownload, 1000);
    requestAnimationFrame(readPads);
    const replay = params.get('replay');
    if (replay && !params.get('script')) openAddress(replay);
  };
  keepOffline();
})();
