#!/usr/bin/python3
"""Takes the README's picture of the web version: the built page (scripts/build-web.sh) in
Debian's headless Chromium, 960 x 720, a game played for a few seconds with real key events
(start, sweep right while firing), saved as docs/screenshots/web.png.

    docs/screenshots/web.py [build/web]
"""
import pathlib
import sys
import tempfile
import time
import shutil

here = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(here.parents[1] / 'tests' / 'web'))
from browser_test import Server, start_browser, wait_for  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

site = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else here.parents[1] / 'build' / 'web')
server = Server(site)
profile = tempfile.mkdtemp(prefix='rowfall-chromium-')
driver = start_browser(profile)
try:
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': 960, 'height': 720, 'deviceScaleFactor': 1, 'mobile': False})
    driver.get(server.base + 'index.html?clock=21:15:00.00')
    wait_for('the page', lambda: driver.execute_script(
        'return window.rowfall.phase === "playing" && window.rowfall.status().refresh > 10'))
    ActionChains(driver).send_keys('x').perform()
    wait_for('a game', lambda: driver.execute_script('return window.rowfall.status().frame > 0'))
    ActionChains(driver).key_down(Keys.ARROW_RIGHT).key_down(Keys.SPACE).perform()
    time.sleep(2.5)
    ActionChains(driver).key_up(Keys.ARROW_RIGHT).perform()
    time.sleep(1.0)
    out = here / 'web.png'
    driver.save_screenshot(str(out))
    print(out)
finally:
    driver.quit()
    server.close()
    shutil.rmtree(profile, ignore_errors=True)
