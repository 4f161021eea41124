#!/usr/bin/python3
"""Takes the README's picture of the web version on a phone held upright: the built page
(scripts/build-web.sh) in Debian's headless Chromium as a 390 x 844 touch screen, a game
started with a tap on the picture and played a few seconds, saved as docs/screenshots/phone.png.

    docs/screenshots/phone.py [build/web]
"""
import pathlib
import shutil
import sys
import tempfile
import time

here = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(here.parents[1] / 'tests' / 'web'))
from browser_test import Server, start_browser, wait_for  # noqa: E402

site = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else here.parents[1] / 'build' / 'web')
server = Server(site)
profile = tempfile.mkdtemp(prefix='rowfall-chromium-')
driver = start_browser(profile)
try:
    driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled',
                           {'enabled': True, 'maxTouchPoints': 5})
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': 390, 'height': 844, 'deviceScaleFactor': 2, 'mobile': True})
    driver.get(server.base + 'index.html?clock=21:15:00.00')
    wait_for('the page', lambda: driver.execute_script(
        'return window.rowfall.phase === "playing" && window.rowfall.status().refresh > 10'))
    x, y = driver.execute_script('''const r = document.getElementById('screen')
        .getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2];''')
    for kind, points in (('touchStart', [{'x': x, 'y': y, 'id': 1}]), ('touchEnd', [])):
        driver.execute_cdp_cmd('Input.dispatchTouchEvent', {'type': kind, 'touchPoints': points})
    wait_for('a game', lambda: driver.execute_script('return window.rowfall.status().frame > 0'))
    time.sleep(3.0)
    out = here / 'phone.png'
    driver.save_screenshot(str(out))
    print(out)
finally:
    driver.quit()
    server.close()
    shutil.rmtree(profile, ignore_errors=True)
