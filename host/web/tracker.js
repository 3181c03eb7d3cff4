// The song as a tracker shows it, on a canvas of its own over the picture,
// put in front of page.js: the title, the rows of the pattern around the
// one playing, for every channel (note, instrument and effect as
// sammalkuu-mod --trace writes them), a level meter per channel from the
// card's voices, the instruments' names, the time, and the songs chosen.
//
// It draws only when something changed: a new row, new levels, a new size.
'use strict';

var sammalkuuTracker = (function () {
  const kUnheldCell = '... .. ...';  // a pattern without a block, as the trace shows it
  const kCellChars = 10;             // "C-2 01 C40"
  const kGapChars = 2;
  const kLevelFall = 0.82;           // a meter falls by this much at each look, rises at once
  const colours = {
    back: '#02070d', text: '#e6e6e6', dim: '#9a9a9a', band: '#1f3b5c', currentDim: '#c8c8c8', title: '#ffd54a',
    note: '#9fd3ff', instrument: '#ffc98a', effect: '#d9b3ff', meter: '#5fd068', meterBack: '#203020',
  };

  let canvas = null, ctx = null;
  let song = null;        // SammalkuuSongJson's record
  let songs = [];         // names of the songs chosen, and which plays
  let songIndex = 0;
  let position = null;    // {order, pattern, row, speed, tempo} of the row playing
  let timeText = '';
  let levels = new Array(8).fill(0);
  let reserveBottom = 0;  // CSS px the control bar covers
  let layout = null;
  const rowLog = [];      // the rows drawn as the one playing, for tests

  function open(element) {
    canvas = element;
    ctx = canvas.getContext('2d', { alpha: false });
  }

  function setSong(view, names, index) {
    song = view;
    songs = names;
    songIndex = index;
    position = null;
    levels.fill(0);
    draw();
  }

  function cellsOf(pattern, row) {
    const rows = song && song.patterns[pattern];
    if (!rows || rows.length === 0) return new Array(song ? song.channels : 4).fill(kUnheldCell).join(' | ');
    return rows[row];
  }

  // A row started by the player, as its trace line says; drawn unless
  // another follows at once (later: false).
  function setRow(traceLine, later) {
    const m = /order\s+(\d+)\s+pattern\s+(\d+)\s+row\s+(\d+)\s+speed\s+(\d+)\s+tempo\s+(\d+)/.exec(traceLine);
    if (!m || !song) return;
    position = { order: +m[1], pattern: +m[2], row: +m[3], speed: +m[4], tempo: +m[5] };
    if (rowLog.length < 20000) {
      rowLog.push({ order: position.order, pattern: position.pattern, row: position.row,
                    cells: cellsOf(position.pattern, position.row) });
    }
    if (!later) draw();
  }

  function setTime(text) {
    if (text === timeText) return;
    timeText = text;
    drawHeader();
  }

  // The levels at this look (0 to 255 a channel); a meter falls slowly.
  function setLevels(bytes) {
    let changed = false;
    for (let c = 0; c < levels.length; ++c) {
      const shown = Math.max(bytes[c] / 255, levels[c] * kLevelFall);
      const next = shown < 0.01 ? 0 : shown;
      if (next !== levels[c]) changed = true;
      levels[c] = next;
    }
    if (changed) drawMeters();
    return changed;
  }

  function resize(bottomCss) {
    if (!canvas) return;
    reserveBottom = bottomCss;
    const ratio = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(canvas.clientWidth * ratio)), h = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    draw();
  }

  // Where everything goes, in device pixels, for the song's channel count.
  function measure() {
    const ratio = window.devicePixelRatio || 1;
    const w = canvas.width, h = canvas.height - Math.round(reserveBottom * ratio);
    const channels = song ? Math.max(1, song.channels) : 4;
    const chars = 3 + channels * kCellChars + (channels - 1) * kGapChars;
    // The header's line (position, time) wants about 64 characters.
    const margin = Math.round(12 * ratio);
    const font = Math.max(7 * ratio, Math.min(20 * ratio, Math.floor((w - 2 * margin) / (Math.max(chars, 64) * 0.61))));
    ctx.font = font + 'px ui-monospace, monospace';
    const charW = ctx.measureText('0').width;
    const line = Math.round(font * 1.3);
    const left = Math.max(margin, Math.floor((w - chars * charW) / 2));  // the grid's
    const top = Math.round(6 * ratio);
    const headerH = 2 * line;
    const metersY = top + headerH + Math.round(line * 0.2);
    const metersH = Math.round(line * 0.7);
    const gridY = metersY + metersH + Math.round(line * 0.3);
    const named = song ? song.instruments.filter(function (n) { return n.trim() !== ''; }).length : 0;
    const columns = Math.max(1, Math.floor((w - 2 * margin + 2 * charW) / (26 * charW)));
    const instrumentRows = song ? Math.min(4, Math.ceil((named || song.instruments.length) / columns)) : 0;
    const instrumentsH = instrumentRows > 0 ? (instrumentRows + 0.5) * line : 0;
    let gridRows = Math.floor((h - gridY - instrumentsH) / line);
    if (gridRows % 2 === 0) gridRows -= 1;
    return { w: w, h: h, font: font, charW: charW, line: line, left: left, margin: margin, top: top, channels: channels,
             columns: columns,
             metersY: metersY, metersH: metersH, gridY: gridY, gridRows: Math.max(1, gridRows),
             instrumentsY: gridY + Math.max(1, gridRows) * line + Math.round(line * 0.5), instrumentRows: instrumentRows };
  }

  function cellX(c) { return layout.left + (3 + c * (kCellChars + kGapChars)) * layout.charW; }

  function drawHeader() {
    if (!ctx || !layout) return;
    const L = layout;
    ctx.fillStyle = colours.back;
    ctx.fillRect(0, 0, L.w, L.metersY);
    ctx.textBaseline = 'top';
    ctx.font = Math.round(L.font * 1.15) + 'px ui-monospace, monospace';
    ctx.fillStyle = colours.title;
    ctx.textAlign = 'left';
    ctx.fillText(song ? (song.title || '(no title)') : '', L.margin, L.top);
    ctx.textAlign = 'right';
    ctx.fillStyle = colours.dim;
    if (songs.length > 1) {
      ctx.fillText('song ' + (songIndex + 1) + ' of ' + songs.length + ': ' + songs[songIndex], L.w - L.margin, L.top);
    } else if (songs.length === 1) {
      ctx.fillText(songs[0], L.w - L.margin, L.top);
    }
    ctx.font = L.font + 'px ui-monospace, monospace';
    ctx.textAlign = 'left';
    ctx.fillStyle = colours.text;
    const p = position;
    const where = p ? 'order ' + p.order + '/' + song.orders.length + '  pattern ' + p.pattern + '  row ' + p.row +
                      '  speed ' + p.speed + '  tempo ' + p.tempo
                    : song ? song.channels + ' channels, ' + song.orders.length + ' orders' : '';
    ctx.fillText(where, L.margin, L.top + L.line);
    ctx.textAlign = 'right';
    ctx.fillText(timeText, L.w - L.margin, L.top + L.line);
    ctx.textAlign = 'left';
  }

  function drawMeters() {
    if (!ctx || !layout) return;
    const L = layout;
    ctx.fillStyle = colours.back;
    ctx.fillRect(0, L.metersY, L.w, L.metersH);
    const width = kCellChars * L.charW;
    for (let c = 0; c < L.channels; ++c) {
      const x = cellX(c);
      ctx.fillStyle = colours.meterBack;
      ctx.fillRect(x, L.metersY, width, L.metersH);
      ctx.fillStyle = colours.meter;
      ctx.fillRect(x, L.metersY, Math.round(width * levels[c]), L.metersH);
    }
    // The channel's number at the meter's left end: dark on the lit part.
    ctx.textBaseline = 'middle';
    ctx.font = Math.round(L.font * 0.8) + 'px ui-monospace, monospace';
    for (let c = 0; c < L.channels; ++c) {
      ctx.fillStyle = width * levels[c] > 1.5 * L.charW ? colours.back : colours.dim;
      ctx.fillText(String(c + 1), cellX(c) + 3, L.metersY + L.metersH / 2);
    }
    ctx.font = L.font + 'px ui-monospace, monospace';
    ctx.textBaseline = 'top';
  }

  function drawCells(text, x, y, current) {
    const cells = text.split(' | ');
    for (let c = 0; c < cells.length && c < layout.channels; ++c) {
      const cell = cells[c];
      const cx = cellX(c);
      const parts = [cell.slice(0, 3), cell.slice(4, 6), cell.slice(7, 10)];
      const kinds = [colours.note, colours.instrument, colours.effect];
      for (let k = 0; k < 3; ++k) {
        const empty = /^[-.]+$/.test(parts[k]);
        ctx.fillStyle = current ? (empty ? colours.currentDim : '#ffffff') : empty ? colours.dim : kinds[k];
        ctx.fillText(parts[k], cx + [0, 4, 7][k] * layout.charW, y);
      }
    }
  }

  function drawGrid() {
    const L = layout;
    ctx.fillStyle = colours.back;
    ctx.fillRect(0, L.gridY, L.w, L.gridRows * L.line);
    if (!song || !position) return;
    const half = (L.gridRows - 1) >> 1;
    for (let i = 0; i < L.gridRows; ++i) {
      const row = position.row - half + i;
      if (row < 0 || row > 63) continue;
      const y = L.gridY + i * L.line;
      const current = row === position.row;
      if (current) {
        ctx.fillStyle = colours.band;
        ctx.fillRect(L.left - 4, y - Math.round(L.line * 0.1), L.w - 2 * L.left + 8, L.line);
      }
      ctx.fillStyle = current ? '#ffffff' : colours.dim;
      ctx.fillText(String(row).padStart(2, '0'), L.left, y);
      drawCells(cellsOf(position.pattern, row), 0, y, current);
    }
  }

  // The instruments that have a name (or all, where none has), by number,
  // in as many columns as fit and as many rows as there is room for.
  function drawInstruments() {
    const L = layout;
    ctx.fillStyle = colours.back;
    ctx.fillRect(0, L.instrumentsY, L.w, L.h - L.instrumentsY);
    if (!song || L.instrumentRows === 0) return;
    const columnW = 26 * L.charW;
    const columns = L.columns;
    let shown = song.instruments.map(function (name, i) { return { number: i + 1, name: name }; })
      .filter(function (ins) { return ins.name.trim() !== ''; });
    if (shown.length === 0) shown = song.instruments.map(function (name, i) { return { number: i + 1, name: '-' }; });
    const rows = Math.min(L.instrumentRows, Math.ceil(shown.length / columns));
    for (let i = 0; i < shown.length && i < rows * columns; ++i) {
      const x = L.margin + Math.floor(i / rows) * columnW, y = L.instrumentsY + (i % rows) * L.line;
      ctx.fillStyle = colours.instrument;
      ctx.fillText(String(shown[i].number).padStart(2, '0'), x, y);
      ctx.fillStyle = colours.text;
      ctx.fillText(shown[i].name, x + 3 * L.charW, y);
    }
  }

  function draw() {
    if (!ctx || canvas.hidden) return;
    layout = measure();
    ctx.fillStyle = colours.back;
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    drawHeader();
    drawMeters();
    drawGrid();
    drawInstruments();
  }

  // The lines the view shows of the pattern, with the row playing marked,
  // for tests and for the text beside the canvas.
  function visibleRows() {
    if (!song || !position || !layout) return [];
    const half = (layout.gridRows - 1) >> 1, out = [];
    for (let row = Math.max(0, position.row - half); row <= Math.min(63, position.row + half); ++row) {
      out.push((row === position.row ? '>' : ' ') + String(row).padStart(2, '0') + ' ' + cellsOf(position.pattern, row));
    }
    return out;
  }

  return {
    open: open, setSong: setSong, setRow: setRow, setTime: setTime, setLevels: setLevels, resize: resize,
    draw: draw, visibleRows: visibleRows, rowLog: function () { return rowLog; },
    levels: function () { return levels.slice(); },
  };
})();
