// The station's player: plays the channels of api/library one song after another.
'use strict';
(function () {
  const IDLE_TITLE = '百度随心听';
  const STALL_MS = 2500;        // a media clock that stands still this long while playing is given up
  const FALLBACK_SECONDS = 30;  // length of a song whose length nobody knows

  const $ = (id) => document.getElementById(id);
  // Every address of the station lies under the secret folder this script was loaded from.
  const base = new URL('./', document.currentScript.src);
  const at = (path) => new URL(path, base).href;
  const audio = new Audio();
  audio.preload = 'auto';

  let channels = [];
  const songs = new Map();
  const nextInChannel = [];
  let channelIndex = -1;
  let current = null;
  let lyricLines = [];
  let lyricsStill = false;  // plain lyrics without times: shown, never followed
  let lyricIndex = -2;
  const history = [];
  let playing = false;
  let needsGesture = false;
  let loadSerial = 0;

  // The song clock follows the media element; when that cannot play (no sound device, a file
  // the engine refuses) it follows wall time, so titles, lyrics and the time still move on.
  const clock = { mode: 'media', base: 0, at: 0, lastMedia: -1, lastAdvance: 0 };

  function now() { return performance.now(); }

  function position() {
    if (clock.mode === 'media') return audio.currentTime || 0;
    return clock.base + (playing ? (now() - clock.at) / 1000 : 0);
  }

  function useWallClock(from) {
    if (clock.mode === 'wall') return;
    clock.mode = 'wall';
    clock.base = from;
    clock.at = now();
    audio.pause();
  }

  function duration() {
    if (current && current.duration > 0) return current.duration / 1000;
    if (isFinite(audio.duration) && audio.duration > 0) return audio.duration;
    const last = lyricLines.length ? lyricLines[lyricLines.length - 1][0] / 1000 + 5 : 0;
    return Math.max(FALLBACK_SECONDS, last);
  }

  function pad(n) { return (n < 10 ? '0' : '') + n; }
  function remainingText(seconds) {
    const s = Math.max(0, Math.ceil(seconds));
    return '-' + pad(Math.floor(s / 60)) + ':' + pad(s % 60);
  }

  function coverUrl(song) { return at('cover/' + song.id); }

  function startMedia() {
    const attempt = audio.play();
    if (!attempt || !attempt.then) return;
    attempt.then(() => setNeedsGesture(false)).catch((err) => {
      if (err && err.name === 'NotAllowedError') {
        // A browser that wants a click first: wait for it, paused.
        setPlaying(false);
        setNeedsGesture(true);
      } else if (err && err.name !== 'AbortError') {
        useWallClock(position());
      }
    });
  }

  function setNeedsGesture(on) {
    needsGesture = on;
    document.body.classList.toggle('needs-gesture', on);
  }

  function setPlaying(on) {
    if (on === playing) return;
    if (clock.mode === 'wall') {
      clock.base = position();
      clock.at = now();
    }
    playing = on;
    $('playerpanel-btnplay').classList.toggle('is-playing', on);
    if (on) {
      clock.lastAdvance = now();
      if (clock.mode === 'media') startMedia();
    } else {
      audio.pause();
    }
  }

  function renderLyrics(lines) {
    const box = $('playerpanel-lyrics');
    box.textContent = '';
    box.style.transform = 'translateY(0px)';
    const shown = lines.length ? lines : [[0, '纯音乐，请欣赏']];
    for (const line of shown) {
      const p = document.createElement('p');
      p.textContent = line[1];
      const extra = line[2];
      if (extra && extra.words) p.dataset.words = wordsAttribute(extra.words, extra.end);
      if (extra && extra.translation) p.dataset.translation = extra.translation;
      box.appendChild(p);
    }
    lyricIndex = -2;
  }

  // "offset:ms" for each word, the offset counted in the line's text; a last pair at the text's
  // end gives the time the last word ends, when the file says.
  function wordsAttribute(words, end) {
    let offset = 0;
    const pairs = [];
    for (const [ms, piece] of words) {
      pairs.push(offset + ':' + ms);
      offset += piece.length;
    }
    if (typeof end === 'number') pairs.push(offset + ':' + end);
    return pairs.join(' ');
  }

  function renderRecent() {
    const box = $('recent-list');
    const ids = history.slice(-5).reverse();
    if (!ids.length) return;
    box.textContent = '';
    for (const id of ids) {
      const song = songs.get(id);
      const item = document.createElement('div');
      item.className = 'recent-item';
      item.title = '再听一遍：' + song.title;
      const img = document.createElement('img');
      img.src = coverUrl(song);
      img.alt = '';
      const text = document.createElement('div');
      const title = document.createElement('span');
      title.className = 'recent-title';
      title.textContent = song.title;
      const artist = document.createElement('span');
      artist.textContent = song.artist;
      text.append(title, artist);
      item.append(img, text);
      item.addEventListener('click', () => loadSong(song, true));
      box.appendChild(item);
    }
  }

  function showLyric(index) {
    if (index === lyricIndex) return;
    lyricIndex = index;
    const box = $('playerpanel-lyrics');
    const items = box.children;
    for (let i = 0; i < items.length; ++i) items[i].className = i === index ? 'current' : (i < index ? 'passed' : '');
    const view = box.parentElement.clientHeight;
    // Lines with a translation are taller: the sung line's own place is centred.
    const line = items[Math.max(index, 0)];
    const y = line ? view / 2 - line.offsetTop - line.offsetHeight / 2 : view / 2 - 16;
    box.style.transform = 'translateY(' + Math.round(y) + 'px)';
  }

  async function loadSong(song, remember) {
    const serial = ++loadSerial;
    let lines = [];
    let timed = true;
    try {
      const answer = await fetch(at('api/lyrics/' + song.id));
      if (answer.ok) {
        const body = await answer.json();
        lines = body.lines || [];
        timed = body.timed !== false;
      }
    } catch (e) { lines = []; }
    if (serial !== loadSerial) return;
    if (current && remember && current.id !== song.id) {
      history.push(current.id);
      if (history.length > 50) history.shift();
    }
    current = song;
    lyricLines = timed ? lines : [];
    lyricsStill = !timed && lines.length > 0;

    // Everything the title announces is in place before the title changes.
    const link = $('playerpanel-songname');
    link.textContent = song.title;
    link.href = song.page;
    $('song-download').href = song.page.replace('?', '/download?');
    $('playerpanel-artistname-wrapper').textContent = song.artist;
    $('playerpanel-albumname-wrapper').textContent = song.album;
    $('currentchannel-text').textContent = channels[song.channel].name;
    $('playerpanel-coverimg').firstElementChild.firstElementChild.src = coverUrl(song);
    const prev = history.length ? songs.get(history[history.length - 1]) : null;
    $('playerpanel-prev-song-img').firstElementChild.src = prev ? coverUrl(prev) : at('favicon.svg');
    $('prev-song-title').textContent = prev ? prev.title : '—';
    renderLyrics(lines);
    renderRecent();

    clock.mode = 'media';
    clock.lastMedia = -1;
    clock.lastAdvance = now();
    audio.src = at('media/' + song.id);
    audio.load();
    playing = false;
    setPlaying(true);
    update();
    // A song that happens to carry the idle title still announces itself.
    document.title = song.title === IDLE_TITLE ? song.title + ' ' : song.title;
  }

  function playChannel(index) {
    if (!channels[index] || !channels[index].songs.length) return;
    channelIndex = index;
    highlightChannel();
    const list = channels[index].songs;
    let song = list[nextInChannel[index] % list.length];
    nextInChannel[index] = (nextInChannel[index] + 1) % list.length;
    if (current && song.id === current.id && list.length > 1) {
      // Never the song that is playing: a new song is what announces the switch.
      song = list[nextInChannel[index]];
      nextInChannel[index] = (nextInChannel[index] + 1) % list.length;
    }
    loadSong(song, true);
  }

  function next() { playChannel(channelIndex); }

  function previous() {
    if (!history.length) {
      if (current) { audio.currentTime = 0; clock.base = 0; clock.at = now(); }
      return;
    }
    loadSong(songs.get(history.pop()), false);
  }

  function highlightChannel() {
    const list = $('channellist-bottom');
    const name = channels[channelIndex].name;
    let css = '';
    for (const a of list.querySelectorAll('a')) {
      if (a.textContent !== name) continue;
      const li = a.parentElement;
      const group = Array.prototype.indexOf.call(list.children, li.parentElement.parentElement) + 1;
      const item = Array.prototype.indexOf.call(li.parentElement.children, li) + 1;
      css = '#channellist-bottom > .channel-cate:nth-child(' + group + ') li:nth-child(' + item + ') a' +
            '{background:linear-gradient(135deg,#f2b13c,#e2607f);color:#fff;}';
      break;
    }
    $('channel-highlight').textContent = css;
  }

  function update() {
    if (!current) return;
    const t = now();
    if (playing && clock.mode === 'media') {
      const media = audio.currentTime;
      if (media !== clock.lastMedia) {
        clock.lastMedia = media;
        clock.lastAdvance = t;
      } else if (t - clock.lastAdvance > STALL_MS) {
        useWallClock(media);
      }
    }
    document.body.dataset.clock = clock.mode;  // which clock the song follows, for anyone debugging the page
    const pos = position();
    const total = duration();
    $('playerpanel-timeinfo').textContent = remainingText(total - pos);
    $('progress-fill').style.width = Math.min(100, (pos / total) * 100).toFixed(2) + '%';
    let index = -1;
    const ms = pos * 1000;
    for (let i = 0; i < lyricLines.length && lyricLines[i][0] <= ms; ++i) index = i;
    if (!lyricLines.length) index = lyricsStill ? -1 : 0;
    showLyric(index);
    if (playing && clock.mode === 'wall' && pos >= total) next();
  }

  function setVolume(fraction) {
    const v = Math.max(0, Math.min(1, fraction));
    audio.volume = v;
    $('volume-fill').style.width = (v * 100).toFixed(1) + '%';
    $('volume-knob').style.left = (v * 100).toFixed(1) + '%';
    $('volume-text').textContent = String(Math.round(v * 100));
  }

  function wireControls() {
    $('playerpanel-btnplay').addEventListener('click', (e) => {
      e.preventDefault();
      setNeedsGesture(false);
      setPlaying(!playing);
    });
    $('playerpanel-btnskip').addEventListener('click', (e) => { e.preventDefault(); next(); });
    $('playerpanel-prev-song-img').firstElementChild.addEventListener('click', (e) => { e.preventDefault(); previous(); });
    $('playerpanel-mute').addEventListener('click', (e) => {
      e.preventDefault();
      audio.muted = !audio.muted;
      $('playerpanel-mute').classList.toggle('is-muted', audio.muted);
    });
    const bar = $('playerpanel-volume');
    const byPointer = (e) => {
      const r = bar.getBoundingClientRect();
      setVolume((e.clientX - r.left) / r.width);
    };
    bar.addEventListener('mousedown', (e) => {
      byPointer(e);
      const move = (m) => byPointer(m);
      const up = () => { window.removeEventListener('mousemove', move); window.removeEventListener('mouseup', up); };
      window.addEventListener('mousemove', move);
      window.addEventListener('mouseup', up);
    });
    $('channellist-bottom').addEventListener('click', (e) => {
      const a = e.target.closest('a');
      if (!a) return;
      e.preventDefault();
      const index = channels.findIndex((c) => c.name === a.innerText);
      if (index >= 0) playChannel(index);
    });
    document.addEventListener('pointerdown', () => {
      if (needsGesture) { setNeedsGesture(false); setPlaying(true); }
    }, true);
    audio.addEventListener('ended', () => { if (clock.mode === 'media') next(); });
    audio.addEventListener('error', () => { if (current && audio.src) useWallClock(position()); });
  }

  async function boot() {
    document.title = IDLE_TITLE;
    // In the document, so that a reader of the page finds the song's position where it is played.
    document.body.appendChild(audio);
    wireControls();
    setVolume(1);
    try {
      const answer = await fetch(at('api/library'));
      channels = (await answer.json()).channels || [];
    } catch (e) {
      channels = [];
    }
    channels.forEach((c, ci) => {
      nextInChannel.push(0);
      c.songs.forEach((s) => { s.channel = ci; songs.set(s.id, s); });
    });
    const first = channels.findIndex((c) => c.songs.length > 0);
    if (first < 0) {
      $('station-note').textContent = '音乐文件夹里没有能播放的歌曲';
      return;
    }
    $('station-note').textContent = channels.length + ' 个频道 · ' + songs.size + ' 首歌';
    setInterval(update, 250);
    playChannel(first);
  }

  boot();
})();
