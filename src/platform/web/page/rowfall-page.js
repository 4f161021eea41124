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
// Everything a test looks at is on window.rowfall.
'use strict';

(function () {
  const kWidth = 320;
  const kHeight = 200;
  const kChipRate = 49716;

  const params = new URLSearchParams(window.location.search);
  const canvas = document.getElementById('screen');
  const overlay = document.getElementById('overlay');
  const note = document.getElementById('note');

  const api = {
    phase: 'loading',  // loading, attract-or-playing, paused, ended, script-done, failed
    messages: [],      // every message the page has shown, in order
    audio: 'waiting',  // waiting (for a first key or click), running, silent
    script: null,      // {dumps, hashes, fmLog, summary, checkpointsHeld, checkpointFailed}
                       // once a script run has ended
  };
  window.rowfall = api;

  function showOverlay(text) {
    overlay.textContent = text;
    overlay.hidden = false;
    api.messages.push(text);
  }
  function hideOverlay() { overlay.hidden = true; }
  function showNote(text) {
    note.textContent = text;
    note.hidden = false;
    api.messages.push(text);
  }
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
    showNote('The sound could not be started: Rowfall plays without sound.');
  }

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
      source.connect(audio.destination);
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

  function pause() {
    if (api.phase !== 'playing' || page.paused) return;
    page.paused = true;
    api.phase = 'paused';
    if (!scriptUrl) call('rowfall_release_keys', []);
    showOverlay('Paused. Press a key to go on.');
  }

  window.addEventListener('keydown', (event) => {
    startAudio();
    if (api.phase === 'paused') {
      // The key that resumes is not the game's.
      event.preventDefault();
      page.paused = false;
      api.phase = 'playing';
      hideOverlay();
      return;
    }
    if (api.phase === 'ended') {
      if (keptKeys[event.key] === 'browser') return;
      event.preventDefault();
      if (!event.repeat) playGame().catch((e) => fail('Rowfall stopped: ' + e));
      return;
    }
    if (api.phase !== 'playing' || scriptUrl) return;
    const forGame = call('rowfall_key_down', [event.code, event.key, locks(event)]);
    if (forGame) event.preventDefault();
  });
  window.addEventListener('keyup', (event) => {
    if (api.phase !== 'playing' || scriptUrl) return;
    call('rowfall_key_up', [event.code, locks(event)]);
  });
  window.addEventListener('pointerdown', () => {
    startAudio();
    canvas.focus();
    if (api.phase === 'ended') playGame().catch((e) => fail('Rowfall stopped: ' + e));
  });
  window.addEventListener('blur', pause);
  document.addEventListener('visibilitychange', () => { if (document.hidden) pause(); });
  window.addEventListener('resize', layOut);

  // ---- Running the program.
  function two(n) { return String(n).padStart(2, '0'); }
  function timeOfDay() {
    const now = new Date();
    return two(now.getHours()) + ':' + two(now.getMinutes()) + ':' + two(now.getSeconds()) +
           '.' + two(Math.floor(now.getMilliseconds() / 10));
  }

  async function playGame() {
    api.phase = 'playing';
    hideOverlay();
    const refused = await Module.ccall('rowfall_play', 'string', ['string', 'number'],
                                       [clockParam || timeOfDay(), measure ? 1 : 0],
                                       { async: true });
    if (refused) {
      fail('Rowfall cannot start: ' + refused + '.');
      return;
    }
    api.phase = 'ended';
    showOverlay('Rowfall has ended. Press a key or click to play again.');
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
    const output = (which) => call('rowfall_script_output', [which], true);
    api.script = { dumps: output(0), hashes: output(1), fmLog: output(2), summary: output(3),
                   checkpointFailed: output(4),
                   checkpointsHeld: call('rowfall_script_checkpoints_held', []) };
    api.phase = 'script-done';
    if (api.script.checkpointFailed) {
      showOverlay('The script ' + scriptUrl + ' stopped at a checkpoint: ' +
                  api.script.checkpointFailed);
    }
  }

  // What a test may ask while the program runs, or after it.
  api.status = () => JSON.parse(call('rowfall_status', [], true));
  api.dump = () => call('rowfall_dump', [], true);
  // What was played: the lines so far, or (whole) the recording as a file of it stands.
  api.recording = (whole) => call('rowfall_recording', [whole ? 1 : 0], true);

  window.Module = {
    rowfallPage: page,
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
    onAbort: (what) => fail('Rowfall stopped with an error: ' + what),
    onRuntimeInitialized: () => {
      keptKeys = JSON.parse(call('rowfall_kept_keys', [], true));
      layOut();
      canvas.focus();
      (scriptUrl ? runScript() : playGame()).catch((e) => fail('Rowfall stopped: ' + e));
    },
  };
  const module = document.createElement('script');
  module.src = 'rowfall.js';
  module.onerror = () => fail('Cannot load rowfall.js: serve this folder over HTTP ' +
                              '(for instance python3 -m http.server in it).');
  document.body.appendChild(module);
})();
