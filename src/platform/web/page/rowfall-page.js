// The browser's side of Rowfall's web machine: the canvas that shows the 320 x 200 surface at
// 4:3, the audio that plays the chip's samples, the keyboard, the tab's focus, and the page's
// messages. The game itself runs in rowfall.js / rowfall.wasm (web_main.cpp).
//
// The page's address may carry, for tests and for studying a run:
//   ?clock=HH:MM:SS.cc   start from this time of day instead of the browser's clock
//   ?script=URL          run that rowfall-sim script in the page instead of playing; the page
//                        then takes no game keys (the script is the input)
//   &fast=1              with script: as fast as it goes, unheard
//   ?measure=1           keep the main thread's timings (game, chip, drawing) for the
//                        benchmark
//   ?replay=URL          watch that recording (at the normal pace, with the viewer's
//                        controls), then offer a game
// Everything a test looks at is on window.rowfall; window.rowfall.player is what the page's
// other script (rowfall-controls.js: the buttons, touch, game controllers, recordings in and
// out) does through.
'use strict';

(function () {
  const kWidth = 320;
  const kHeight = 200;
  const kChipRate = 49716;

  const params = new URLSearchParams(window.location.search);
  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const note = document.getElementById('note');
  const noteText = document.getElementById('note-text');
  const stateText = document.getElementById('state');
  const mark = document.getElementById('mark');

  const api = {
    phase: 'loading',  // loading, playing (the program or a script), paused, ended,
                       // replaying (a recording opened in the page), script-done, failed
    messages: [],      // every message the page has shown, in order
    audio: 'waiting',  // waiting (for a first key or click), running, silent
    script: null,      // {dumps, hashes, fmLog, summary, checkpointsHeld, checkpointFailed}
                       // once a script run has ended
    replay: null,      // {name, summary, checkpointsHeld, checkpointFailed} once a recording
                       // opened in the page has been shown
    // viewer(): while a recording is watched, where it stands (web_main.cpp's
    // rowfall_viewer_state: refresh, refreshes, mark, speed, paused, pictures, ...), else null
    muted: false,
    samplesHeard: 0,   // the chip's samples handed to the audio so far
  };
  window.rowfall = api;

  function showOverlay(text) {
    overlay.textContent = text;
    overlay.hidden = false;
    api.messages.push(text);
  }
  function hideOverlay() { overlay.hidden = true; }
  // The note bar, below the picture, until its close button is pressed.
  function showNote(text) {
    noteText.textContent = text;
    note.hidden = false;
    api.messages.push(text);
    layOut();
  }
  document.getElementById('note-close').addEventListener('click', () => {
    note.hidden = true;
    layOut();
  });
  function setState(text) { stateText.textContent = text; }
  function fail(text) {
    api.phase = 'failed';
    showOverlay(text);
  }

  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    fail('Rowfall needs WebAssembly, which this browser does not have (or has turned off). ' +
         'Any current browser runs it.');
    return;
  }

  // ---- The picture: nearest-neighbour to a whole multiple of 320 x 200, then smoothly to the
  // largest 4:3 rectangle that fits, in the middle of the page; black around it.
  const surfaceCanvas = document.createElement('canvas');
  surfaceCanvas.width = kWidth;
  surfaceCanvas.height = kHeight;
  const surfaceContext = surfaceCanvas.getContext('2d');
  const surfaceImage = surfaceContext.createImageData(kWidth, kHeight);
  const sharpCanvas = document.createElement('canvas');
  const sharpContext = sharpCanvas.getContext('2d');
  const screenContext = canvas.getContext('2d', { alpha: false });

  function pictureRect() {
    const w = canvas.width;
    const h = canvas.height;
    const height = Math.min(h, Math.floor(w * 3 / 4));
    const width = Math.floor(height * 4 / 3);
    return { x: Math.floor((w - width) / 2), y: Math.floor((h - height) / 2), width, height };
  }

  function layOut() {
    const ratio = window.devicePixelRatio || 1;
    canvas.width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    canvas.height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    const rect = pictureRect();
    // The smallest whole multiple whose picture is at least as tall as the rectangle.
    const k = Math.max(1, Math.ceil(rect.height / kHeight));
    sharpCanvas.width = kWidth * k;
    sharpCanvas.height = kHeight * k;
    draw();
  }

  function draw() {
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(surfaceCanvas, 0, 0, sharpCanvas.width, sharpCanvas.height);
    screenContext.fillStyle = '#000';
    screenContext.fillRect(0, 0, canvas.width, canvas.height);
    const rect = pictureRect();
    screenContext.imageSmoothingEnabled = true;
    screenContext.imageSmoothingQuality = 'low';  // bilinear: 'high' costs the software renderer whole pictures
    screenContext.drawImage(sharpCanvas, rect.x, rect.y, rect.width, rect.height);
  }

  // ---- The sound: buffers of the chip's samples queued one after another on the audio
  // clock, a little ahead of it. The audio starts with the first key or click, as browsers
  // require; until then the game runs silently.
  const AudioContextClass = window.AudioContext || window.webkitAudioContext;
  let audio = null;
  let output = null;  // the gain that mutes, between the chip's buffers and the speakers
  let nextStart = 0;
  const kLeadSeconds = 0.06;
  const kMostAheadSeconds = 0.3;

  if (!AudioContextClass) {
    api.audio = 'silent';
    showNote('This browser has no Web Audio: Rowfall plays without sound.');
  }

  function startAudio() {
    if (api.audio !== 'waiting') return;
    try {
      try {
        audio = new AudioContextClass({ sampleRate: kChipRate, latencyHint: 'interactive' });
      } catch (e) {
        audio = new AudioContextClass();  // it resamples the chip's buffers itself
      }
      output = audio.createGain();
      output.gain.value = api.muted ? 0 : 1;
      output.connect(audio.destination);
      const started = audio.resume();
      api.audio = 'running';
      Promise.resolve(started).catch(audioFailed);
      setTimeout(() => { if (audio && audio.state !== 'running') audioFailed(); }, 3000);
    } catch (e) {
      audioFailed();
    }
  }

  function audioFailed() {
    if (api.audio === 'silent') return;
    api.audio = 'silent';
    audio = null;
    output = null;
    showNote('The sound could not be started: Rowfall plays without sound.');
  }

  function setMuted(muted) {
    api.muted = muted;
    if (output) output.gain.value = muted ? 0 : 1;
    if (player.onChange) player.onChange();
  }
  // The gain the chip's sound goes out at now (1, or 0 muted), or null before the sound starts.
  api.gain = () => (output ? output.gain.value : null);

  function play(samples) {
    if (!audio || api.audio !== 'running') return;
    // Any part of Web Audio may refuse (a rate it will not take, a context gone): the game
    // plays on without sound, never stops for it.
    try {
      const now = audio.currentTime;
      if (nextStart < now + 0.01) nextStart = now + kLeadSeconds;
      if (nextStart > now + kMostAheadSeconds) return;  // the audio clock lags: let it catch up
      const buffer = audio.createBuffer(1, samples.length, kChipRate);
      const channel = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; ++i) channel[i] = samples[i] / 32768;
      const source = audio.createBufferSource();
      source.buffer = buffer;
      source.connect(output);
      api.samplesHeard += samples.length;
      source.start(nextStart);
      nextStart += samples.length / kChipRate;
    } catch (e) {
      audioFailed();
    }
  }

  // ---- The machine's calls into the page (EM_JS in web_main.cpp).
  const page = {
    paused: false,
    present(pointer) {
      surfaceImage.data.set(Module.HEAPU8.subarray(pointer, pointer + kWidth * kHeight * 4));
      surfaceContext.putImageData(surfaceImage, 0, 0);
      draw();
    },
    play(pointer, count) {
      play(Module.HEAP16.subarray(pointer >> 1, (pointer >> 1) + count));
    },
  };

  // Calls an exported function at once, while the program waits (ccall would wait for the
  // program's own wait to end). Strings go on the stack; a string result is read back.
  function call(name, args, resultIsText) {
    const stack = Module.stackSave();
    try {
      const values = args.map((a) => {
        if (typeof a !== 'string') return a;
        const size = Module.lengthBytesUTF8(a) + 1;
        const at = Module.stackAlloc(size);
        Module.stringToUTF8(a, at, size);
        return at;
      });
      const result = Module['_' + name](...values);
      return resultIsText ? Module.UTF8ToString(result) : result;
    } finally {
      Module.stackRestore(stack);
    }
  }

  // ---- Keys and focus.
  const scriptUrl = params.get('script');
  const clockParam = params.get('clock');
  const measure = params.get('measure') === '1';

  // The keys the page keeps for itself (from the event's key to "pause", "mute" or "browser"),
  // handed over by the module at start from the table the window keeps its keys by.
  let keptKeys = {};

  function locks(event) {
    return (event.getModifierState('CapsLock') ? 1 : 0) |
           (event.getModifierState('NumLock') ? 2 : 0) |
           (event.getModifierState('ScrollLock') ? 4 : 0);
  }

  // Game keys reach the machine while the program plays, not while a script or a recording is
  // the input.
  function takesKeysWhenPlaying() { return !scriptUrl && !replaying; }
  function takesKeys() { return api.phase === 'playing' && takesKeysWhenPlaying(); }

  // The player's pause, as in the window: the machine stands still, its clock too, the held
  // keys count as released and the picture stays, dimmed, with what resumes it.
  let phaseBeforePause = 'playing';
  function pause() {
    // A recording watched never pauses by itself: P pauses it, through the viewer.
    if (watching()) return;
    if ((api.phase !== 'playing' && api.phase !== 'replaying') || page.paused) return;
    page.paused = true;
    phaseBeforePause = api.phase;
    api.phase = 'paused';
    if (phaseBeforePause === 'playing' && takesKeysWhenPlaying()) call('rowfall_release_keys', []);
    canvas.classList.add('paused');
    showPausePanel();
    api.messages.push('Paused');
    document.title = 'Rowfall \u2014 paused';
    if (player.onChange) player.onChange();
  }
  // The pause's keys, in the window's words.
  function showPausePanel() {
    overlay.className = 'pause-panel';
    overlay.replaceChildren();
    const title = document.createElement('strong');
    title.textContent = 'PAUSED';
    overlay.append(title, 'P resumes \u00b7 H scores \u00b7 Esc quits');
    overlay.hidden = false;
  }
  function resume() {
    if (api.phase !== 'paused') return;
    scoresFrom = null;
    page.paused = false;
    api.phase = phaseBeforePause;
    canvas.classList.remove('paused');
    overlay.className = '';
    hideOverlay();
    document.title = 'Rowfall';
    if (player.onChange) player.onChange();
  }
  function togglePause() {
    if (watching()) viewerControl('pause');
    else if (api.phase === 'paused') resume();
    else pause();
  }

  // H: the best scores over the dimmed picture, as in the window, from play or from the
  // pause; any key closes them, back to where H was pressed.
  let scoresFrom = null;  // null, or 'pause' or 'play'
  function showScores() {
    if (scoresFrom) return;
    if (api.phase === 'paused') {
      scoresFrom = 'pause';
    } else if (api.phase === 'playing' || api.phase === 'replaying') {
      pause();
      scoresFrom = 'play';
    } else {
      return;
    }
    overlay.className = 'pause-panel scores-panel';
    overlay.replaceChildren();
    const title = document.createElement('strong');
    title.textContent = 'BEST SCORES';
    const table = api.scores ? api.scores() : [];
    const list = document.createElement('ol');
    for (const entry of table) {
      const item = document.createElement('li');
      item.textContent = entry.score + ' \u00b7 level ' + entry.level + ' \u00b7 ' +
                         entry.when.slice(0, 16);
      list.append(item);
    }
    if (table.length === 0) overlay.append(title, 'No games yet', document.createElement('br'));
    else overlay.append(title, list);
    overlay.append('Any key closes');
    api.messages.push('Best scores');
    if (player.onChange) player.onChange();
  }
  function closeScores() {
    const from = scoresFrom;
    scoresFrom = null;
    if (from === 'pause') showPausePanel(); else resume();
    if (player.onChange) player.onChange();
  }

  window.addEventListener('keydown', (event) => {
    startAudio();
    const kept = keptKeys[event.key] || keptKeys[event.code];
    if (kept === 'browser') return;
    if (scoresFrom) {
      // Any key closes the table and goes no further.
      event.preventDefault();
      if (!event.repeat) closeScores();
      return;
    }
    if (watching()) {
      // The viewer's keys (the window's, from its table), M, and Escape, which leaves.
      if (kept === 'mute' || event.key === 'Escape') {
        event.preventDefault();
        if (event.repeat) return;
        if (kept === 'mute') setMuted(!api.muted); else stopRun().then(offerAGame);
        return;
      }
      if (call('rowfall_viewer_key', [event.key, event.repeat ? 1 : 0])) event.preventDefault();
      return;
    }
    if (kept === 'scores' && api.phase !== 'ended') {
      event.preventDefault();
      if (!event.repeat) showScores();
      return;
    }
    if (kept === 'mute') {
      event.preventDefault();
      if (!event.repeat) setMuted(!api.muted);
      return;
    }
    if (kept === 'pause') {
      event.preventDefault();
      if (!event.repeat) togglePause();
      return;
    }
    if (api.phase === 'paused') {
      // P or Pause resumes (above); no other key does anything but Escape, which goes on to
      // the game, which quits.
      event.preventDefault();
      if (event.repeat || event.key !== 'Escape') return;
      resume();
    }
    if (api.phase === 'ended') {
      event.preventDefault();
      if (!event.repeat) startGame();
      return;
    }
    if (api.phase === 'replaying') {
      // Escape leaves a recording, as in the window.
      event.preventDefault();
      if (event.key === 'Escape' && !event.repeat) stopRun().then(offerAGame);
      return;
    }
    if (!takesKeys()) return;
    const forGame = call('rowfall_key_down', [event.code, event.key, locks(event)]);
    if (forGame) event.preventDefault();
  });
  window.addEventListener('keyup', (event) => {
    if (!takesKeys()) return;
    call('rowfall_key_up', [event.code, locks(event)]);
  });
  // Any touch or click may start the sound, as browsers require.
  window.addEventListener('pointerdown', startAudio);
  // A click or tap on the picture starts a game, as a key would; a double click switches the
  // full screen.
  const stage = document.getElementById('stage');
  stage.addEventListener('pointerdown', (event) => {
    canvas.focus();
    if (event.button > 0) return;
    if (api.phase === 'ended') {
      startGame();
    } else if (scoresFrom) {
      closeScores();
    } else if (api.phase === 'paused') {
      resume();
    } else if (takesKeys() && api.status().game === 0) {
      call('rowfall_pad_button', [0]);
    }
  });
  stage.addEventListener('dblclick', () => toggleFullScreen());
  window.addEventListener('blur', pause);
  document.addEventListener('visibilitychange', () => { if (document.hidden) pause(); });
  window.addEventListener('resize', layOut);
  // The picture's place also changes with the page around it (the note bar, the touch
  // buttons, the full screen).
  if (window.ResizeObserver) new ResizeObserver(() => layOut()).observe(stage);

  // ---- Full screen: the picture, the touch buttons and nothing else.
  function toggleFullScreen() {
    const root = document.documentElement;
    try {
      if (document.fullscreenElement) {
        Promise.resolve(document.exitFullscreen()).catch(() => {});
      } else if (root.requestFullscreen) {
        Promise.resolve(root.requestFullscreen({ navigationUI: 'hide' })).catch(() => {
          showNote('This browser did not allow the full screen here.');
        });
      } else {
        showNote('This browser has no full screen for pages.');
      }
    } catch (e) {
      showNote('This browser did not allow the full screen here.');
    }
  }
  document.addEventListener('fullscreenchange', () => {
    document.body.classList.toggle('full', !!document.fullscreenElement);
    layOut();
  });

  // ---- Running the program, a script, or a recording opened in the page. One runs at a time;
  // `running` settles when it has ended.
  function two(n) { return String(n).padStart(2, '0'); }
  function timeOfDay() {
    const now = new Date();
    return two(now.getHours()) + ':' + two(now.getMinutes()) + ':' + two(now.getSeconds()) +
           '.' + two(Math.floor(now.getMilliseconds() / 10));
  }

  let running = null;
  let replaying = false;

  function track(promise) {
    running = promise.catch((e) => fail('Rowfall stopped: ' + e)).finally(() => {
      running = null;
    });
    return running;
  }

  // Ends what runs now at its next wait; settles when it has.
  async function stopRun() {
    while (running) {
      call('rowfall_stop', []);
      scoresFrom = null;
      if (page.paused) {
        page.paused = false;
        canvas.classList.remove('paused');
        document.title = 'Rowfall';
      }
      await running;
    }
  }

  function offerAGame() {
    api.phase = 'ended';
    setState('');
    showOverlay('Press a key or click to play.');
    if (player.onChange) player.onChange();
  }

  function startGame() {
    if (running) return;
    track(playGame());
  }

  // A run from the time of day `clock` (HH:MM:SS.cc) in place of whatever runs now: the
  // board's game of the day. `label` stands beside the title while it runs.
  async function playFrom(clock, label) {
    await stopRun();
    track(playGame(clock, label));
  }

  let gamesRun = 0;  // runs of the program begun in the page, each with its own recording
  async function playGame(clock, label) {
    ++gamesRun;
    api.phase = 'playing';
    replaying = false;
    overlay.className = '';
    hideOverlay();
    setState(label || '');
    if (player.onChange) player.onChange();
    const refused = await Module.ccall('rowfall_play', 'string', ['string', 'number'],
                                       [clock || clockParam || timeOfDay(), measure ? 1 : 0],
                                       { async: true });
    if (refused === 'stopped') return;
    if (refused) {
      fail('Rowfall cannot start: ' + refused + '.');
      return;
    }
    api.phase = 'ended';
    showOverlay('Rowfall has ended. Press a key or click to play again.');
    if (player.onChange) player.onChange();
  }

  async function runScript() {
    let bytes;
    try {
      const response = await fetch(scriptUrl);
      if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (e) {
      fail('Cannot read the script ' + scriptUrl + ': ' + e.message);
      return;
    }
    api.phase = 'playing';
    const fast = params.get('fast') === '1';
    // The file's own bytes, NUL bytes too, on the module's heap (a big script does not fit on
    // its stack); a script too large gets no room and is refused.
    const at = call('rowfall_script_buffer', [bytes.length]);
    if (at) Module.HEAPU8.set(bytes, at);
    const refused = await Module.ccall('rowfall_run_script', 'string', ['number'],
                                       [fast ? 1 : 0], { async: true });
    if (refused) {
      fail('The script ' + scriptUrl + ' was refused: ' + refused);
      return;
    }
    api.script = scriptResult();
    api.phase = 'script-done';
    if (api.script.checkpointFailed) {
      showOverlay('The script ' + scriptUrl + ' stopped at a checkpoint: ' +
                  api.script.checkpointFailed);
    }
  }

  function scriptResult() {
    const output = (which) => call('rowfall_script_output', [which], true);
    return { dumps: output(0), hashes: output(1), fmLog: output(2), summary: output(3),
             checkpointFailed: output(4),
             checkpointsHeld: call('rowfall_script_checkpoints_held', []) };
  }

  // A recording opened in the page (a file, a drop, ?replay=URL), shown at the normal pace with
  // its sound. Its bytes go to the module's heap, as a script's; one that cannot be shown gets
  // one message and what ran goes on.
  function handOver(bytes) {
    const at = call('rowfall_script_buffer', [bytes.length]);
    if (at) Module.HEAPU8.set(bytes, at);
  }

  async function showRecording(bytes, name) {
    handOver(bytes);
    const refused = call('rowfall_check_script', [], true);
    if (refused) {
      showNote('Cannot show ' + name + ': it is not a recording Rowfall can show (' + refused +
               ').');
      return false;
    }
    await stopRun();
    track(replay(bytes, name));
    return true;
  }

  async function replay(bytes, name) {
    api.phase = 'replaying';
    replaying = true;
    api.replay = null;
    overlay.className = '';
    hideOverlay();
    setState('Replay of ' + name + ' \u00b7 Esc leaves');
    if (player.onChange) player.onChange();
    handOver(bytes);
    watchedName = name;
    const watched = Module.ccall('rowfall_watch', 'string', [], [], { async: true });
    followViewer();
    const refused = await watched;
    replaying = false;
    followViewer();
    if (refused) {
      showNote('Cannot show ' + name + ': ' + refused + '.');
      offerAGame();
      return;
    }
    const result = scriptResult();
    api.replay = { name, summary: result.summary, checkpointsHeld: result.checkpointsHeld,
                   checkpointFailed: result.checkpointFailed };
    if (result.summary === 'stopped by the page') return;  // something else is shown now
    const held = result.checkpointsHeld;
    showNote(result.checkpointFailed
      ? 'The replay of ' + name + ' left the recorded game: ' + result.checkpointFailed + '.'
      : 'Replay of ' + name + ' over: ' +
        (held === 0 ? 'it has no checkpoints.'
                    : (held === 1 ? 'its checkpoint held.' : 'all ' + held +
                       ' of its checkpoints held.')));
    offerAGame();
  }

  // ---- A recording watched through the viewer: its mark over the picture's top right corner
  // (as the window's, never on the game's surface), the picture dimmed with the viewer's keys
  // while paused until the first step, and the title; read once a picture from the module.
  let watchedName = '';
  let viewerState = null;
  let viewerPanel = false;
  let viewerTitled = false;
  // Whether a recording is watched through the viewer now (a script with lines at refresh
  // numbers, opened as a recording, is shown without it).
  function watching() {
    return replaying && call('rowfall_viewer_state', [], true) !== 'null';
  }
  function viewerControl(name) { call('rowfall_viewer_control', [name]); }
  // Once a picture while a recording is watched, and once more as it ends.
  let followAsked = false;
  function followViewer() {
    viewerState = replaying ? api.viewer() : null;
    const state = viewerState;
    mark.hidden = !state;
    if (state) {
      mark.textContent = state.mark.join('\n');
      // In the picture's own pixels, as the window draws it: cells of 8 to a character, the
      // lines' capitals at rows 1 and 21, the last column inked at 318.
      const ratio = canvas.width / Math.max(1, canvas.clientWidth);
      const rect = pictureRect();
      const px = rect.width / ratio / kWidth;
      mark.style.setProperty('--px', px + 'px');
      mark.style.top = (rect.y / ratio - 4.5 * px) + 'px';
      mark.style.right = (canvas.clientWidth - (rect.x + rect.width) / ratio + px) + 'px';
    }
    const panel = !!(state && state.panel);
    if (panel !== viewerPanel) {
      viewerPanel = panel;
      canvas.classList.toggle('paused', panel);
      if (panel) {
        showViewerPanel();
      } else if (overlay.className === 'pause-panel') {
        overlay.className = '';
        hideOverlay();
      }
    }
    if (state) {
      document.title = 'Rowfall \u2014 replay of ' + watchedName +
                       (state.paused ? ' \u2014 paused' : '');
    } else if (viewerTitled) {
      document.title = 'Rowfall';
    }
    viewerTitled = !!state;
    if (player.onViewer) player.onViewer(state);
    if (replaying && !followAsked) {
      followAsked = true;
      requestAnimationFrame(() => {
        followAsked = false;
        followViewer();
      });
    }
  }
  // The viewer's pause, in the window's words, with the viewer's own keys.
  function showViewerPanel() {
    const label = (control) => (viewerKeys.find((k) => k.control === control) || {}).label;
    overlay.className = 'pause-panel';
    overlay.replaceChildren();
    const title = document.createElement('strong');
    title.textContent = 'PAUSED';
    overlay.append(title, label('pause') + ' plays \u00b7 ' + label('step') + ' one refresh \u00b7 ' +
                   label('slower') + ' ' + label('faster') + ' speed \u00b7 Esc leaves');
    overlay.hidden = false;
    api.messages.push('Paused');
  }
  let viewerKeys = [];

  // What a test may ask while the program runs, or after it.
  api.status = () => JSON.parse(call('rowfall_status', [], true));
  api.viewer = () => (replaying ? JSON.parse(call('rowfall_viewer_state', [], true)) : null);
  api.dump = () => call('rowfall_dump', [], true);
  // What was played: the lines so far, or (whole) the recording as a file of it stands.
  api.recording = (whole) => call('rowfall_recording', [whole ? 1 : 0], true);

  // What rowfall-controls.js does through.
  const player = {
    onChange: null,      // told whenever the phase, the pause or the sound changes
    onReady: null,       // told once the module has started
    pause, resume, togglePause, toggleFullScreen, showScores,
    toggleMute: () => setMuted(!api.muted),
    showNote,
    showRecording,       // (bytes, name) => promise of whether it is shown
    // A kept game's recording (the run up to that game's end) as the game's own, from its
    // start line; any other text as it is.
    ownGame(text) {
      handOver(new TextEncoder().encode(text));
      return call('rowfall_own_game', [], true);
    },
    takesKeys,
    // The game's held keys by a key's place, as the keyboard's (touch buttons).
    hold(code, key, down) {
      if (!takesKeys()) return;
      if (down) call('rowfall_key_down', [code, key, 0]); else call('rowfall_key_up', [code, 0]);
    },
    // A game controller's state and its Start (0) and Back (1) buttons.
    pad(left, right, south, stickX) {
      if (takesKeys()) call('rowfall_pad', [left ? 1 : 0, right ? 1 : 0, south ? 1 : 0, stickX]);
    },
    padButton(button) {
      if (api.phase === 'ended' && button === 0) startGame();
      else if (api.phase === 'paused') resume();
      else if (takesKeys()) call('rowfall_pad_button', [button]);
    },
    startGame,
    playFrom,            // (clock, label): a run from that time of day, in place of this one
    releaseKeys() { if (takesKeys()) call('rowfall_release_keys', []); },
    controls: () => JSON.parse(call('rowfall_controls', [], true)),
    // Why a text cannot be a player's name on a shared board, as the board says it, or ''.
    boardNameProblem: (name) => call('rowfall_board_name_problem', [name], true),
    // A recording watched: whether one is (through the viewer), its controls by name
    // ("pause", "step", "slower", "faster", "start", "wave", "game"), a jump to a refresh,
    // and the viewer's keys ([{control, keys, label, what}], the window's table).
    watching,
    viewerControl,
    viewerJump(refresh) { call('rowfall_viewer_jump', [refresh]); },
    viewerKeys: () => viewerKeys,
    onViewer: null,      // told once a picture while a recording is watched (its state), and
                         // once with null when it is over
    keptKeys: () => keptKeys,
    gamesRun: () => gamesRun,
  };
  api.player = player;

  window.Module = {
    rowfallPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail('Rowfall stopped with an error: ' + what),
    onRuntimeInitialized: () => {
      keptKeys = JSON.parse(call('rowfall_kept_keys', [], true));
      viewerKeys = JSON.parse(call('rowfall_viewer_keys', [], true));
      layOut();
      canvas.focus();
      if (player.onReady) player.onReady();
      if (scriptUrl) {
        track(runScript());
      } else if (!params.get('replay')) {
        startGame();
      }
    },
  };
  const module = document.createElement('script');
  module.src = 'rowfall.js';
  module.onerror = () => fail('Cannot load rowfall.js: serve this folder over HTTP ' +
                              '(for instance python3 -m http.server in it).');
  document.body.appendChild(module);
})();
