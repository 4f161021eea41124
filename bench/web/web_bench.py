#!/usr/bin/python3
"""Where the browser's main thread goes while the web version plays, beside a page that only
draws a 320 x 200 canvas at the same rate.

    bench/web/web_bench.py --site build/web [--seconds 10]

Runs in Debian's headless Chromium (as tests/web/browser_test.py does). The game's page
(index.html?measure=1) plays a game for the given time, the cannon sweeping and firing, and
reports the milliseconds per second of play spent in the game (the program between two
refreshes, less the chip), the chip emulation, and the drawing (colouring the surface and the
canvas calls); the reference page (bench/web/minimal.html) reports its drawing alone. For both,
Chromium's own count of the main thread's busy time (the DevTools Performance domain's
TaskDuration) gives the share of the whole thread, the browser's work included.
"""

import argparse
import functools
import http.server
import pathlib
import sys
import tempfile
import threading
import time
import shutil

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parents[1] / 'tests' / 'web'))
from browser_test import start_browser, wait_for  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

REFRESH_HZ = 70.086


def serve(site):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def translate_path(self, path):
            clean = path.split('?', 1)[0]
            if clean.startswith('/bench/'):
                return str(HERE / pathlib.Path(clean).name)
            return super().translate_path(path)

        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(
        ('127.0.0.1', 0), functools.partial(Handler, directory=str(site)))
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, 'http://127.0.0.1:%d/' % httpd.server_address[1]


def task_seconds(driver):
    metrics = driver.execute_cdp_cmd('Performance.getMetrics', {})['metrics']
    return {m['name']: m['value'] for m in metrics}['TaskDuration']


def measure_game(driver, base, seconds):
    driver.get(base + 'index.html?measure=1&clock=12:00:00.00')
    wait_for('the page', lambda: driver.execute_script(
        'return window.rowfall.phase === "playing" && window.rowfall.status().refresh > 10'))
    ActionChains(driver).send_keys('x').perform()
    wait_for('a game', lambda: driver.execute_script('return window.rowfall.status().frame > 0'))
    before = driver.execute_script('return window.rowfall.status()')
    busy_before = task_seconds(driver)
    wall_before = time.monotonic()
    keys = ActionChains(driver)
    keys.key_down(Keys.SPACE).perform()
    end = time.monotonic() + seconds
    direction = Keys.ARROW_RIGHT
    while time.monotonic() < end:
        ActionChains(driver).key_down(direction).perform()
        time.sleep(min(1.5, max(0, end - time.monotonic())))
        ActionChains(driver).key_up(direction).perform()
        direction = Keys.ARROW_LEFT if direction == Keys.ARROW_RIGHT else Keys.ARROW_RIGHT
    after = driver.execute_script('return window.rowfall.status()')
    wall = time.monotonic() - wall_before
    busy = task_seconds(driver) - busy_before
    ActionChains(driver).key_up(Keys.SPACE).perform()
    play = (after['refresh'] - before['refresh']) / REFRESH_HZ
    t0, t1 = before['timings'], after['timings']
    per_second = {k: (t1[k] - t0[k]) / play for k in ('gameMs', 'chipMs', 'audioMs', 'drawMs')}
    return {'play': play, 'wall': wall, 'busy_ms': 1000 * busy / wall, **per_second,
            'restarts': after['paceRestarts'] - before['paceRestarts']}


def measure_minimal(driver, base, seconds):
    driver.get(base + 'bench/minimal.html')
    wait_for('the page', lambda: driver.execute_script('return window.bench.pictures > 10'))
    before = driver.execute_script('return [window.bench.drawMs, window.bench.pictures]')
    busy_before = task_seconds(driver)
    wall_before = time.monotonic()
    time.sleep(seconds)
    after = driver.execute_script('return [window.bench.drawMs, window.bench.pictures]')
    wall = time.monotonic() - wall_before
    busy = task_seconds(driver) - busy_before
    return {'wall': wall, 'busy_ms': 1000 * busy / wall,
            'drawMs': (after[0] - before[0]) / wall, 'rate': (after[1] - before[1]) / wall}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True)
    parser.add_argument('--seconds', type=float, default=10)
    args = parser.parse_args()
    httpd, base = serve(pathlib.Path(args.site))
    profile = tempfile.mkdtemp(prefix='rowfall-chromium-')
    driver = start_browser(profile)
    try:
        driver.execute_cdp_cmd('Performance.enable', {})
        game = measure_game(driver, base, args.seconds)
        driver.execute_cdp_cmd('Performance.enable', {})
        minimal = measure_minimal(driver, base, args.seconds)
    finally:
        driver.quit()
        httpd.shutdown()
        shutil.rmtree(profile, ignore_errors=True)

    print('Main thread, milliseconds per second (share of the thread):')
    print('  game page, %.1f s of play in %.1f s:' % (game['play'], game['wall']))
    for name, key in (('game', 'gameMs'), ('chip', 'chipMs'), ('audio hand-over', 'audioMs'),
                      ('drawing', 'drawMs')):
        print('    %-22s %7.2f ms  (%.2f %%)' % (name, game[key], game[key] / 10))
    print('    %-22s %7.2f ms  (%.2f %%)' % ('whole thread (Chromium)', game['busy_ms'],
                                          game['busy_ms'] / 10))
    print('    pace restarts: %d' % game['restarts'])
    print('  canvas alone, %.1f pictures a second:' % minimal['rate'])
    print('    %-22s %7.2f ms  (%.2f %%)' % ('drawing', minimal['drawMs'], minimal['drawMs'] / 10))
    print('    %-22s %7.2f ms  (%.2f %%)' % ('whole thread (Chromium)', minimal['busy_ms'],
                                          minimal['busy_ms'] / 10))


if __name__ == '__main__':
    main()
