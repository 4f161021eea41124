// The board's game of the day: one time of day for everyone each UTC day, which seeds the
// game's random numbers, so that all who start a run from it play the same game. The button
// asks the page's board (its settings, rowfall-board.js) for the day's clock and starts a run
// from it, in place of whatever runs; the run's first game, sent to the board, enters the
// day's table there.
'use strict';

(function () {
  const api = window.rowfall;
  const player = api && api.player;
  const button = document.getElementById('daily-button');
  if (!player || !button) return;

  const kClock = /^([01]\d|2[0-3]):[0-5]\d:[0-5]\d\.\d\d$/;
  const kDate = /^\d{4}-\d\d-\d\d$/;

  // One line of the board's own text: control characters as blanks, and short.
  function oneLine(text) {
    const line = String(text).replace(/[\u0000-\u001f\u007f]+/g, ' ').trim();
    return line.length > 200 ? line.slice(0, 199) + '\u2026' : line;
  }

  // {date, clock} from the board at `board`; throws an Error saying why there is none.
  async function dailyGame(board) {
    let response;
    try {
      response = await fetch(board + 'api/daily', { cache: 'no-store' });
    } catch (e) {
      throw new Error('the board cannot be reached');
    }
    const body = await response.json().catch(() => null);
    if (!response.ok) {
      throw new Error(body && typeof body.error === 'string'
        ? 'the board says ' + oneLine(body.error) : 'the board answers ' + response.status);
    }
    if (!body || typeof body.clock !== 'string' || !kClock.test(body.clock) ||
        typeof body.date !== 'string' || !kDate.test(body.date)) {
      throw new Error('the board gives no game of the day');
    }
    return { date: body.date, clock: body.clock };
  }

  button.addEventListener('click', async () => {
    // The keys go back to the game: Space must fire, not press this again.
    document.getElementById('screen').focus();
    const board = api.board ? api.board.address() : null;
    if (!board) {
      const settings = document.getElementById('board-settings');
      if (settings) settings.open = true;
      player.showNote('The game of the day comes from a board: set a board\u2019s address in ' +
                      'the board\u2019s settings first.');
      return;
    }
    button.disabled = true;
    let daily;
    try {
      daily = await dailyGame(board);
    } catch (e) {
      player.showNote('No game of the day: ' + e.message + '.');
      return;
    } finally {
      button.disabled = false;
    }
    api.daily = daily;
    await player.playFrom(daily.clock, 'Game of the day ' + daily.date + ' \u00b7 from ' +
                          daily.clock);
  });
})();
