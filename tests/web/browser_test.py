#!/usr/bin/python3
"""The web page in a real headless Chromium, checked against rowfall-sim.

    tests/web/browser_test.py --site build/web --sim build/release/tools/rowfall-sim

Serves the built page on the loopback address, drives Debian's chromium through Debian's
chromedriver (Selenium), and checks that the page loads without a console error, shows the
attract screen that rowfall-sim computes for the same clock, starts a game on a key, marches the
formation, moves the cannon and fires on real key events, and that what was played replays in
rowfall-sim into the same state and surface; that Escape ends the program and the page offers
a new one; that losing the focus stands the machine still; that the golden replays run in the
page give rowfall-sim's dumps, frame hashes and register log; and that a browser without
WebAssembly or audio gets its message. Prints one line per check and "N passed, N failed".
"""

import argparse
import functools
import http.server
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

SOURCE = pathlib.Path(__file__).resolve().parents[2]
REPLAYS = SOURCE / 'tests' / 'replays'
CLOCK = '09:30:00.00'


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, condition, timeout=20.0, interval=0.02):
    """Polls condition() until it returns something true; returns that."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure('timed out waiting for ' + what)
        time.sleep(interval)


class Server:
    """The built page at /, and scripts the test writes at /scripts/, on 127.0.0.1."""

    def __init__(self, site):
        self.site = pathlib.Path(site)
        self.scripts = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-web-scripts-'))
        scripts = self.scripts

        class Handler(http.server.SimpleHTTPRequestHandler):
            def translate_path(self, path):
                clean = path.split('?', 1)[0]
                if clean.startswith('/scripts/'):
                    return str(scripts / pathlib.Path(clean).name)
                return super().translate_path(path)

            def log_message(self, *args):
                pass

        handler = functools.partial(Handler, directory=str(site))
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.base = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]

    def add_script(self, name, text):
        (self.scripts / name).write_text(text)
        return 'scripts/' + name

    def close(self):
        if self.httpd is None:
            return
        self.httpd.shutdown()
        self.httpd.server_close()
        self.httpd = None
        shutil.rmtree(self.scripts, ignore_errors=True)


def start_browser(profile):
    chromium = shutil.which('chromium')
    driver_path = shutil.which('chromedriver')
    if chromium is None or driver_path is None:
        raise SystemExit('browser_test: needs chromium and chromedriver on PATH '
                         '(scripts/setup.sh installs them)')
    options = webdriver.ChromeOptions()
    options.binary_location = chromium
    for flag in ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update',
                 '--disable-sync', '--user-data-dir=' + profile, '--window-size=1000,800']:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')  # Chromium's sandbox refuses to run as root
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service(driver_path), options=options)


class Page:
    def __init__(self, driver, server):
        self.driver = driver
        self.server = server

    def open(self, query='', before_load=None):
        # A fresh document each time; before_load runs in it before the page's own scripts.
        self.driver.get('about:blank')
        self.driver.get_log('browser')
        if before_load:
            self.driver.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument',
                                        {'source': before_load})
        self.driver.get(self.server.base + 'index.html' + ('?' + query if query else ''))
        self.clear_injected = before_load is not None

    def js(self, expression, *args):
        return self.driver.execute_script('return ' + expression, *args)

    def phase(self):
        return self.js('window.rowfall ? window.rowfall.phase : "none"')

    def status(self):
        return self.js('window.rowfall.status()')

    def wait_for_refresh(self, refresh):
        return wait_for('refresh %d' % refresh,
                        lambda: self.phase() == 'playing' and self.status()['refresh'] >= refresh)

    def console_errors(self):
        return [e for e in self.driver.get_log('browser') if e['level'] == 'SEVERE']

    def keys(self):
        return ActionChains(self.driver)


def run_sim(sim, script, *options):
    result = subprocess.run([sim, '-', '--quiet', *options], input=script, text=True,
                            capture_output=True, check=False)
    check(result.returncode == 0, 'rowfall-sim failed: ' + result.stderr)
    return result.stdout


def sim_at_refresh(sim, recording, refresh, extra=''):
    lines = [recording.rstrip('\n')]
    for action in ['dump state', 'dump pixels 0 0 320 200', *filter(None, [extra]), 'stop']:
        lines.append('at refresh %d %s' % (refresh, action))
    return run_sim(sim, '\n'.join(lines) + '\n')


def parse_pixels(text):
    rows = [line.split() for line in text.splitlines() if re.fullmatch(r'[0-9 ]+', line)]
    return [[int(v) for v in row] for row in rows if len(row) == 320]


def parse_palette(text):
    palette = {}
    for line in text.splitlines():
        parts = line.split()
        if len(parts) == 4 and all(p.isdigit() for p in parts):
            i, r, g, b = map(int, parts)
            palette[i] = tuple((v << 2) | (v >> 4) for v in (r, g, b))
    return palette


# ---- The checks.

def attract_screen_is_rowfall_sims(page, sim):
    """The page loads without a console error and its attract screen, on the surface and on
    the canvas, is the one rowfall-sim gives for the same clock and refresh."""
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(30)
    # One script, so that the surface, the dump and the canvas come from the same moment: the
    # machine waits for the next refresh while the page's script runs.
    seen = page.js('''(() => {
        const c = document.getElementById('screen');
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height);
        return { dump: window.rowfall.dump(), width: c.width, height: c.height,
                 canvas: Array.from(data.data) };
    })()''')
    refresh = int(re.match(r'refresh=(\d+) ', seen['dump']).group(1))
    expected = sim_at_refresh(sim, 'clock ' + CLOCK, refresh)
    check(seen['dump'] == expected,
          'the page at refresh %d differs from rowfall-sim\'s dump' % refresh)
    check('game=0 wave=0 frame=0' in seen['dump'], 'the page is not on the attract screen')

    # The canvas shows the picture of the refresh before (this one's shows after its wait).
    before = run_sim(sim, 'clock %s\nat refresh %d dump pixels 0 0 320 200\n'
                          'at refresh %d dump palette\nat refresh %d stop\n'
                     % (CLOCK, refresh - 1, refresh - 1, refresh - 1))
    wrong, checked = canvas_differences(seen, parse_pixels(before), parse_palette(before))
    check(not wrong, 'canvas pixels differ from the surface: %s' % wrong[:5])
    check(len(checked) >= 2, 'the canvas check saw only one colour')
    # Outside the 4:3 picture the page is black.
    width, height = seen['width'], seen['height']
    rect_h = min(height, width * 3 // 4)
    fills = (width - rect_h * 4 // 3) // 2 == 0 and (height - rect_h) // 2 == 0
    check(tuple(seen['canvas'][0:3]) == (0, 0, 0) or fills, 'the letterbox is not black')
    errors = page.console_errors()
    check(not errors, 'console errors: %s' % errors)


def played_game_replays_in_rowfall_sim(page, sim):
    """A key starts a game, the formation marches, the cannon moves and fires on real key
    events, and the recording of what was played replays in rowfall-sim into the same state
    and surface."""
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(10)
    check(page.js('window.rowfall.audio') == 'waiting', 'the audio started before a key')
    page.keys().send_keys('x').perform()
    started = wait_for('a game', lambda: (lambda s: s if s['frame'] >= 1 else None)(page.status()))
    check(page.js('window.rowfall.audio') == 'running', 'the first key did not start the audio')
    first_x = started['invaderX1']
    wait_for('the formation to march', lambda: page.status()['invaderX1'] != first_x)

    x_before = page.status()['cannonX']
    page.keys().key_down(Keys.ARROW_RIGHT).perform()
    wait_for('the cannon to move right', lambda: page.status()['cannonX'] >= x_before + 20)
    page.keys().key_down(Keys.SPACE).perform()
    # A shot that hits an invader at once may be over before a look; the invader is gone then.
    # A shot into a shield is over within a few frames: count the shots instead of looking.
    wait_for('a shot', lambda: page.status()['shotsFired'] >= 1)
    page.keys().key_up(Keys.SPACE).key_up(Keys.ARROW_RIGHT).perform()
    x_right = page.status()['cannonX']
    page.keys().key_down(Keys.CONTROL).perform()
    wait_for('the cannon to move left', lambda: page.status()['cannonX'] <= x_right - 10)
    page.keys().key_up(Keys.CONTROL).perform()
    time.sleep(0.3)

    seen = page.js('({dump: window.rowfall.dump(), recording: window.rowfall.recording()})')
    refresh = int(re.match(r'refresh=(\d+) ', seen['dump']).group(1))
    check('hold 0x09' in seen['recording'] and 'key x' in seen['recording'],
          'the recording lacks the keys played:\n' + seen['recording'])
    expected = sim_at_refresh(sim, seen['recording'], refresh)
    check(seen['dump'] == expected,
          'rowfall-sim replays the recording into another state at refresh %d' % refresh)
    errors = page.console_errors()
    check(not errors, 'console errors: %s' % errors)


def recording_with_checkpoints_replays_in_the_page(page, sim):
    """What was played in the page, with checkpoints of what it reached, replays in the page
    and in rowfall-sim with every checkpoint holding; a wrong value stops both there."""
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(10)
    page.keys().send_keys('x').perform()
    wait_for('a game', lambda: page.status()['frame'] >= 1)
    # Fire pressed once the cannon moves: held from the game's first frame it would not fire
    # (a shot needs a frame with fire up first).
    x_before = page.status()['cannonX']
    page.keys().key_down(Keys.ARROW_RIGHT).perform()
    wait_for('the cannon to move', lambda: page.status()['cannonX'] > x_before)
    page.keys().key_down(Keys.SPACE).perform()
    wait_for('a shot', lambda: page.status()['shotsFired'] >= 1)
    page.keys().key_up(Keys.SPACE).key_up(Keys.ARROW_RIGHT).perform()
    time.sleep(0.2)
    seen = page.js('({status: window.rowfall.status(), recording: window.rowfall.recording()})')
    s = seen['status']
    expect = ('at refresh %d expect score=%d lives=%d cannonX=%d shotsFired=%d invadersLeft=%d '
              'hash=%s' % (s['refresh'], s['score'], s['lives'], s['cannonX'], s['shotsFired'],
                           s['invadersLeft'], s['surfaceHash']))
    wrong = expect.replace('lives=%d' % s['lives'], 'lives=%d' % (s['lives'] + 1))
    for name, line, held in (('checked.sim', expect, 1), ('wrong.sim', wrong, 0)):
        text = seen['recording'] + line + '\nat refresh %d stop\n' % s['refresh']
        page.open('fast=1&script=' + page.server.add_script(name, text))
        wait_for(name, lambda: page.phase() in ('script-done', 'failed'), timeout=60)
        result = page.js('window.rowfall.script')
        check(result is not None, name + ': ' + str(page.js('window.rowfall.messages')))
        check(result['checkpointsHeld'] == held, '%s: %s' % (name, result['summary']))
        native = subprocess.run([sim, '-', '--quiet'], input=text, text=True,
                                capture_output=True, check=False)
        if held:
            check(not result['checkpointFailed'], name + ': ' + result['checkpointFailed'])
            check(native.returncode == 0, name + ': rowfall-sim: ' + native.stderr)
        else:
            check('lives is %d, expected %d' % (s['lives'], s['lives'] + 1)
                  in result['checkpointFailed'], name + ': ' + result['checkpointFailed'])
            # "line 7: checkpoint ..." in the page, "-:7: checkpoint ..." from rowfall-sim.
            reason = result['checkpointFailed'].split(': ', 1)[-1]
            check(native.returncode == 3 and reason in native.stderr,
                  '%s: rowfall-sim said %r, the page %r' % (name, native.stderr,
                                                            result['checkpointFailed']))


def paced_at_the_refresh_rate(page, sim):
    """70.086 refreshes a second of the browser's clock, whatever the display does: over three
    seconds, within half of it either way (a machine busy with other work stays inside)."""
    page.open()
    page.wait_for_refresh(5)
    first = page.js('[window.rowfall.status().refresh, performance.now()]')
    time.sleep(3)
    last = page.js('[window.rowfall.status().refresh, performance.now()]')
    rate = (last[0] - first[0]) / ((last[1] - first[1]) / 1000)
    check(35 < rate < 105, 'refreshes ran at %.1f a second' % rate)


def focus_loss_stands_the_machine_still(page, sim):
    """Losing the focus pauses: the keys count as released, the refreshes and the clock stop,
    another key does nothing, and P goes on without reaching the game."""
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(10)
    # In a game, where the held keys are read (and so recorded).
    page.keys().send_keys('x').perform()
    wait_for('a game', lambda: page.status()['frame'] >= 1)
    page.keys().key_down(Keys.ARROW_RIGHT).perform()
    wait_for('the key to be read', lambda: 'hold 0x08' in page.js('window.rowfall.recording()'))
    page.js('window.dispatchEvent(new Event("blur"))')
    check(page.phase() == 'paused', 'the page did not pause')
    page.keys().key_up(Keys.ARROW_RIGHT).perform()
    held = page.status()['refresh']
    time.sleep(0.5)
    check(page.status()['refresh'] == held, 'refreshes went on while paused')
    check('paused' in page.js('document.getElementById("overlay").textContent').lower(),
          'no pause message')
    page.keys().send_keys('y').perform()
    time.sleep(0.3)
    check(page.phase() == 'paused', 'a key other than P resumed the page')
    page.keys().send_keys('p').perform()
    wait_for('the page to go on', lambda: page.status()['refresh'] > held + 5)
    seen = page.js('({dump: window.rowfall.dump(), recording: window.rowfall.recording()})')
    check('key y' not in seen['recording'] and 'key p' not in seen['recording'],
          'a key pressed in the pause reached the game')
    check('hold 0x00' in seen['recording'], 'the held key was not released on pausing')
    refresh = int(re.match(r'refresh=(\d+) ', seen['dump']).group(1))
    check(seen['dump'] == sim_at_refresh(sim, seen['recording'], refresh),
          'after the pause the page differs from rowfall-sim')


def escape_ends_and_the_page_offers_another(page, sim):
    """Escape in a game ends the program; a key then starts it again from the start."""
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(10)
    page.keys().send_keys('x').perform()
    wait_for('a game', lambda: page.status()['frame'] >= 1)
    page.keys().send_keys(Keys.ESCAPE).perform()
    wait_for('the end', lambda: page.phase() == 'ended')
    check('play again' in page.js('document.getElementById("overlay").textContent'),
          'no offer to play again')
    page.keys().send_keys('y').perform()
    wait_for('a new start', lambda: page.phase() == 'playing')
    status = page.status()
    check(status['game'] == 0 and status['refresh'] < 100, 'the program did not start again')
    errors = page.console_errors()
    check(not errors, 'console errors: %s' % errors)


def golden_replays_run_in_the_page(page, sim):
    """Each golden replay, run in the page, gives the expected dumps, frame hashes and FM
    register log, byte for byte."""
    for script in sorted(REPLAYS.glob('*.sim')):
        url = page.server.add_script(script.name, script.read_text())
        page.open('fast=1&script=' + url)
        wait_for(script.name, lambda: page.phase() in ('script-done', 'failed'), timeout=120,
                 interval=0.1)
        check(page.phase() == 'script-done', script.name + ': ' + str(page.js('window.rowfall.messages')))
        result = page.js('window.rowfall.script')
        expected = REPLAYS / 'expected' / script.stem
        for part, suffix in (('dumps', '.dumps'), ('hashes', '.hashes'), ('fmLog', '.fm')):
            check(result[part] == pathlib.Path(str(expected) + suffix).read_text(),
                  '%s: the page\'s %s differ from the expected ones' % (script.name, part))


def window_recordings_replay_in_the_page(page, sim):
    """Games recorded in the window (rowfall --record) replay in the page with every one of
    their checkpoints holding, as many as rowfall-sim finds: tests/web/window_recording.sim
    (recorded under Xvfb) and the recordings kept in docs/recordings/."""
    recordings = [SOURCE / 'tests' / 'web' / 'window_recording.sim',
                  *sorted((SOURCE / 'docs' / 'recordings').glob('*.sim'))]
    for recording in recordings:
        native = subprocess.run([sim, str(recording)], text=True, capture_output=True,
                                check=False)
        check(native.returncode == 0, '%s: rowfall-sim: %s' % (recording.name, native.stderr))
        held = re.search(r'(\d+) checkpoints? held', native.stderr)
        check(held is not None, recording.name + ': rowfall-sim found no checkpoint')
        page.open('fast=1&script=' + page.server.add_script(recording.name,
                                                           recording.read_text()))
        wait_for(recording.name, lambda: page.phase() in ('script-done', 'failed'), timeout=120,
                 interval=0.1)
        result = page.js('window.rowfall.script')
        check(result is not None, recording.name + ': ' + str(page.js('window.rowfall.messages')))
        check(not result['checkpointFailed'], recording.name + ': ' + result['checkpointFailed'])
        check(result['checkpointsHeld'] == int(held.group(1)),
              '%s: %d checkpoints held in the page, %s in rowfall-sim'
              % (recording.name, result['checkpointsHeld'], held.group(1)))


def one_format_replays_in_every_player(page, sim):
    """One recording format for every platform: a game recorded in the window (SDL's offscreen
    and dummy drivers), one recorded in the page and a script written by hand each replay in
    the window (rowfall --replay on the same drivers), in the page and in rowfall-sim to the
    program's exit, with every one of their checkpoints holding. The window's programs are
    those of rowfall-sim's build (build/release/rowfall beside build/release/tools/)."""
    build = pathlib.Path(sim).resolve().parents[1]
    rowfall = build / 'rowfall'
    recorder = build / 'tests' / 'agreement' / 'rowfall_record_in_window'
    for program in (rowfall, recorder):
        check(program.is_file(), '%s is not built' % program)
    drivers = dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_AUDIODRIVER='dummy')
    work = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-formats-'))
    try:
        window_file = work / 'window.sim'
        in_window = subprocess.Popen([str(recorder), str(window_file), '150'], env=drivers,
                                     stderr=subprocess.PIPE, text=True)
        # Meanwhile, a game in the page: walked right while firing, then Escape.
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(10)
        page.keys().send_keys('x').perform()
        wait_for('a game', lambda: page.status()['frame'] >= 1)
        page.keys().key_down(Keys.ARROW_RIGHT).key_down(Keys.SPACE).perform()
        wait_for('some play', lambda: page.status()['frame'] >= 60)
        page.keys().key_up(Keys.SPACE).key_up(Keys.ARROW_RIGHT).perform()
        page.keys().send_keys(Keys.ESCAPE).perform()
        wait_for('the end', lambda: page.phase() == 'ended')
        recordings = {'the page': page.js('window.rowfall.recording(true)'),
                      'by hand': (SOURCE / 'tests' / 'web' / 'hand_written.sim').read_text()}
        check(in_window.wait(timeout=60) == 0, 'recording in the window: ' +
              in_window.stderr.read())
        recordings['the window'] = window_file.read_text()

        replays = {}
        for made, text in recordings.items():
            check('at refresh' not in text, made + ': a line placed by refresh number')
            expected = len(re.findall(r'^at .* expect ', text, re.M))
            check(expected >= 2, '%s: %d checkpoints:\n%s' % (made, expected, text))
            path = work / (made.replace(' ', '_') + '.sim')
            path.write_text(text)
            replays[made] = (path, expected, subprocess.Popen(
                [str(rowfall), '--replay', str(path)], env=drivers, stderr=subprocess.PIPE,
                text=True))
        for made, (path, expected, window) in replays.items():
            native = subprocess.run([sim, str(path)], text=True, capture_output=True,
                                    check=False)
            check(native.returncode == 0 and
                  'the program exited at' in native.stderr and
                  '%d checkpoints held' % expected in native.stderr,
                  'recorded in %s, replayed by rowfall-sim: %s' % (made, native.stderr))
            page.open('fast=1&script=' + page.server.add_script(path.name, path.read_text()))
            wait_for(made, lambda: page.phase() in ('script-done', 'failed'), timeout=60)
            result = page.js('window.rowfall.script')
            check(result is not None and not result['checkpointFailed'] and
                  result['checkpointsHeld'] == expected and
                  result['summary'].startswith('the program exited'),
                  'recorded in %s, replayed in the page: %s' % (made, result))
            said = window.communicate(timeout=60)[1]
            check(window.returncode == 0 and 'the program exited, as recorded; every '
                  'checkpoint held (%d)' % expected in said,
                  'recorded in %s, replayed in the window: %s' % (made, said))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def expects_in(text):
    return len(re.findall(r'^at .* expect ', text, re.M))


def overlay_text(page):
    return page.js('document.getElementById("overlay").hidden ? "" : '
                   'document.getElementById("overlay").textContent')


def drop_file(page, text, name):
    """Drops a file holding `text` on the page, as a file manager's drag would."""
    page.js('''(() => { const t = new DataTransfer();
                 t.items.add(new File([arguments[0]], arguments[1]));
                 document.dispatchEvent(new DragEvent("drop", { dataTransfer: t,
                     bubbles: true, cancelable: true })); })()''', text, name)


def the_page_shows_its_controls_and_title(page, sim):
    """A player at a desk sees the title and the keys beside the picture (from the module's
    table of keys), and nothing of it is drawn over the picture: the canvas's box touches none
    of the page's text, and the note bar, when shown, sits below the picture and closes."""
    page.open('clock=' + CLOCK,
              before_load='window.AudioContext = function () { throw new Error("refused"); };')
    page.wait_for_refresh(5)
    keys = page.js('document.getElementById("keys").innerText')
    for want in ('Move left', 'Ctrl', 'Move right', 'Fire', 'Space', 'Right Shift', 'Pause',
                 'Mute', 'M', 'Full screen', 'Esc'):
        check(want in keys, 'the keys lack %r:\n%s' % (want, keys))
    check(page.js('document.querySelector("h1").textContent') == 'Rowfall', 'no title')
    page.keys().send_keys('x').perform()  # the sound fails: a note
    wait_for('the note', lambda: not page.js('document.getElementById("note").hidden'))
    boxes = page.js('''(() => {
        const box = (id) => { const r = document.getElementById(id).getBoundingClientRect();
                              return [r.left, r.top, r.right, r.bottom]; };
        return { screen: box('screen'), note: box('note'), side: box('side'),
                 title: box('title') }; })()''')
    screen = boxes.pop('screen')
    for name, (l, t, r, b) in boxes.items():
        apart = r <= screen[0] or l >= screen[2] or b <= screen[1] or t >= screen[3]
        check(apart, 'the %s covers the picture: %s over %s' % (name, (l, t, r, b), screen))
    page.js('document.getElementById("note-close").click()')
    check(page.js('document.getElementById("note").hidden'), 'the note did not close')


def pause_mute_and_a_click(page, sim):
    """A click on the picture starts a game and the sound; P and Pause each pause (the machine
    stands still, the picture dimmed, the title says so) and resume where it stood, without
    reaching the game; M and the mute button mute the audio graph's gain and unmute it."""
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(10)
    page.keys().move_to_element(page.driver.find_element('id', 'screen')).click().perform()
    wait_for('a game from the click', lambda: page.status()['game'] == 1)
    check(page.js('window.rowfall.audio') == 'running', 'the click did not start the sound')
    for key in ('p', Keys.PAUSE):
        page.keys().send_keys(key).perform()
        wait_for('the pause', lambda: page.phase() == 'paused')
        held = page.status()['refresh']
        time.sleep(0.3)
        check(page.status()['refresh'] == held, 'refreshes went on while paused')
        check('PAUSED' in overlay_text(page), 'no pause panel')
        check(page.js('getComputedStyle(document.getElementById("screen")).filter')
              == 'brightness(0.4)', 'the picture is not dimmed')
        check('paused' in page.js('document.title'), 'the title does not say paused')
        page.keys().send_keys(key).perform()
        wait_for('the page to go on', lambda: page.status()['refresh'] > held + 5)
        check(page.phase() == 'playing' and overlay_text(page) == '', 'not resumed')
    recording = page.js('window.rowfall.recording()')
    check(' key p' not in recording and 'key scan' not in recording,
          'a pause key reached the game:\n' + recording)
    check(page.js('window.rowfall.gain()') == 1, 'the sound starts muted')
    page.keys().send_keys('m').perform()
    check(page.js('window.rowfall.gain()') == 0, 'M did not mute')
    page.keys().send_keys('M').perform()
    check(page.js('window.rowfall.gain()') == 1, 'M did not unmute')
    page.js('document.getElementById("mute-button").click()')
    check(page.js('window.rowfall.gain()') == 0, 'the button did not mute')
    check(' key m' not in page.js('window.rowfall.recording()'), 'M reached the game')


def the_pause_keys_are_the_windows(page, sim):
    """In the pause P or Pause resumes, H shows the best scores (any key goes back to the
    pause), Escape quits and no other key does anything; the panel says so in the window's
    words. H in play shows the table too, and any key goes back to the game."""
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(10)
    page.keys().send_keys('x').perform()
    wait_for('a game', lambda: page.status()['frame'] >= 1)
    page.keys().send_keys('h').perform()
    wait_for('the table from play', lambda: 'BEST SCORES' in overlay_text(page))
    check(page.phase() == 'paused', 'the game goes on under the table')
    page.keys().send_keys('a').perform()
    wait_for('play again', lambda: page.phase() == 'playing' and overlay_text(page) == '')
    page.keys().send_keys('p').perform()
    wait_for('the pause', lambda: page.phase() == 'paused')
    check('P resumes \u00b7 H scores \u00b7 Esc quits' in overlay_text(page),
          'the pause says: ' + overlay_text(page))
    held = page.status()['refresh']
    page.keys().send_keys('x', Keys.SPACE, Keys.ARROW_LEFT).perform()
    time.sleep(0.3)
    check(page.phase() == 'paused' and page.status()['refresh'] == held, 'another key resumed')
    page.keys().send_keys('h').perform()
    wait_for('the table from the pause', lambda: 'BEST SCORES' in overlay_text(page))
    check('No games yet' in overlay_text(page) or 'level' in overlay_text(page), 'no table')
    page.keys().send_keys(Keys.SPACE).perform()
    wait_for('back to the pause', lambda: 'PAUSED' in overlay_text(page))
    check(page.phase() == 'paused', 'closing the table resumed')
    page.keys().send_keys(Keys.ESCAPE).perform()
    wait_for('the end', lambda: page.phase() == 'ended')
    recording = page.js('window.rowfall.recording()')
    in_game = [line for line in recording.splitlines()
               if line.startswith('at game ') and (' key ' in line or ' hold ' in line)]
    check(in_game == [in_game[-1]] and in_game[-1].endswith(' key esc'),
          'a key of the pause reached the game:\n' + recording)
    errors = page.console_errors()
    check(not errors, 'console errors: %s' % errors)


def touch(page, kind, points):
    """A touch event through DevTools: touchStart and touchMove list every finger down,
    touchEnd the fingers lifted (none: all of them)."""
    page.driver.execute_cdp_cmd('Input.dispatchTouchEvent', {
        'type': kind, 'touchPoints': [{'x': x, 'y': y, 'id': i} for i, (x, y) in points.items()]})


def centre(page, element_id):
    return page.js('''(() => { const r = document.getElementById(arguments[0])
                               .getBoundingClientRect();
                               return [r.left + r.width / 2, r.top + r.height / 2]; })()''',
                   element_id)


def thumbs_play_on_a_phone(page, sim):
    """On a phone (touch emulation), sideways and upright, the touch buttons are on the screen
    and off the picture, the cannon's at the left and fire at the right; a tap on the picture
    starts a game; one thumb holds right while the other taps fire, and the cannon moves and
    its shots score."""
    page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                {'enabled': True, 'maxTouchPoints': 5})
    for width, height in ((844, 390), (390, 844)):
        page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 2, 'mobile': True})
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(5)
        seen = page.js('''(() => {
            const c = document.getElementById('screen');
            const w = c.clientWidth, h = c.clientHeight, r = c.getBoundingClientRect();
            const ph = Math.min(h, Math.floor(w * 3 / 4)), pw = Math.floor(ph * 4 / 3);
            const picture = [r.left + (w - pw) / 2, r.top + (h - ph) / 2,
                             r.left + (w + pw) / 2, r.top + (h + ph) / 2];
            const buttons = Array.from(document.querySelectorAll('#touch button')).map((b) => {
                const q = b.getBoundingClientRect();
                return [b.id, q.left, q.top, q.right, q.bottom]; });
            return { hidden: document.getElementById('touch').hidden, picture, buttons,
                     vw: innerWidth, vh: innerHeight }; })()''')
        where = '%dx%d' % (width, height)
        check(not seen['hidden'], where + ': no touch buttons')
        pl, pt, pr, pb = seen['picture']
        for name, l, t, r, b in seen['buttons']:
            check(l >= 0 and t >= 0 and r <= seen['vw'] and b <= seen['vh'],
                  '%s: %s is off the screen: %s' % (where, name, (l, t, r, b)))
            check(r <= pl + 1 or l >= pr - 1 or b <= pt + 1 or t >= pb - 1,
                  '%s: %s covers the picture %s: %s' % (where, name, seen['picture'],
                                                        (l, t, r, b)))
        for name, l, t, r, b in seen['buttons']:
            if name in ('touch-left', 'touch-right'):
                check(r <= seen['vw'] / 2, where + ': %s is not at the left' % name)
            if name == 'touch-fire':
                check(l >= seen['vw'] / 2, where + ': fire is not at the right')

    x, y = centre(page, 'screen')
    touch(page, 'touchStart', {1: (x, y)})
    touch(page, 'touchEnd', {})
    wait_for('a game from the tap', lambda: page.status()['game'] == 1 and
             page.status()['frame'] >= 1)
    right, fire = centre(page, 'touch-right'), centre(page, 'touch-fire')
    x_before = page.status()['cannonX']
    touch(page, 'touchStart', {1: right})
    for _ in range(60):
        if page.status()['score'] > 0:
            break
        wait_for('no shot in flight', lambda: not page.status()['shotActive'])
        fired = page.status()['shotsFired']
        touch(page, 'touchStart', {1: right, 2: fire})
        # A shot, or none because the last one hit and its invader still explodes.
        wait_for('a shot', lambda: (lambda st: st['shotsFired'] > fired or st['score'] > 0)(
            page.status()))
        touch(page, 'touchEnd', {2: fire})  # the points that end; the other stays
    status = page.status()
    touch(page, 'touchEnd', {})
    check(status['cannonX'] >= x_before + 20, 'the cannon did not move right: %s' % status)
    check(status['score'] > 0, 'no shot scored: %s' % status)
    check(' hold 0x09' in page.js('window.rowfall.recording()'),
          'right and fire were never held together')


def every_control_on_a_phones_first_screen(page, sim):
    """On a phone (touch emulation, no fine pointer) nothing scrolls and every control is on
    the first screen: sideways the touch buttons, mute and one menu button beside the picture,
    the menu holding the rest of the panel (the buttons, the best scores); upright the touch
    buttons and the buttons under the picture, the keyboard's key list hidden until a key is
    typed or asked for."""
    page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                {'enabled': True, 'maxTouchPoints': 5})

    def on_screen(where, selector):
        vw, vh = page.js('[innerWidth, innerHeight]')
        found = page.js('''Array.from(document.querySelectorAll(arguments[0])).map((e) => {
            const q = e.getBoundingClientRect();
            return [e.id || e.tagName, q.left, q.top, q.right, q.bottom,
                    getComputedStyle(e).visibility === 'visible']; })''', selector)
        check(found, '%s: nothing matches %s' % (where, selector))
        for name, l, t, r, b, visible in found:
            check(visible and r > l and b > t, '%s: %s is not shown' % (where, name))
            check(l >= 0 and t >= 0 and r <= vw + 0.5 and b <= vh + 0.5,
                  '%s: %s is off the first screen: %s' % (where, name, (l, t, r, b)))

    def no_scrolling(where):
        sizes = page.js('[document.scrollingElement.scrollHeight, innerHeight,'
                        ' document.scrollingElement.scrollWidth, innerWidth]')
        check(sizes[0] <= sizes[1] and sizes[2] <= sizes[3], '%s: the page scrolls: %s' %
              (where, sizes))

    side_shown = 'document.getElementById("side").getBoundingClientRect().width > 0'
    actions = '#actions button, #open-label'
    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': 844, 'height': 390, 'deviceScaleFactor': 2, 'mobile': True})
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(5)
    no_scrolling('sideways')
    on_screen('sideways', '#touch button, #corner-mute, #menu-button')
    check(not page.js(side_shown), 'sideways: the panel shows before the menu is opened')
    page.js('document.getElementById("corner-mute").click()')
    check(page.js('window.rowfall.muted'), 'sideways: mute beside the picture did not mute')
    page.js('document.getElementById("menu-button").click()')
    on_screen('the menu', actions + ', #scores h2')
    no_scrolling('the menu')
    check(page.js('document.getElementById("mute-button").textContent') == 'Unmute',
          'the menu does not say the sound is off')
    page.js('document.getElementById("menu-button").click()')
    check(not page.js(side_shown), 'the menu stays open')

    page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
        'width': 390, 'height': 844, 'deviceScaleFactor': 2, 'mobile': True})
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(5)
    keys_shown = 'document.getElementById("keys").getBoundingClientRect().height > 0'
    check(not page.js(keys_shown), 'upright: the key list shows on a touch screen')
    no_scrolling('upright')
    on_screen('upright', '#touch button, ' + actions + ', #keys-button')
    page.js('document.getElementById("keys-button").click()')
    check(page.js(keys_shown), 'upright: asking for the keys does not show them')
    page.js('document.getElementById("keys-button").click()')
    check(not page.js(keys_shown), 'upright: the keys do not hide again')
    page.keys().send_keys('x').perform()
    wait_for('the key list after a key', lambda: page.js(keys_shown))
    errors = page.console_errors()
    check(not errors, 'console errors: %s' % errors)


def a_gamepad_plays_as_in_the_window(page, sim):
    """A game controller (a stand-in for navigator.getGamepads): Start starts a game, the left
    stick leaning right with the south button walks right and fires, the d-pad's left walks
    left, Back quits."""
    page.open('clock=' + CLOCK, before_load='''
        window.testPad = { index: 0, id: 'test pad', connected: true, mapping: 'standard',
            timestamp: 0, axes: [0, 0, 0, 0],
            buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false,
                                                         value: 0 })) };
        navigator.getGamepads = () => [window.testPad, null, null, null];''')
    page.wait_for_refresh(10)

    def pad(buttons=(), axis=0.0):
        page.js('''(() => { const p = window.testPad;
            p.buttons.forEach((b, i) => { b.pressed = arguments[0].includes(i);
                                          b.value = b.pressed ? 1 : 0; });
            p.axes[0] = arguments[1]; p.timestamp += 1; })()''', list(buttons), axis)
    pad([9])
    wait_for('a game from Start', lambda: page.status()['frame'] >= 1)
    pad()
    x_before = page.status()['cannonX']
    pad([0], 0.8)
    wait_for('the cannon to walk right', lambda: page.status()['cannonX'] >= x_before + 20)
    check(page.status()['shotsFired'] >= 1, 'the south button did not fire')
    x_right = page.status()['cannonX']
    pad([14])
    wait_for('the cannon to walk left', lambda: page.status()['cannonX'] <= x_right - 10)
    pad([8])
    wait_for('Back to quit', lambda: page.phase() == 'ended')
    recording = page.js('window.rowfall.recording(true)')
    check(' hold 0x09' in recording and ' hold 0x04' in recording and ' key esc' in recording,
          'the controller is not in the recording:\n' + recording)


def short_window_recording(sim):
    build = pathlib.Path(sim).resolve().parents[1]
    path = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-window-')) / 'window-game.sim'
    drivers = dict(os.environ, SDL_VIDEODRIVER='offscreen', SDL_AUDIODRIVER='dummy')
    subprocess.run([str(build / 'tests' / 'agreement' / 'rowfall_record_in_window'), str(path),
                    '100'], env=drivers, check=True)
    return path


def recordings_in_and_out(page, sim):
    """A game played in the page is downloaded, as a file, once it has ended (and its end told
    once to the page's listeners), and replays in rowfall-sim with its checkpoints; a window recording opened in the page (file picker, a
    drop, ?replay=URL) is shown at the normal pace with its sound, its checkpoints reported."""
    downloads = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-downloads-'))
    window = short_window_recording(sim)
    try:
        page.driver.execute_cdp_cmd('Page.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': str(downloads)})
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(10)
        check(page.js('document.getElementById("download-button").disabled'),
              'a download before any game')
        # What the best scores' table will listen to.
        page.js('window.rowfall.player.onGameEnded.push((text) => '
                '(window.gamesTold = window.gamesTold || []).push(text))')
        page.keys().send_keys('x').perform()
        wait_for('a game', lambda: page.status()['frame'] >= 1)
        page.keys().key_down(Keys.ARROW_RIGHT).key_down(Keys.SPACE).perform()
        wait_for('some play', lambda: page.status()['frame'] >= 40)
        page.keys().key_up(Keys.SPACE).key_up(Keys.ARROW_RIGHT).send_keys(Keys.ESCAPE).perform()
        wait_for('the download to be offered',
                 lambda: not page.js('document.getElementById("download-button").disabled'))
        page.js('document.getElementById("download-button").click()')
        saved = wait_for('the file', lambda: list(downloads.glob('*.sim')))
        told = page.js('window.gamesTold || []')
        check(len(told) == 1 and ' end expect ' in told[0], 'the game\'s end was told %d times'
              % len(told))
        native = subprocess.run([sim, str(saved[0])], text=True, capture_output=True,
                                check=False)
        held = expects_in(saved[0].read_text())
        check(held >= 2 and native.returncode == 0 and
              '%d checkpoints held' % held in native.stderr,
              'the download in rowfall-sim: %s' % native.stderr)

        text = window.read_text()
        held = expects_in(text)
        url = page.server.add_script(window.name, text)
        for way in ('the file picker', 'a drop', '?replay=URL'):
            if way == '?replay=URL':
                page.open('replay=' + url)
            else:
                page.open('clock=' + CLOCK)
                page.wait_for_refresh(5)
                page.keys().send_keys('x').perform()  # the sound starts with a key
                if way == 'a drop':
                    drop_file(page, text, window.name)
                else:
                    picker = page.js('(() => { const i = document.getElementById("open-file");'
                                     ' i.style.display = "block"; return i; })()')
                    picker.send_keys(str(window))
            wait_for(way + ': the replay', lambda: page.phase() == 'replaying')
            wait_for(way + ': its end', lambda: page.phase() == 'ended', timeout=30)
            replay = page.js('window.rowfall.replay')
            check(replay['checkpointsHeld'] == held and not replay['checkpointFailed'],
                  '%s: %s' % (way, replay))
            check(replay['summary'].startswith('the program exited'), way + ': ' + str(replay))
            check(any('all %d of its checkpoints held' % held in m
                      for m in page.js('window.rowfall.messages')), way + ': not reported')
            if way != '?replay=URL':
                check(page.js('window.rowfall.samplesHeard') > 49716, way + ': not heard')
    finally:
        shutil.rmtree(downloads, ignore_errors=True)
        shutil.rmtree(window.parent, ignore_errors=True)


def bad_recordings_get_one_message_and_the_game_goes_on(page, sim):
    """A file that is not a recording, opened during a game, gets one message on the page and
    the game goes on as it was; a ?replay address that cannot be read starts a game."""
    cases = [('picture.png', '\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR', 'line 1:'),
             ('notes.txt', 'Buy milk.\nCall home.\n', 'line 1:'),
             ('screen.sim', 'at game 1 wave 1 frame 5 dump screen a.png\n', 'dump screen')]
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(5)
    page.keys().send_keys('x').perform()
    wait_for('a game', lambda: page.status()['frame'] >= 1)
    for name, text, said in cases:
        before = len(page.js('window.rowfall.messages'))
        refresh = page.status()['refresh']
        drop_file(page, text, name)
        wait_for(name + ': a message', lambda: len(page.js('window.rowfall.messages')) > before)
        wait_for(name + ': the game to go on', lambda: page.status()['refresh'] > refresh + 10)
        messages = page.js('window.rowfall.messages')[before:]
        check(len(messages) == 1 and name in messages[0] and said in messages[0],
              '%s: %s' % (name, messages))
        check(page.phase() == 'playing' and page.status()['game'] == 1,
              name + ': the game stopped')
    page.open('replay=scripts/nowhere.sim&clock=' + CLOCK)
    wait_for('a game instead', lambda: page.phase() == 'playing')
    messages = page.js('window.rowfall.messages')
    check(len(messages) == 1 and 'nowhere.sim' in messages[0], str(messages))


def plays_offline_after_one_visit(page, sim):
    """After one visit the service worker keeps the page's files under this build's name and
    drops those of any other build; with the server gone and the network cut (DevTools'
    offline emulation) a reload plays."""
    site = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-site-'))
    shutil.copytree(page.server.site, site, dirs_exist_ok=True)
    server = Server(site)
    offline = False
    name = 'rowfall-' + re.search(r"'rowfall-([0-9a-f]+)'",
                                  (site / 'service-worker.js').read_text()).group(1)
    try:
        def cached():
            # The caches' names, and how many files this build's holds (opening another one
            # could make it anew while the service worker deletes it).
            return page.driver.execute_async_script('''const [name, done] = arguments;
                caches.keys().then(async (keys) => {
                  const all = {};
                  for (const k of keys) {
                    all[k] = k === name ? (await (await caches.open(k)).keys()).length : null;
                  }
                  done(all); });''', name)
        # What an earlier build left, kept in the same origin before this build's first visit.
        page.driver.get(server.base + 'rowfall.png')
        page.driver.execute_async_script('''const done = arguments[0];
            caches.open('rowfall-earlierbuild').then((c) => c.put('index.html',
                new Response('an earlier build'))).then(done);''')
        page.driver.get(server.base + 'index.html?clock=' + CLOCK)
        kept = wait_for('this build\'s files to be kept, alone',
                        lambda: (lambda c: c if list(c) == [name] else None)(cached()))
        check(kept[name] == len(re.findall(r"'[^']*'", re.search(
            r'kFiles = \[(.*)\]', (site / 'service-worker.js').read_text()).group(1))),
              'not every file is kept: %s' % kept)
        server.close()
        page.driver.execute_cdp_cmd('Network.enable', {})
        page.driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
            'offline': True, 'latency': 0, 'downloadThroughput': -1, 'uploadThroughput': -1})
        offline = True
        page.driver.get_log('browser')
        page.driver.get(server.base + 'index.html?clock=' + CLOCK)
        wait_for('a start offline', lambda: page.phase() == 'playing' and
                 page.status()['refresh'] > 10)
        errors = page.console_errors()
        check(not errors, 'console errors offline: %s' % errors)
    finally:
        if offline:
            page.driver.execute_cdp_cmd('Network.emulateNetworkConditions', {
                'offline': False, 'latency': 0, 'downloadThroughput': -1,
                'uploadThroughput': -1})
        server.close()
        shutil.rmtree(site, ignore_errors=True)

def script_at_the_normal_pace_agrees(page, sim):
    """A script shown at the normal pace gives rowfall-sim's dumps too."""
    text = ('clock 07:00:00.00\nat refresh 3 key space\nat wave 1 frame 1 hold 0x09\n'
            'at wave 1 frame 40 dump state cannonX shotActive score\n'
            'at wave 1 frame 40 dump pixels 100 170 60 20\nat wave 1 frame 41 stop\n')
    url = page.server.add_script('paced.sim', text)
    page.open('script=' + url)
    wait_for('the paced script', lambda: page.phase() in ('script-done', 'failed'), timeout=30)
    check(page.phase() == 'script-done', str(page.js('window.rowfall.messages')))
    check(page.js('window.rowfall.script.dumps') == run_sim(sim, text),
          'the paced run differs from rowfall-sim')


def bad_scripts_are_refused_with_a_message(page, sim):
    cases = [('screen.sim', 'at refresh 2 dump screen a.png\n', '"dump screen" writes a file'),
             ('bad.sim', 'at refresh 2 hold 999\n', 'line 1:')]
    for name, text, message in cases:
        page.open('script=' + page.server.add_script(name, text))
        wait_for(name, lambda: page.phase() == 'failed')
        shown = page.js('document.getElementById("overlay").textContent')
        check(message in shown, '%s: the page said %r' % (name, shown))


def without_webassembly_the_page_says_so(page, sim):
    page.open(before_load='delete window.WebAssembly;')
    wait_for('the message', lambda: page.phase() == 'failed')
    check('needs WebAssembly' in page.js('document.getElementById("overlay").textContent'),
          'no WebAssembly message')


def without_audio_the_game_plays_silently(page, sim):
    cases = [('delete window.AudioContext; delete window.webkitAudioContext;', 'no Web Audio'),
             ('window.AudioContext = function () { throw new Error("refused"); };',
              'could not be started')]
    for before, message in cases:
        page.open('clock=' + CLOCK, before_load=before)
        page.wait_for_refresh(5)
        page.keys().send_keys('x').perform()
        page.keys().send_keys(Keys.ARROW_LEFT).perform()
        wait_for('a game', lambda: page.status()['frame'] >= 5)
        notes = [m for m in page.js('window.rowfall.messages') if 'without sound' in m]
        check(len(notes) == 1 and message in notes[0], 'the notes were %r' % notes)
        check(page.js('window.rowfall.audio') == 'silent', 'audio not marked silent')


def scripts_of_any_size_and_byte_run_as_in_rowfall_sim(page, sim):
    """The page takes the bytes of every script rowfall-sim takes, up to its 16 MiB (through
    the module's heap, not its stack), refuses a larger one with the same limit, and parses a
    NUL byte as rowfall-sim does: inside a word it is refused, in a comment it is nothing."""
    tail = 'at refresh 1 dump state score\nat refresh 2 stop\n'
    limit = 16 << 20
    comments = lambda size: ('#' * 99 + '\n') * (size // 100) + '#' * (size % 100 - 1) + '\n'
    cases = [('big.sim', comments(1_300_000) + tail, None),
             ('largest.sim', comments(limit - len(tail)) + tail, None),
             ('too-large.sim', comments(limit + 1 - len(tail)) + tail, 'larger than 16 MiB'),
             ('nul-word.sim', 'at refresh 1 dump state score\x00\nat refresh 2 stop\n',
              'line 1: unknown variable "score\\x00"'),
             ('nul-comment.sim', '# a \x00 in a comment\n' + tail, None)]
    for name, text, refusal in cases:
        page.open('fast=1&script=' + page.server.add_script(name, text))
        wait_for(name, lambda: page.phase() in ('script-done', 'failed'), timeout=60)
        native = subprocess.run([sim, str(page.server.scripts / name), '--quiet'],
                                capture_output=True, check=False)
        if refusal is None:
            result = page.js('window.rowfall.script')
            check(result is not None, name + ': ' + str(page.js('window.rowfall.messages')))
            check(native.returncode == 0, name + ': rowfall-sim: ' + native.stderr.decode())
            check(result['dumps'] == native.stdout.decode(),
                  '%s: the page dumped %r, rowfall-sim %r' % (name, result['dumps'],
                                                              native.stdout))
        else:
            shown = page.js('document.getElementById("overlay").textContent')
            check(page.phase() == 'failed' and refusal in shown,
                  '%s: the page said %r' % (name, shown))
            check(native.returncode == 2 and refusal.split(': ', 1)[-1].replace('line 1: ', '')
                  in native.stderr.decode(), '%s: rowfall-sim said %r' % (name, native.stderr))


def audio_that_fails_while_playing_leaves_the_game_silent(page, sim):
    """Web Audio refusing any of its steps, once the sound runs, leaves the game playing on
    without sound, with one note, instead of stopping it."""
    cases = ['AudioContext.prototype.createBuffer = function () {'
             ' throw new DOMException("refused", "NotSupportedError"); };',
             'AudioContext.prototype.createBufferSource = function () {'
             ' throw new DOMException("refused", "InvalidStateError"); };']
    for before in cases:
        page.open('clock=' + CLOCK, before_load=before)
        page.wait_for_refresh(5)
        page.keys().send_keys('x').perform()
        wait_for('a game', lambda: page.status()['frame'] >= 70)
        check(page.phase() == 'playing', '%s: the page is %s: %r' %
              (before, page.phase(), page.js('window.rowfall.messages')))
        notes = [m for m in page.js('window.rowfall.messages') if 'without sound' in m]
        check(len(notes) == 1, '%s: the notes were %r' % (before, notes))
        check(page.js('window.rowfall.audio') == 'silent', before + ': audio not marked silent')


def best_scores_kept_in_the_page(page, sim):
    """Each game played in the page enters the page's ten best, kept in the browser's storage
    across loads and shown beside the picture; its recording, ending at that game's end,
    replays in rowfall-sim to the table's score with every checkpoint held, downloads as that
    file and is watched in the page with its checkpoints holding."""
    downloads = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-scores-'))
    try:
        page.driver.execute_cdp_cmd('Page.setDownloadBehavior',
                                    {'behavior': 'allow', 'downloadPath': str(downloads)})
        page.open('clock=' + CLOCK)
        page.js('localStorage.clear()')
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(10)
        check(page.js('window.rowfall.scores().length') == 0, 'scores before any game')
        check('No games yet' in page.js('document.getElementById("scores").textContent'),
              'the empty table is not shown')
        # A game that scored nothing is no best score.
        page.keys().send_keys('x').perform()
        wait_for('a game', lambda: page.status()['frame'] >= 1)
        page.keys().send_keys(Keys.ESCAPE).perform()
        wait_for('the end', lambda: page.phase() == 'ended')
        time.sleep(1)
        check(page.js('window.rowfall.scores().length') == 0, 'a game of no score entered')
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(10)
        # A game that scored nothing is no best score: this one fires until an invader is hit.
        entries = play_a_game_that_scores(page)
        check(len(entries) == 1, 'not one entry: %s' % entries)
        entry = entries[0]
        recording = entry['recording']
        check(recording.endswith('\nat game 1 end stop\n'), 'the recording does not end at '
              'the game\'s end')
        # The game alone, as the window keeps it: a start line, then the key that started it.
        check(re.search(r'^clock .*\nstart game 1 ticks=\d+\nat attract 1 poll 1 key ', recording,
                        re.M), 'the recording is not the game\'s own: %s' % recording[:300])
        claimed = re.search(r'^at game 1 end expect score=(\d+) ', recording, re.M)
        check(claimed and int(claimed.group(1)) == entry['score'],
              'the table\'s score is not the recording\'s: %s' % entry['score'])
        out = run_sim(sim, recording.replace('at game 1 end stop',
                                             'at game 1 end dump state score\nat game 1 end stop'))
        check(out.strip().endswith(' score=%d' % entry['score']),
              'rowfall-sim replays it to another score: ' + out)
        # Kept across loads, shown with its place's buttons.
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(5)
        check(page.js('window.rowfall.scores()') == entries, 'the table was not kept')
        items = page.js('document.querySelectorAll("#scores-list li").length')
        check(items == 1, '%s entries shown' % items)
        page.js('document.querySelector("#scores-list button[data-place=\'1\']:last-child")'
                '.click()')
        saved = wait_for('the download', lambda: list(downloads.glob('*.sim')))
        check(saved[0].read_text() == recording, 'the download is not the recording')
        page.js('document.querySelector("#scores-list button").click()')
        wait_for('the replay', lambda: page.phase() == 'replaying')
        wait_for('its end', lambda: page.phase() == 'ended', timeout=30)
        replay = page.js('window.rowfall.replay')
        check(replay['checkpointsHeld'] == expects_in(recording) and
              not replay['checkpointFailed'], 'watched: %s' % replay)
        check(page.js('window.rowfall.scores().length') == 1, 'watching entered a game')
        # An entry kept whole-run by an earlier version is watched from its game's start: the
        # second game of its session, 100 passes long, ends within seconds, not after the two
        # attract screens of 3 000 refreshes each before it.
        old = ('# rowfall 1.0.0 recording: replay it with rowfall --replay FILE, or rowfall-sim '
               'FILE\nclock 20:00:00.00\nat attract 1 poll 1000 key enter\n'
               'at attract 2 poll 1000 key enter\nat game 2 wave 1 frame 100 key esc\n'
               'at game 2 end stop\n')
        page.js('localStorage.setItem("rowfall-best-scores", JSON.stringify([{score: 10, '
                'level: 1, waves: 0, when: "2027-01-01 00:00:00", name: "old.sim", '
                'recording: arguments[0]}]))', old)
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(5)
        page.js('document.querySelector("#scores-list button").click()')
        wait_for('the old entry\'s replay', lambda: page.phase() == 'replaying')
        started = time.monotonic()
        wait_for('its end', lambda: page.phase() == 'ended', timeout=30)
        check(time.monotonic() - started < 15,
              'the old entry took %.1f s to watch' % (time.monotonic() - started))
        errors = page.console_errors()
        check(not errors, 'console errors: %s' % errors)
    finally:
        shutil.rmtree(downloads, ignore_errors=True)


def damaged_best_scores_are_skipped_with_one_note(page, sim):
    """Entries of the stored best scores that lack a field or hold the wrong kind of value are
    left out with one note for them all; the whole ones are shown; a store that is no list at
    all is one note too, and the page goes on."""
    good = {'score': 150, 'level': 2, 'waves': 1, 'when': '2026-12-21 14:05:09',
            'name': 'rowfall-20261221-140509-game1.sim', 'recording': 'clock 09:30:00.00\n'}
    damaged = [{'score': 1, 'recording': 'x'}, dict(good, score='9999'), None, 7,
               dict(good, when=20261221), dict(good, level=-1), dict(good, name='../x y'),
               [150, 2]]
    for stored, shown, note in [(json.dumps([damaged[0], good] + damaged[1:]), 1,
                                 '8 entries of the best scores'),
                                ('{"score": 5}', 0, 'best scores kept in this browser are '
                                 'damaged'),
                                ('[{"score"', 0, 'best scores kept in this browser are damaged')]:
        page.open('clock=' + CLOCK)
        page.js('localStorage.setItem("rowfall-best-scores", arguments[0])', stored)
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(5)
        entries = page.js('window.rowfall.scores()')
        check(len(entries) == shown, 'shown: %s' % entries)
        items = page.js('document.querySelectorAll("#scores-list li").length')
        check(items == shown, '%s entries listed of %s' % (items, shown))
        notes = [m for m in page.js('window.rowfall.messages') if 'best scores' in m]
        check(len(notes) == 1 and note in notes[0], 'notes: %s' % notes)
        errors = page.console_errors()
        check(not errors, 'console errors: %s' % errors)
    check(page.js('document.getElementById("scores").textContent').startswith('Best scores'),
          'the table is not shown')
    page.js('localStorage.clear()')


# ---- The shared board: a real rowfall-board of the test's own.

class Board:
    """rowfall-board on 127.0.0.1 at a free port, over SQLite in a temporary folder, serving the
    built page too (site) or answering the pages of another origin (allow_origin); stopped by
    close()."""

    def __init__(self, sim, site=None, allow_origin=None):
        program = pathlib.Path(sim).resolve().parents[1] / 'rowfall-board'
        check(program.is_file(), 'no rowfall-board beside rowfall-sim: %s' % program)
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-board-'))
        command = [str(program), '--listen', '127.0.0.1:0', '--database',
                   'sqlite:%s/board.sqlite' % self.folder, '--workers', '2']
        if site:
            command += ['--site', str(site)]
        if allow_origin:
            command += ['--allow-origin', allow_origin]
        self.errors = open(self.folder / 'board.err', 'w')
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.errors,
                                        text=True, env=dict(os.environ,
                                                            XDG_DATA_HOME=str(self.folder)))
        line = self.process.stdout.readline()
        found = re.search(r'listening on (http://127\.0\.0\.1:\d+/)', line)
        if not found:
            self.close()
            raise Failure('the board did not start: %r' % line)
        self.base = found.group(1)

    def request(self, path, body=None, headers=None):
        """(status, the answer's body as text) of a GET, or of a POST of body."""
        req = urllib.request.Request(self.base + path.lstrip('/'), data=body,
                                     headers=headers or {})
        try:
            with urllib.request.urlopen(req, timeout=30) as answer:
                return answer.status, answer.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def post_game(self, recording, name, key):
        return self.request('/api/games', recording.encode(), {
            'Content-Type': 'text/plain', 'X-Rowfall-Name': name, 'X-Rowfall-Key': key})

    def scores(self, query='limit=10'):
        status, text = self.request('/api/scores?' + query)
        check(status == 200, 'the board\'s table: %d %s' % (status, text))
        return json.loads(text)['scores']

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()
        self.errors.close()
        shutil.rmtree(self.folder, ignore_errors=True)


def kept_recording():
    """A short game played in the window (10 points), as a kept game: up to its end."""
    text = (SOURCE / 'tests' / 'web' / 'window_recording.sim').read_text()
    end = text.index('at game 1 end expect')
    return text[:text.index('\n', end) + 1] + 'at game 1 end stop\n'


def a_key(digit):
    return digit * 64


def fresh_page(page, query='clock=' + CLOCK):
    """The page opened with nothing in its storage."""
    page.open(query)
    page.js('localStorage.clear()')
    page.open(query)
    page.wait_for_refresh(5)


def play_a_game_that_scores(page):
    """From the attract screen: a game, fired in until an invader is hit, ended with Escape;
    returns the page's best scores once the game is in them."""
    before = len(page.js('window.rowfall.scores()'))
    page.keys().send_keys('x').perform()
    wait_for('a game', lambda: page.status()['frame'] >= 1)
    page.keys().key_down(Keys.ARROW_RIGHT).perform()
    wait_for('some play', lambda: page.status()['frame'] >= 20)
    page.keys().key_up(Keys.ARROW_RIGHT).perform()

    def scored():
        page.keys().key_down(Keys.SPACE).pause(0.1).key_up(Keys.SPACE).perform()
        return page.status()['score'] > 0
    wait_for('a hit', scored, timeout=30, interval=0.3)
    page.keys().send_keys(Keys.ESCAPE).perform()
    wait_for('the end', lambda: page.phase() == 'ended')
    return wait_for('the game in the best scores',
                    lambda: (lambda t: t if len(t) > before else None)(
                        page.js('window.rowfall.scores()')))


def board_settings(page, address=None, name=None):
    """Fills in the board's settings that are given and saves them; returns what the page
    said."""
    page.js('document.getElementById("board-settings").open = true')
    for field, value in (('board-address', address), ('board-name', name)):
        if value is not None:
            page.js('document.getElementById(arguments[0]).value = arguments[1]', field, value)
    page.js('document.getElementById("board-settings-said").textContent = ""')
    page.js('document.getElementById("board-save").click()')
    return wait_for("the settings' answer to %r %r" % (address, name), lambda: page.js(
        'document.getElementById("board-settings-said").textContent'))


def send_entry(page, place=1):
    """Clicks the send button of the page's best score at `place`; returns the board's answer
    shown beside it."""
    item = 'document.querySelectorAll("#scores-list li")[%d]' % (place - 1)
    check(page.js(item + '.querySelector(".board-send") !== null'),
          'no send button beside best score %d' % place)
    page.js(item + '.querySelector(".board-answer").textContent = ""')
    page.js(item + '.querySelector(".board-send").click()')
    answer = item + '.querySelector(".board-answer").textContent'
    return wait_for('the board\'s answer', lambda: (
        lambda t: t if t and t != 'sending\u2026' else None)(page.js(answer)), timeout=30)


def board_rows(page):
    """The board's table as the page shows it: [the name's text, the line's text, whether the
    name holds any element] a row."""
    return page.js('''Array.from(document.querySelectorAll("#board-list li")).map((li) => {
        const name = li.querySelector(".board-name");
        return [name.textContent, li.textContent, name.children.length > 0]; })''')


def watch_board_row(page, row=1):
    page.js('document.querySelectorAll("#board-list li")[%d].querySelector("button").click()'
            % (row - 1))
    wait_for('the board\'s game shown', lambda: page.phase() == 'replaying')
    wait_for('its end', lambda: page.phase() == 'ended', timeout=60)
    return page.js('window.rowfall.replay')


def a_game_goes_to_the_board_it_is_served_by_with_one_click(page, sim):
    """The page served by a board (--site) takes that board by default and shows its table; a
    game that ends is kept but never sent until its "send" is clicked, which first asks for a
    name; sent, it is proved and listed with its rank, the recording on the board is the
    page's own, watching the entry plays it with every checkpoint holding, and sending it
    again answers with its rank as it stands."""
    board = Board(sim, site=page.server.site)
    try:
        served = Page(page.driver, board)
        fresh_page(served)
        wait_for('the board\'s empty table', lambda: 'No game on this board yet' in served.js(
            'document.getElementById("board").textContent'))
        check(served.js('window.rowfall.board.address()') == board.base,
              'the page takes %s as its board' % served.js('window.rowfall.board.address()'))
        entry = play_a_game_that_scores(served)[0]
        time.sleep(1.5)
        check(board.scores() == [], 'a game went to the board without a click')
        said = send_entry(served)
        check('set your name' in said, 'a send without a name said %r' % said)
        check(board.scores() == [], 'a game went to the board without a name')
        check(board_settings(served, name='Ace') == 'Saved.', 'the name was not saved')
        said = send_entry(served)
        check(said == 'on the board: rank 1', 'the send said %r' % said)
        rows = board.scores()
        check(len(rows) == 1 and rows[0]['name'] == 'Ace' and
              rows[0]['score'] == entry['score'], 'the board lists %s' % rows)
        status, recording = board.request('/api/games/' + rows[0]['id'])
        check(status == 200 and recording == entry['recording'],
              'the board keeps another recording than the page\'s')
        shown = wait_for('the board\'s table in the page', lambda: board_rows(served))
        check(len(shown) == 1 and shown[0][0] == 'Ace' and str(entry['score']) in shown[0][1],
              'the page shows the board\'s table as %s' % shown)
        replay = watch_board_row(served)
        check(replay['checkpointsHeld'] == expects_in(entry['recording']) and
              not replay['checkpointFailed'], 'watched from the board: %s' % replay)
        check(send_entry(served) == 'on the board already: rank 1', 'sent again')
        check(len(board.scores('all=1')) == 1, 'sent again, it is listed twice')
        errors = served.console_errors()
        check(not errors, 'console errors: %s' % errors)
    finally:
        board.close()


def a_board_of_another_origin_keys_and_names(page, sim):
    """A board of another origin (--allow-origin the page's): the page shows its table, a name
    holding HTML as text; a game sent under a name that another key claimed is refused with
    the board's reason; with that key imported, the same click enters it (the preflight of the
    board's headers answered), and the key it replaced is kept aside."""
    board = Board(sim, allow_origin=page.server.base.rstrip('/'))
    try:
        name = '<b>Z</b>&amp;'
        claimed = board.post_game(kept_recording(), name, a_key('c'))
        check(claimed[0] == 201, 'the board took no game: %s' % (claimed,))
        fresh_page(page)
        check(page.js('window.rowfall.board.address()') is None,
              'a page that no board serves has a board')
        check(board_settings(page, address=board.base, name=name) == 'Saved.',
              'the settings were not saved')
        shown = wait_for('the board\'s table', lambda: board_rows(page))
        check(shown[0][0] == name and not shown[0][2] and
              not page.js('document.querySelector("#board b")'),
              'the name is not shown as its text: %s' % shown)
        entry = play_a_game_that_scores(page)[0]
        said = send_entry(page)
        check(said == 'refused: the name is claimed by another key', 'said %r' % said)
        check(len(board.scores('all=1')) == 1, 'the refused game is on the board')
        mine = page.js('localStorage.getItem("rowfall-board-key")')
        check(re.fullmatch('[0-9a-f]{64}', mine or ''), 'the page made no key to send with')
        page.js('document.getElementById("board-key-text").value = arguments[0]',
                ' ' + a_key('c') + '\n')
        page.js('document.getElementById("board-key-import").click()')
        check(page.js('localStorage.getItem("rowfall-board-key")') == a_key('c'),
              'the key was not imported')
        check(page.js('localStorage.getItem("rowfall-board-key-old")') == mine,
              'the key it replaced is not kept')
        check(not page.js('document.getElementById("board-key-old").hidden'),
              'no way to the old key')
        said = send_entry(page)
        check(said.startswith('on the board: rank '), 'with the key, the send said %r' % said)
        games = board.scores('all=1')
        check(len(games) == 2 and entry['score'] in [g['score'] for g in games],
              'the board holds %s' % games)
        best = str(max(g['score'] for g in games))
        wait_for('the board\'s table with the name\'s best', lambda: (
            lambda rows: len(rows) == 1 and (' ' + best + ' ') in rows[0][1])(board_rows(page)))
        replay = watch_board_row(page)
        check(not replay['checkpointFailed'] and replay['checkpointsHeld'] > 0,
              'watched across origins: %s' % replay)
        errors = [e for e in page.console_errors() if '403' not in e['message']]
        check(not errors, 'console errors: %s' % errors)
        # A board gone: the send says to try later, and the table why it is not shown.
        board.close()
        check(send_entry(page) == 'the board cannot be reached: try later', 'a board gone')
        page.js('document.getElementById("board-refresh").click()')
        wait_for('the table\'s note', lambda: 'cannot be reached' in page.js(
            'document.getElementById("board-table-said").textContent'))
        check(board_rows(page) == [], 'a gone board\'s table is still shown')
    finally:
        board.close()


def the_board_key_moves_between_the_window_and_the_page(page, sim):
    """The page makes its key once (64 lowercase hexadecimal digits, the same after a reload);
    it exports it as the text rowfall --board-key-export prints, which rowfall
    --board-key-import takes; it imports what the game exports, from a file; anything else is
    refused with one line and leaves the key as it was."""
    build = pathlib.Path(sim).resolve().parents[1]
    states = pathlib.Path(tempfile.mkdtemp(prefix='rowfall-keys-'))
    try:
        def rowfall(state, option, given=None):
            return subprocess.run([str(build / 'rowfall'), option], input=given, text=True,
                                  capture_output=True, check=False, timeout=30,
                                  env=dict(os.environ, XDG_STATE_HOME=str(states / state)))
        fresh_page(page)
        check(page.js('localStorage.getItem("rowfall-board-key")') is None,
              'a key made before one was needed')
        page.js('document.getElementById("board-settings").open = true')
        page.js('document.getElementById("board-key-export").click()')
        key = page.js('document.getElementById("board-key-text").value')
        check(re.fullmatch('[0-9a-f]{64}', key) and len(set(key)) > 4, 'the key made: %r' % key)
        exported = page.driver.execute_async_script('''const done = arguments[0];
            fetch(document.getElementById("board-key-file-link").href)
              .then((r) => r.text()).then(done);''')
        check(exported == key + '\n', 'the key\'s file holds %r' % exported)
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(5)
        page.js('document.getElementById("board-key-export").click()')
        check(page.js('document.getElementById("board-key-text").value') == key,
              'the key changed with a reload')
        taken = rowfall('window', '--board-key-import', exported)
        check(taken.returncode == 0, 'the game refused the page\'s key: ' + taken.stderr)
        check(rowfall('window', '--board-key-export').stdout == exported,
              'the game exports another key than the page\'s')

        theirs = rowfall('other', '--board-key-export')
        check(theirs.returncode == 0 and theirs.stdout != exported, theirs.stderr)
        key_file = states / 'key.txt'
        key_file.write_text(theirs.stdout)
        page.js('document.getElementById("board-key-file").style.display = "block"')
        page.driver.find_element('id', 'board-key-file').send_keys(str(key_file))
        wait_for('the imported key', lambda: page.js(
            'localStorage.getItem("rowfall-board-key")') == theirs.stdout.strip())
        check(page.js('localStorage.getItem("rowfall-board-key-old")') == key,
              'the page\'s own key was not kept aside')
        # A damaged key is said and kept as it is, never replaced by a new one.
        page.js('localStorage.setItem("rowfall-board-key", "0123")')
        page.js('document.getElementById("board-key-export").click()')
        check('damaged' in page.js('document.getElementById("board-settings-said").textContent')
              and page.js('localStorage.getItem("rowfall-board-key")') == '0123',
              'a damaged key was replaced')
        page.js('localStorage.setItem("rowfall-board-key", arguments[0])', theirs.stdout.strip())
        for bad in [theirs.stdout.upper(), theirs.stdout.strip()[:63], 'x' * 64,
                    theirs.stdout[:30] + ' ' + theirs.stdout[30:], '']:
            page.js('document.getElementById("board-key-text").value = arguments[0]', bad)
            page.js('document.getElementById("board-key-import").click()')
            said = page.js('document.getElementById("board-settings-said").textContent')
            check(said.startswith('Not imported: a board key is 64 lowercase'),
                  '%r: the page said %r' % (bad, said))
            check(page.js('localStorage.getItem("rowfall-board-key")') ==
                  theirs.stdout.strip(), '%r replaced the key' % bad)
        errors = page.console_errors()
        check(not errors, 'console errors: %s' % errors)
    finally:
        shutil.rmtree(states, ignore_errors=True)


def names_are_checked_as_the_board_checks_them(page, sim):
    """Every name the board refuses, the page's settings refuse in the board's own words, and
    every name it takes, they save; an address that is neither https nor this machine's plain
    http is refused and leaves the board as it was."""
    board = Board(sim)
    try:
        fresh_page(page)
        for name in ['Ace', 'a' * 16, '<i>x</i>', 'two words', '~!@#$%^&*()', 'a' * 17,
                     'tab\there', 'caf\u00e9']:
            # A body that is no text: refused after the name, before anything counts a claim.
            status, text = board.post_game('no\0recording\n', name, a_key('d'))
            error = json.loads(text)['error']
            said = board_settings(page, name=name)
            if 'name' in error:
                check(said == 'Not saved: ' + error + '.', '%r: the board said %r, the page %r'
                      % (name, error, said))
            else:
                check(said == 'Saved.' and
                      page.js('localStorage.getItem("rowfall-board-name")') == name,
                      '%r: the board took it (%r), the page said %r' % (name, error, said))
        # HTTP drops the blanks around a header's value, so the board never sees these; its rule
        # refuses them all the same, and so does the page.
        for name in [' Ace', 'Ace ']:
            check(board_settings(page, name=name) == 'Not saved: the name begins or ends with '
                  'a space.', repr(name) + ' was taken')
        check(board_settings(page, name='') == 'Saved.' and
              page.js('localStorage.getItem("rowfall-board-name")') is None,
              'an empty name does not clear the name')
        board_settings(page, address='https://board.example.org/rowfall')
        check(page.js('window.rowfall.board.address()') == 'https://board.example.org/rowfall/',
              'an https address was not taken')
        for address in ['http://board.example.org/', 'http://127.0.0.1.example.org/',
                        'ftp://127.0.0.1/', 'board.example.org', 'https://a:b@example.org/',
                        'https://example.org/?x=1']:
            said = board_settings(page, address=address)
            check(said.startswith('Not saved: '), '%r: the page said %r' % (address, said))
            check(page.js('window.rowfall.board.address()') ==
                  'https://board.example.org/rowfall/', address + ' changed the board')
        for address, taken in [('http://127.0.0.1:8070', 'http://127.0.0.1:8070/'),
                               ('http://localhost:1/', 'http://localhost:1/'),
                               ('http://[::1]:8070/', 'http://[::1]:8070/'),
                               ('', None)]:
            check(board_settings(page, address=address) == 'Saved.' and
                  page.js('window.rowfall.board.address()') == taken, address + ' refused')
    finally:
        board.close()


def the_board_panel_fits_a_phones_menu(page, sim):
    """On a phone held sideways the board's panel is in the menu, as wide as it, each of its
    settings on the screen when scrolled to; upright it is under the rest; the page never
    scrolls sideways."""
    page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                {'enabled': True, 'maxTouchPoints': 5})
    for width, height in ((844, 390), (390, 844)):
        page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 2, 'mobile': True})
        page.open('clock=' + CLOCK)
        page.wait_for_refresh(5)
        where = '%dx%d' % (width, height)
        if width > height:
            page.js('document.getElementById("menu-button").click()')
        page.js('document.getElementById("board-settings").open = true')
        for element in ['board-refresh', 'board-address', 'board-name', 'board-save',
                        'board-key-text', 'board-key-export', 'board-key-import',
                        'board-key-open']:
            seen = page.js('''(() => { const e = document.getElementById(arguments[0]);
                e.scrollIntoView({block: "nearest"});
                const q = e.getBoundingClientRect(), s = document.getElementById("side")
                    .getBoundingClientRect();
                return [q.left, q.top, q.right, q.bottom, s.left, s.right, innerWidth,
                        innerHeight]; })()''', element)
            l, t, r, b, side_l, side_r, vw, vh = seen
            check(r > l and b > t, '%s: %s is not shown' % (where, element))
            check(l >= side_l - 0.5 and r <= side_r + 0.5 and t >= -0.5 and b <= vh + 0.5 and
                  r <= vw + 0.5, '%s: %s is off the panel or the screen: %s'
                  % (where, element, seen))
        sideways = page.js('[document.scrollingElement.scrollWidth, innerWidth]')
        check(sideways[0] <= sideways[1], '%s: the page scrolls sideways: %s' % (where, sideways))


# ---- Watching a recording: the viewer's controls.

# Two short games, each lost under the formation, then Escape on the attract screen.
TWO_GAMES = ('clock 21:00:00.00\nat attract 1 poll 1 key space\n'
             'at game 1 wave 1 frame 1 hold 0x08\nat game 1 wave 1 frame 40 hold 0\n'
             'at attract 2 poll 1 key space\nat game 2 wave 1 frame 1 hold 0x04\n'
             'at game 2 wave 1 frame 30 hold 0\nat attract 3 poll 1 key esc\n')


def the_windows_viewer_keys():
    """The viewer's keys as the window takes them: the table kViewerKeys in
    src/replay/viewer.h, as (key names, what the control does)."""
    table = re.search(r'kViewerKeys\{\{(.*?)\}\};', (SOURCE / 'src' / 'replay' /
                                                    'viewer.h').read_text(), re.S).group(1)
    rows = re.findall(r'\{ViewerControl::\w+, \{([^}]*)\}, "[^"]*", "([^"]*)"\}', table)
    check(len(rows) == 7, 'the viewer\'s table reads as %s' % rows)
    return [([n for n in re.findall(r'"([^"]*)"', names) if n], what) for names, what in rows]


def viewer(page):
    return page.js('window.rowfall.viewer()')


def watch(page, name, text):
    """Opens the recording `text` in the page (?replay=URL) and waits for its first pictures."""
    page.open('replay=' + page.server.add_script(name, text))
    return wait_for('the viewer', lambda: (lambda v: v if v and v['pictures'] > 3 else None)(
        viewer(page)))


def canvas_differences(seen, surface, palette):
    """Where the canvas (seen: width, height and its RGBA bytes) differs from the surface drawn
    at 4:3 in its middle, at pixels whose neighbours share their colour; and the colours
    seen."""
    width, height, canvas = seen['width'], seen['height'], seen['canvas']
    rect_h = min(height, width * 3 // 4)
    rect_w = rect_h * 4 // 3
    x0, y0 = (width - rect_w) // 2, (height - rect_h) // 2
    checked = set()
    wrong = []
    for y in range(1, 199):
        for x in range(1, 319):
            index = surface[y][x]
            if any(surface[y + dy][x + dx] != index for dy in (-1, 0, 1) for dx in (-1, 0, 1)):
                continue
            cx = x0 + int((x + 0.5) * rect_w / 320)
            cy = y0 + int((y + 0.5) * rect_h / 200)
            at = 4 * (cy * width + cx)
            got = tuple(canvas[at:at + 3])
            if any(abs(a - b) > 2 for a, b in zip(got, palette[index])):
                wrong.append((x, y, got, palette[index]))
            checked.add(index)
    return wrong, checked


def shows_rowfall_sims_refresh(page, sim, text, refresh, where):
    """The viewer stands at `refresh` of the recording `text`, and the page's state, surface
    and canvas (once it shows that refresh's picture) are rowfall-sim's there."""
    wait_for('%s: the picture of refresh %d' % (where, refresh),
             lambda: viewer(page)['drawnRefresh'] == refresh)
    seen = page.js('''(() => {
        const c = document.getElementById('screen');
        const data = c.getContext('2d').getImageData(0, 0, c.width, c.height);
        return { viewer: window.rowfall.viewer(), dump: window.rowfall.dump(), width: c.width,
                 height: c.height, canvas: Array.from(data.data) }; })()''')
    check(seen['viewer']['refresh'] == refresh,
          '%s: at refresh %d, not %d' % (where, seen['viewer']['refresh'], refresh))
    expected = sim_at_refresh(sim, text, refresh, 'dump palette')
    check(expected.startswith(seen['dump']),
          '%s: the page at refresh %d differs from rowfall-sim\'s dump' % (where, refresh))
    wrong, checked = canvas_differences(seen, parse_pixels(expected), parse_palette(expected))
    check(not wrong and len(checked) >= 2, '%s: the canvas is not rowfall-sim\'s picture at '
          'refresh %d: %s' % (where, refresh, wrong[:5]))


def a_recording_is_watched_with_the_windows_controls(page, sim):
    """A recording opened in the page plays through the viewer with the window's keys, which
    the key list shows while it plays: P pauses (the picture dimmed with the keys until the
    first step, the refreshes and the sound standing still) and resumes, "." steps one
    refresh, - [ and + = ] go from 1/4x to 8x (checked as the run's refreshes and the
    display's refreshes per picture shown, heard at 1x only), Home goes back to the start and
    N and G on to the next wave and game, each landing on rowfall-sim's state and picture at
    that refresh, as the timeline's jumps to any refresh do, back or on; the REPLAY mark and
    the title say so; losing the focus does not pause it; Escape leaves."""
    text = (SOURCE / 'docs' / 'recordings' / 'level3_ship.sim').read_text()
    state = watch(page, 'ship.sim', text)
    check(state['refreshes'] == 11366, 'the timeline is %d refreshes long' % state['refreshes'])
    listed = page.js('''Array.from(document.querySelectorAll('#keys dd')).map((d) =>
        [d.previousElementSibling.textContent,
         Array.from(d.querySelectorAll('kbd')).map((k) => k.textContent)])''')
    for names, what in the_windows_viewer_keys():
        row = [keys for term, keys in listed if term.lower() == what.lower()]
        check(row and row[0] == names, 'the key list does not give %s for %r: %s' %
              (names, what, listed))
    check(page.js('document.getElementById("timeline").max') == '11366', 'the timeline\'s end')
    check(page.js('document.title') == 'Rowfall \u2014 replay of ship.sim', 'the title: ' +
          page.js('document.title'))
    page.js('window.dispatchEvent(new Event("blur"))')
    held = viewer(page)['refresh']
    wait_for('the replay to go on without the focus', lambda: viewer(page)['refresh'] > held + 10)
    check(not viewer(page)['paused'] and page.phase() == 'replaying',
          'the replay paused by itself')
    mark = page.js('document.getElementById("mark").innerText')
    check(re.match(r'REPLAY \d+:\d\d', mark), 'the mark says %r' % mark)
    # H, the best scores in play, does nothing in a replay, as in the window.
    page.keys().send_keys('h').perform()
    time.sleep(0.2)
    check(overlay_text(page) == '' and not viewer(page)['paused'], 'H stopped the replay: %r'
          % overlay_text(page))

    def press(key):
        page.keys().send_keys(key).perform()

    def stands_for(speed, per_picture, periods, heard, where):
        wait_for(where + ': ' + speed, lambda: viewer(page)['speed'] == speed)
        begun = viewer(page)['pictures']
        first = wait_for(where + ': its pictures', lambda: (lambda v: v if v['pictures'] >=
                                                            begun + 2 else None)(viewer(page)))
        last = wait_for(where + ': more pictures', lambda: (lambda v: v if v['pictures'] >=
                                                           first['pictures'] + 12 else None)(
            viewer(page)), timeout=30)
        shown = last['pictures'] - first['pictures']
        refreshes = last['pictureRefresh'] - first['pictureRefresh']
        waited = last['picturePeriods'] - first['picturePeriods']
        check(refreshes == per_picture * shown and waited == periods * shown,
              '%s at %s: %d refreshes and %d of the display\'s in %d pictures' %
              (where, speed, refreshes, waited, shown))
        sounded = last['samples'] - first['samples']
        check((sounded > 0) == heard, '%s at %s: %d samples' % (where, speed, sounded))
        check(last['mark'][-1].endswith(speed) == (speed != '1X'), 'the mark says %s at %s' %
              (last['mark'], speed))

    stands_for('1X', 1, 1, True, 'at first')
    speeds = [('+', '2X', 2, 1), ('=', '4X', 4, 1), (']', '8X', 8, 1), ('+', '8X', 8, 1),
              ('-', '4X', 4, 1), ('[', '2X', 2, 1), ('-', '1X', 1, 1), ('-', '1/2X', 1, 2),
              ('[', '1/4X', 1, 4), ('-', '1/4X', 1, 4)]
    for key, speed, per_picture, periods in speeds:
        press(key)
        stands_for(speed, per_picture, periods, speed == '1X', 'the key ' + key)
    for speed, per_picture, periods in [('1/2X', 1, 2), ('1X', 1, 1)]:
        page.js('document.querySelector("#viewer button[data-control=faster]").click()')
        stands_for(speed, per_picture, periods, speed == '1X', 'the button')

    # The pause: nothing runs or sounds, the picture is dimmed with the keys until a step.
    press('p')
    # Paused at once, it stands still from the next refresh, where its panel shows.
    wait_for('the pause', lambda: viewer(page)['panel'])
    before = viewer(page)
    time.sleep(0.3)
    after = viewer(page)
    check(after['refresh'] == before['refresh'] and after['samples'] == before['samples'] and
          after['pictures'] == before['pictures'], 'the replay went on in the pause')
    check(after['panel'] and 'PAUSED' in overlay_text(page) and 'P plays' in overlay_text(page),
          'no pause panel: %r' % overlay_text(page))
    check(page.js('getComputedStyle(document.getElementById("screen")).filter') ==
          'brightness(0.4)', 'the paused picture is not dimmed')
    check(page.js('document.title').endswith('paused'), 'the title does not say paused')
    check(page.js('document.getElementById("viewer-pause").textContent') == 'Play',
          'the pause button does not offer to play')
    press('.')
    wait_for('a step', lambda: viewer(page)['refresh'] == before['refresh'] + 1)
    check(viewer(page)['paused'] and not viewer(page)['panel'] and overlay_text(page) == '',
          'after a step the panel stays')
    check(page.js('getComputedStyle(document.getElementById("screen")).filter') == 'none',
          'after a step the picture stays dimmed')
    page.js('document.querySelector("#viewer button[data-control=step]").click()')
    wait_for('a step by the button', lambda: viewer(page)['refresh'] == before['refresh'] + 2)
    shows_rowfall_sims_refresh(page, sim, text, before['refresh'] + 2, 'two steps')

    # Jumps, paused, to where rowfall-sim stands: the timeline on and back, Home, N.
    def slide_to(refresh):
        page.js('(() => { const t = document.getElementById("timeline"); t.value = arguments[0];'
                ' t.dispatchEvent(new Event("input", { bubbles: true })); })()', refresh)

    restarts = viewer(page)['restarts']
    for refresh, back in [(6000, False), (2345, True), (9876, False), (777, True)]:
        slide_to(refresh)
        wait_for('the jump to %d' % refresh, lambda: viewer(page)['refresh'] == refresh)
        shows_rowfall_sims_refresh(page, sim, text, refresh, 'the timeline at %d' % refresh)
        restarts += back
        check(viewer(page)['restarts'] == restarts, 'a jump to %d began the run again %d times'
              % (refresh, viewer(page)['restarts']))
        check(page.js('document.getElementById("timeline").value') == str(refresh),
              'the timeline does not show %d' % refresh)
    press(Keys.HOME)
    wait_for('back to the start', lambda: viewer(page)['refresh'] == 1)
    shows_rowfall_sims_refresh(page, sim, text, 1, 'Home')
    places = []
    for _ in range(3):
        refresh = viewer(page)['refresh']
        press('n')
        wait_for('the next wave', lambda: viewer(page)['refresh'] > refresh)
        state = viewer(page)
        places.append((state['game'], state['wave']))
        shows_rowfall_sims_refresh(page, sim, text, state['refresh'], 'N to %s' % places[-1:])
    check(places == [(1, 1), (1, 2), (1, 3)], 'N went to %s' % places)
    check(viewer(page)['paused'], 'a jump resumed the pause')
    page.js('document.getElementById("viewer-pause").click()')
    refresh = viewer(page)['refresh']
    wait_for('the replay to go on', lambda: viewer(page)['refresh'] > refresh + 10)
    press(Keys.ESCAPE)
    wait_for('the replay to be left', lambda: page.phase() == 'ended')
    check(viewer(page) is None and page.js('document.getElementById("viewer").hidden') and
          page.js('document.getElementById("mark").hidden'), 'the viewer stays after Escape')
    check(page.js('document.title') == 'Rowfall', 'the title stays a replay\'s')

    # G, in a recording of two games, paused.
    watch(page, 'two-games.sim', TWO_GAMES)
    press('p')
    wait_for('the pause', lambda: viewer(page)['paused'])
    press('g')
    wait_for('the next game', lambda: viewer(page)['game'] == 2)
    shows_rowfall_sims_refresh(page, sim, TWO_GAMES, viewer(page)['refresh'], 'G')

    # A script with lines at refresh numbers, which the viewer does not act on, opened as a
    # recording, is shown straight through as a script is, to its stop.
    page.open('replay=' + page.server.add_script(
        'by-refresh.sim', 'clock 09:30:00.00\nat refresh 3 key space\nat refresh 300 stop\n'))
    wait_for('the script', lambda: page.phase() == 'replaying')
    check(viewer(page) is None, 'the viewer took a script by refresh numbers')
    wait_for('its stop', lambda: page.phase() == 'ended', timeout=30)
    check(page.js('window.rowfall.replay.summary').startswith('stopped at refresh 300'),
          'the script ended: %s' % page.js('window.rowfall.replay'))
    errors = page.console_errors()
    check(not errors, 'console errors: %s' % errors)


def the_viewers_buttons_and_timeline_on_a_phone(page, sim):
    """On a phone upright and sideways (touch emulation), while a recording is watched, the
    viewer's buttons and its timeline are on the first screen, nothing scrolls and none covers
    the picture; a tap on each does what its key does, and a tap on the timeline lands on the
    refresh it then shows."""
    page.driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                                {'enabled': True, 'maxTouchPoints': 5})
    for width, height in ((390, 844), (844, 390)):
        where = '%dx%d' % (width, height)
        page.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
            'width': width, 'height': height, 'deviceScaleFactor': 2, 'mobile': True})
        watch(page, 'two-games.sim', TWO_GAMES)
        seen = page.js('''(() => {
            const c = document.getElementById('screen');
            const w = c.clientWidth, h = c.clientHeight, r = c.getBoundingClientRect();
            const ph = Math.min(h, Math.floor(w * 3 / 4)), pw = Math.floor(ph * 4 / 3);
            const picture = [r.left + (w - pw) / 2, r.top + (h - ph) / 2,
                             r.left + (w + pw) / 2, r.top + (h + ph) / 2];
            const parts = Array.from(document.querySelectorAll('#viewer button, #timeline'))
                .map((b) => { const q = b.getBoundingClientRect();
                              return [b.dataset.control || b.id, q.left, q.top, q.right,
                                      q.bottom, getComputedStyle(b).visibility]; });
            const s = document.scrollingElement;
            return { picture, parts, vw: innerWidth, vh: innerHeight,
                     scrolls: s.scrollHeight > innerHeight || s.scrollWidth > innerWidth };
        })()''')
        check(not seen['scrolls'], where + ': the page scrolls')
        pl, pt, pr, pb = seen['picture']
        check(len(seen['parts']) == 8, '%s: %s' % (where, seen['parts']))
        for name, l, t, r, b, visibility in seen['parts']:
            check(visibility == 'visible' and r - l >= 30 and b - t >= 24,
                  '%s: %s is not shown at a size for a thumb: %s' % (where, name, (l, t, r, b)))
            check(l >= 0 and t >= 0 and r <= seen['vw'] and b <= seen['vh'],
                  '%s: %s is off the first screen: %s' % (where, name, (l, t, r, b)))
            check(r <= pl + 1 or l >= pr - 1 or b <= pt + 1 or t >= pb - 1,
                  '%s: %s covers the picture %s' % (where, name, seen['picture']))

        def tap(selector):
            x, y = page.js('''(() => { const r = document.querySelector(arguments[0])
                                       .getBoundingClientRect();
                                       return [r.left + r.width / 2, r.top + r.height / 2]; })()''',
                           selector)
            touch(page, 'touchStart', {1: (x, y)})
            touch(page, 'touchEnd', {})

        button = '#viewer button[data-control=%s]'
        tap(button % 'pause')
        wait_for(where + ': the pause', lambda: viewer(page)['paused'])
        refresh = viewer(page)['refresh']
        tap(button % 'step')
        wait_for(where + ': a step', lambda: viewer(page)['refresh'] == refresh + 1)
        for control, speed in (('faster', '2X'), ('faster', '4X'), ('slower', '2X')):
            tap(button % control)
            wait_for(where + ': ' + speed, lambda: viewer(page)['speed'] == speed)
        tap(button % 'wave')
        wait_for(where + ': the next wave', lambda: viewer(page)['refresh'] > refresh + 1)
        tap(button % 'game')
        wait_for(where + ': the next game', lambda: viewer(page)['game'] == 2)
        tap(button % 'start')
        wait_for(where + ': the start', lambda: viewer(page)['refresh'] == 1)
        x0, y, x1 = page.js('''(() => { const r = document.getElementById('timeline')
                                        .getBoundingClientRect();
                                        return [r.left, r.top + r.height / 2, r.right]; })()''')
        touch(page, 'touchStart', {1: (x0 + 0.7 * (x1 - x0), y)})
        touch(page, 'touchEnd', {})
        value = wait_for(where + ': the timeline to move', lambda: (lambda v: v if v > 1000 else
                                                                    None)(int(page.js(
            'document.getElementById("timeline").value'))))
        wait_for(where + ': the jump to %d' % value, lambda: viewer(page)['refresh'] == value)
        check(abs(value - 0.7 * viewer(page)['refreshes']) < 0.1 * viewer(page)['refreshes'],
              '%s: the tap at 70%% of the timeline went to %d' % (where, value))
        tap(button % 'pause')
        wait_for(where + ': play again', lambda: not viewer(page)['paused'])
    errors = page.console_errors()
    check(not errors, 'console errors: %s' % errors)


class StandInBoard:
    """A stand-in for a board on 127.0.0.1 that answers every game with the status and body
    the test gives it (with the board's CORS headers), and its table empty."""

    def __init__(self):
        self.answer = (503, '{"error": "busy"}')
        self.posts = 0
        stand_in = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def cors(self):
                self.send_header('Access-Control-Allow-Origin', '*')
                self.send_header('Access-Control-Allow-Headers',
                                 'Content-Type, X-Rowfall-Name, X-Rowfall-Key')
                self.send_header('Access-Control-Allow-Methods', 'GET, POST, OPTIONS')

            def reply(self, status, body):
                data = body.encode()
                self.send_response(status)
                self.cors()
                self.send_header('Content-Type', 'application/json')
                self.send_header('Content-Length', str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def do_OPTIONS(self):
                self.send_response(204)
                self.cors()
                self.send_header('Content-Length', '0')
                self.end_headers()

            def do_GET(self):
                self.reply(200, '{"total": 0, "offset": 0, "scores": []}')

            def do_POST(self):
                self.rfile.read(int(self.headers.get('Content-Length', '0')))
                stand_in.posts += 1
                self.reply(*stand_in.answer)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.base = 'http://127.0.0.1:%d/' % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


def keep_entry(page, recording, score):
    """The page opened with one best score kept, of that recording and score."""
    page.js('localStorage.setItem("rowfall-best-scores", JSON.stringify([{score: arguments[1], '
            'level: 1, waves: 0, when: "2027-01-01 07:00:00", name: "kept.sim", '
            'recording: arguments[0]}]))', recording, score)
    page.open('clock=' + CLOCK)
    page.wait_for_refresh(5)


def the_boards_answers_are_said_beside_the_game(page, sim):
    """A kept game whose recording does not prove its score is refused by a real board with
    the proof's one-line reason, said beside it; a busy board (429, 503) is "try later", any
    other answer is the board's reason in one line, whatever bytes it holds."""
    board = Board(sim, allow_origin=page.server.base.rstrip('/'))
    stand_in = StandInBoard()
    try:
        fresh_page(page)
        check(board_settings(page, address=board.base, name='Ace') == 'Saved.', 'not saved')
        tampered = kept_recording().replace(' end expect score=10 ', ' end expect score=20 ')
        check(tampered != kept_recording(), 'the recording was not tampered with')
        status, text = board.post_game(tampered, 'Other', a_key('e'))
        check(status == 422, 'the board took a tampered game: %d %s' % (status, text))
        keep_entry(page, tampered, 20)
        said = send_entry(page)
        check(said == 'refused: ' + json.loads(text)['error'], 'the page said %r, the board %r'
              % (said, text))
        check(board.scores('all=1') == [], 'a tampered game is on the board')

        check(board_settings(page, address=stand_in.base) == 'Saved.', 'not saved')
        for status, body, expected in [
                (429, '{"error": "too many games sent from 127.0.0.1; try again later"}',
                 'the board is busy: try later'),
                (503, '{"error": "the board is proving as many games as it can"}',
                 'the board is busy: try later'),
                (403, '{"error": "the name is\\nclaimed\\u0007 by another key"}',
                 'refused: the name is claimed by another key'),
                (413, '{"error": "the recording is larger than 1 MiB"}',
                 'the board did not take it: the recording is larger than 1 MiB'),
                (500, '<html>oops</html>', 'the board did not take it: status 500'),
                (201, '{"rank": "first"}', 'the board did not take it: status 201')]:
            stand_in.answer = (status, body)
            posts = stand_in.posts
            said = send_entry(page)
            check(said == expected, '%d %s: the page said %r' % (status, body, said))
            check(stand_in.posts == posts + 1, '%d: sent %d times' % (status,
                                                                   stand_in.posts - posts))
    finally:
        stand_in.close()
def clock_line(recording):
    found = re.search(r'^clock (\S+)$', recording or '', re.M)
    return found.group(1) if found else None


def the_game_of_the_day_comes_from_the_pages_board(page, sim):
    """The "Game of the day" button: with no board set it says where a board is set, and what
    runs goes on; with a board (of another origin) it asks it for the day's clock and starts a
    run from it in place of the one that runs, the recording beginning from that clock; the
    run's game, sent with one click, enters the day's table; a board gone is said in the note
    bar, and the run goes on."""
    board = Board(sim, allow_origin=page.server.base.rstrip('/'))
    try:
        status, text = board.request('/api/daily')
        check(status == 200, 'the board gives no game of the day: %d %s' % (status, text))
        daily = json.loads(text)
        check(daily['clock'] != CLOCK, 'the day\'s clock is the test\'s own')
        fresh_page(page)
        page.js('document.getElementById("daily-button").click()')
        wait_for('the page saying that no board is set', lambda: any(
            'set a board\u2019s address' in m for m in page.js('window.rowfall.messages')))
        check(clock_line(page.js('window.rowfall.recording(true)')) == CLOCK,
              'with no board, the run from %s was not left as it was' % CLOCK)
        check(board_settings(page, address=board.base, name='Ace') == 'Saved.',
              'the settings were not saved')
        runs = page.js('window.rowfall.player.gamesRun()')
        page.js('document.getElementById("daily-button").click()')
        wait_for('a run from the day\'s clock', lambda: page.js(
            'window.rowfall.player.gamesRun()') > runs and clock_line(
                page.js('window.rowfall.recording(true)')) == daily['clock'])
        state = page.js('document.getElementById("state").textContent')
        check(daily['date'] in state and daily['clock'] in state, 'the title says %r' % state)
        page.wait_for_refresh(5)
        entry = play_a_game_that_scores(page)[0]
        check(clock_line(entry['recording']) == daily['clock'],
              'the kept game starts from %s' % clock_line(entry['recording']))
        said = send_entry(page)
        check(said.startswith('on the board: rank '), 'the send said %r' % said)
        status, text = board.request('/api/daily/scores')
        rows = json.loads(text)['scores'] if status == 200 else None
        check(rows and len(rows) == 1 and rows[0]['name'] == 'Ace' and
              rows[0]['score'] == entry['score'], 'the day\'s table: %d %s' % (status, text))
        # The day's game played again from the same clock is a game of its own in the page's
        # best scores.
        runs = page.js('window.rowfall.player.gamesRun()')
        page.js('document.getElementById("daily-button").click()')
        wait_for('the day\'s run again', lambda: page.js(
            'window.rowfall.player.gamesRun()') > runs and page.phase() == 'playing')
        page.wait_for_refresh(5)
        kept = play_a_game_that_scores(page)
        check(len(kept) == 2 and all(clock_line(e['recording']) == daily['clock'] for e in kept),
              'the second run from the day\'s clock: %s' % [e['score'] for e in kept])
        # The board gone: the note says so, and the page stays where it was.
        board.close()
        runs = page.js('window.rowfall.player.gamesRun()')
        page.js('document.getElementById("daily-button").click()')
        wait_for('the page saying the board is gone', lambda: any(
            m == 'No game of the day: the board cannot be reached.'
            for m in page.js('window.rowfall.messages')))
        check(page.js('window.rowfall.player.gamesRun()') == runs, 'a run began without a board')
        errors = [e for e in page.console_errors()
                  if 'ERR_CONNECTION_REFUSED' not in e['message']]
        check(not errors, 'console errors: %s' % errors)
    finally:
        board.close()


CHECKS = [attract_screen_is_rowfall_sims, played_game_replays_in_rowfall_sim,
          recording_with_checkpoints_replays_in_the_page,
          paced_at_the_refresh_rate, focus_loss_stands_the_machine_still,
          escape_ends_and_the_page_offers_another, golden_replays_run_in_the_page,
          window_recordings_replay_in_the_page, one_format_replays_in_every_player,
          the_page_shows_its_controls_and_title, pause_mute_and_a_click,
          the_pause_keys_are_the_windows, thumbs_play_on_a_phone,
          every_control_on_a_phones_first_screen,
          a_gamepad_plays_as_in_the_window, recordings_in_and_out,
          bad_recordings_get_one_message_and_the_game_goes_on, plays_offline_after_one_visit,
          script_at_the_normal_pace_agrees, bad_scripts_are_refused_with_a_message,
          without_webassembly_the_page_says_so, without_audio_the_game_plays_silently,
          scripts_of_any_size_and_byte_run_as_in_rowfall_sim,
          audio_that_fails_while_playing_leaves_the_game_silent, best_scores_kept_in_the_page,
          damaged_best_scores_are_skipped_with_one_note,
          a_game_goes_to_the_board_it_is_served_by_with_one_click,
          a_board_of_another_origin_keys_and_names,
          the_board_key_moves_between_the_window_and_the_page,
          names_are_checked_as_the_board_checks_them, the_board_panel_fits_a_phones_menu,
          a_recording_is_watched_with_the_windows_controls,
          the_viewers_buttons_and_timeline_on_a_phone,
          the_boards_answers_are_said_beside_the_game,
          the_game_of_the_day_comes_from_the_pages_board]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True, help='the built page (build/web)')
    parser.add_argument('--sim', required=True, help='rowfall-sim')
    parser.add_argument('-k', help='run only the checks whose name contains this (or any of '
                        'these, separated by commas)')
    args = parser.parse_args()
    site = pathlib.Path(args.site)
    if not (site / 'rowfall.wasm').is_file():
        raise SystemExit('browser_test: %s holds no built page (scripts/build-web.sh)' % site)

    server = Server(site)
    profile = tempfile.mkdtemp(prefix='rowfall-chromium-')
    driver = start_browser(profile)
    passed = failed = 0
    try:
        for check_fn in CHECKS:
            if args.k and not any(k in check_fn.__name__ for k in args.k.split(',')):
                continue
            # A new tab for each check, so that scripts added before a load stay with it.
            driver.switch_to.new_window('tab')
            page = Page(driver, server)
            began = time.monotonic()
            try:
                check_fn(page, args.sim)
                passed += 1
                print('ok     %s (%.1f s)' % (check_fn.__name__, time.monotonic() - began),
                      flush=True)
            except Exception as e:  # one failed check does not stop the others
                failed += 1
                print('FAILED ' + check_fn.__name__ + ': ' + str(e), flush=True)
                if not isinstance(e, Failure):
                    traceback.print_exc()
            finally:
                handles = driver.window_handles
                driver.close()
                driver.switch_to.window(handles[0])
    finally:
        driver.quit()
        server.close()
        shutil.rmtree(profile, ignore_errors=True)
    print('%d passed, %d failed' % (passed, failed))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
