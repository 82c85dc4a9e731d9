/*
 * Builds the soak fixture page: static markup carrying the element ids the player reads, plus a
 * script that starts a new song every `intervalMs` milliseconds and moves the current lyric line
 * several times per song. The script starts song 1 at load and fills in the titles, channel, both
 * covers and twelve lyric lines. It reports each song start with a request to /song?n=<number>.
 * The two counts reach the script by text substitution into placeholders in the template.
 */
#include "bench/soak/soak_page_html.h"

#include <string_view>

namespace soak {

// Covers are chosen modulo `coverCount`: with 8 covers, song 9 shows /cover/1 and, as the last
// song's cover, /cover/0.
std::string pageHtml(int intervalMs, int coverCount)
{
    // The tick runs every max(20, INTERVAL / 4) ms, so an interval of 300 gives 75 ms and about
    // four ticks per song; each tick marks one line current, marks the lines before it as passed,
    // and shows the seconds left rounded up.
    std::string html = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>百度随心听</title>
<style>body{font:14px sans-serif;margin:0;width:1024px;height:768px}
#playerpanel-lyrics p{margin:0;height:20px}#playerpanel-lyrics p.current{color:#c00}
#playerpanel-coverimg img{width:240px;height:240px}</style></head>
<body>
<div id="playerpanel-coverimg"><div><img src="/cover/0" alt=""></div></div>
<div id="playerpanel-prev-song-img"><img src="/cover/0" alt=""></div>
<div id="playerpanel-songname-wrapper"><a id="playerpanel-songname" href="/song?id=0">—</a></div>
<div id="playerpanel-albumname-wrapper">—</div>
<div id="playerpanel-artistname-wrapper">—</div>
<div><span id="currentchannel-text">—</span></div>
<span id="playerpanel-timeinfo">-00:00</span>
<a id="playerpanel-btnplay" href="javascript:void(0)">play</a>
<a id="playerpanel-btnskip" href="javascript:void(0)">skip</a>
<div id="playerpanel-lyrics"></div>
<div id="channellist-bottom"><div class="channel-cate"><div class="channel-cate-name">公共频道</div><ul class="channel-cate-list"><li><a href="#">华语</a></li><li><a href="#">ROCK</a></li><li><a href="#">Billboard</a></li></ul></div><div class="channel-cate"><div class="channel-cate-name">心情频道</div><ul class="channel-cate-list"><li><a href="#">轻松</a></li><li><a href="#">伤感</a></li></ul></div></div>
<script>
'use strict';
(function () {
  const INTERVAL = @INTERVAL@, COVERS = @COVERS@, LINES = 12;
  const channels = ['华语', 'ROCK', 'Billboard', '轻松', '伤感'];
  const $ = (id) => document.getElementById(id);
  let n = 0, started = 0, line = 0;
  function song() {
    ++n;
    started = performance.now();
    const title = '试听歌曲 ' + n + ' Soak Song';
    $('playerpanel-songname').textContent = title;
    $('playerpanel-songname').href = '/song?id=' + n;
    $('playerpanel-albumname-wrapper').textContent = '专辑 ' + (n % 7);
    $('playerpanel-artistname-wrapper').textContent = '歌手 ' + (n % 11);
    $('currentchannel-text').textContent = channels[n % channels.length];
    $('playerpanel-coverimg').firstElementChild.firstElementChild.src = '/cover/' + (n % COVERS);
    $('playerpanel-prev-song-img').firstElementChild.src = '/cover/' + ((n + COVERS - 1) % COVERS);
    const box = $('playerpanel-lyrics');
    box.textContent = '';
    for (let i = 0; i < LINES; ++i) {
      const p = document.createElement('p');
      p.textContent = '第 ' + n + ' 首 · 第 ' + (i + 1) + ' 行歌词';
      box.appendChild(p);
    }
    line = 0;
    document.title = title;
    fetch('/song?n=' + n).catch(() => {});
  }
  function tick() {
    const left = Math.max(0, Math.ceil((INTERVAL - (performance.now() - started)) / 1000));
    $('playerpanel-timeinfo').textContent = '-00:0' + left;
    const items = $('playerpanel-lyrics').children;
    for (let i = 0; i < items.length; ++i) items[i].className = i === line ? 'current' : (i < line ? 'passed' : '');
    line = (line + 1) % LINES;
  }
  $('playerpanel-btnskip').addEventListener('click', song);
  song();
  setInterval(song, INTERVAL);
  setInterval(tick, Math.max(20, Math.floor(INTERVAL / 4)));
})();
</script>
</body></html>
)html";
    // Replaces only the first occurrence of `key`; each placeholder appears once, and a key
    // missing from the template would make std::string::replace throw std::out_of_range.
    const auto put = [&html](std::string_view key, const std::string& value) {
        html.replace(html.find(key), key.size(), value);
    };
    put("@INTERVAL@", std::to_string(intervalMs));
    put("@COVERS@", std::to_string(coverCount));
    return html;
}

}  // namespace soak
