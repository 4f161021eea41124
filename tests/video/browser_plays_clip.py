#!/usr/bin/python3
"""A clip made from a recording plays in Chromium, the page's test browser, with its sound.

    tests/video/browser_plays_clip.py ROWFALL_SIM RECORDING

Makes a short .mp4 of the recording at 960x720, serves it on a free local port, and has headless
Chromium play it: the picture's size, the duration (the clip's refreshes at 70.086 a second), the
time moving on, and sound decoded. Exits 77 (skipped) without chromium, chromedriver or Selenium.
"""
import functools
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

REFRESHES = 300  # refreshes 1 to 299 of the recording: 299 pictures

PAGE = """<!doctype html><video id="clip" src="clip.mp4" muted></video>
<script>
const v = document.getElementById('clip');
window.seen = null;
v.addEventListener('error', () => { window.seen = {error: String(v.error && v.error.code)}; });
v.addEventListener('loadedmetadata', () => {
  v.play().then(() => setTimeout(() => {
    window.seen = {width: v.videoWidth, height: v.videoHeight, duration: v.duration,
                   time: v.currentTime, sound: v.webkitAudioDecodedByteCount};
  }, 1000), e => { window.seen = {error: String(e)}; });
});
</script>
"""


def main():
    sim, recording = sys.argv[1], sys.argv[2]
    chromium, driver = shutil.which('chromium'), shutil.which('chromedriver')
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError:
        webdriver = None
    if chromium is None or driver is None or webdriver is None:
        print('skipped: no chromium, chromedriver or Selenium')
        return 77
    with tempfile.TemporaryDirectory() as site:
        subprocess.run([sim, recording, '--quiet', '--video', os.path.join(site, 'clip.mp4'),
                        '--video-size', '960x720', '--to', str(REFRESHES)], check=True)
        with open(os.path.join(site, 'index.html'), 'w') as page:
            page.write(PAGE)
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def log_message(self, *args):
                pass

        handler = functools.partial(Quiet, directory=site)
        httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=httpd.serve_forever, daemon=True).start()
        options = webdriver.ChromeOptions()
        options.binary_location = chromium
        for flag in ['--headless', '--disable-gpu', '--no-first-run', '--mute-audio',
                     '--autoplay-policy=no-user-gesture-required',
                     '--user-data-dir=' + os.path.join(site, 'profile')]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')  # Chromium's sandbox refuses to run as root
        browser = webdriver.Chrome(service=Service(driver), options=options)
        try:
            browser.get('http://127.0.0.1:%d/index.html' % httpd.server_address[1])
            seen = None
            for _ in range(120):
                seen = browser.execute_script('return window.seen')
                if seen:
                    break
                time.sleep(0.25)
        finally:
            browser.quit()
            httpd.shutdown()
    expected = (REFRESHES - 1) / 70.086
    failures = []
    if not seen or 'error' in seen:
        failures.append('the clip did not play: %s' % seen)
    else:
        if (seen['width'], seen['height']) != (960, 720):
            failures.append('picture %sx%s' % (seen['width'], seen['height']))
        if abs(seen['duration'] - expected) > 0.03:
            failures.append('duration %.3f s, not %.3f s' % (seen['duration'], expected))
        if not seen['time'] > 0:
            failures.append('the time stood still')
        if not seen['sound'] > 0:
            failures.append('no sound was decoded')
    for failure in failures:
        print('FAIL: ' + failure)
    if not failures:
        print('the clip plays in Chromium: %s' % seen)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
