#include "page/dom_script.h"

using namespace Qt::StringLiterals;

namespace page {

namespace {

// Handles: each node handed out gets a number, kept per document in a registry that holds the
// nodes weakly; a new document starts a new registry under a new token, so a handle of the old
// one is refused. Every operation answers {ok, v} or {ok: false, e}: nothing escapes as a throw.
constexpr char16_t library[] = uR"JS(
(() => {
if (globalThis.__lumbra) return;
class Refusal extends Error {}
const fail = (m) => { throw new Refusal(m); };
const reg = { doc: null, token: '', next: 1, byId: new Map(), ids: new WeakMap() };
const gone = new FinalizationRegistry((held) => {
  if (held.token === reg.token) reg.byId.delete(held.id);
});
const current = () => {
  if (reg.doc !== document) {
    reg.doc = document;
    reg.token = Date.now().toString(36) + '.' + Math.random().toString(36).slice(2);
    reg.byId = new Map();
    reg.ids = new WeakMap();
  }
};
const requireDocument = () => {
  current();
  if (!(document instanceof HTMLDocument)) fail('the page has no HTML document');
};
const handle = (node) => {
  let id = reg.ids.get(node);
  if (id === undefined) {
    id = reg.next++;
    reg.ids.set(node, id);
    reg.byId.set(id, new WeakRef(node));
    gone.register(node, { token: reg.token, id });
  }
  return { d: reg.token, i: id };
};
const node = (h) => {
  requireDocument();
  if (!h || h.d !== reg.token) fail('the node belongs to a document that is gone');
  const ref = reg.byId.get(h.i);
  const n = ref && ref.deref();
  if (!n) fail('the node is gone');
  return n;
};
// document.all.item(id, 0): the first element in document order whose id or name is the text.
const find = (id) => {
  if (id === '') return null;
  const byId = document.getElementById(id);
  const byName = document.getElementsByName(id)[0] || null;
  if (!byId || !byName) return byId || byName;
  return (byId.compareDocumentPosition(byName) & 2) ? byName : byId;
};
const requireElement = (id) => find(id) || fail('no element "' + id + '"');
const trim = (s) => s.replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, '');
const text = (v, what) => (typeof v === 'string') ? v : fail('the node has no ' + what);
const member = (n, m) => {
  switch (m) {
  case 'innerText': return text(n.innerText, 'innerText');
  case 'innerHTML': return text(n.innerHTML, 'innerHTML');
  case 'className': {
    const c = n.className;
    return text((c && typeof c === 'object' && 'baseVal' in c) ? c.baseVal : c, 'className');
  }
  }
  return fail('unknown member');
};
const kids = (n) => n.children || fail('the node has no children collection');
const attribute = (n, name) => {
  if (!n || typeof n.getAttribute !== 'function') fail('the node has no attributes');
  let raw = n.getAttribute(name);
  if (raw === null) {
    const lower = name.toLowerCase();
    for (const a of n.attributes) {
      if (a.name.toLowerCase() === lower) { raw = a.value; break; }
    }
  }
  if (raw === null) fail('no attribute "' + name + '"');
  let v = raw;
  const lname = name.toLowerCase();
  // Addresses come back resolved against the page, as the page's links would follow them. An empty
  // one stays empty: resolved, it would name the page itself.
  if ((lname === 'href' || lname === 'src') && trim(raw) !== '') {
    try { v = new URL(raw, n.baseURI).href; } catch (e) { v = raw; }
  }
  return trim(v);
};
const firstChild = (n) => n.firstChild || fail('the node has no first child');
const readOne = (r) => {
  try {
    let n = requireElement(r.id);
    for (let s = 0; s < r.s; ++s) n = firstChild(n);
    return { v: r.m === 'attribute' ? attribute(n, r.a) : member(n, r.m) };
  } catch (e) {
    return { e: String(e && e.message || e) };
  }
};
// Watch: a read the host means to answer again from its copy is kept here with its answer. After
// a change in or around an element such a read asks for, the kept reads are done again, and when an
// answer differs one console message tells the host, which then drops its copies, as this side
// drops what it kept. Whatever might change a read counts: the element's own subtree, its id or
// name, the attributes of its ancestors (a class or style that hides it), elements with its id or
// name coming or going, and style sheets. A page that writes the same text again (a clock that
// stands still) changes no answer and sends nothing. The message carries nothing; a page that
// sends it itself only causes another read.
const watch = { ids: new Set(), kept: new Map(), doc: null, observer: null };
const isWatched = (e) => watch.ids.has(e.id) || watch.ids.has(e.getAttribute('name'));
const insideWatched = (n) => {
  for (let e = n.nodeType === 1 ? n : n.parentElement; e; e = e.parentElement) {
    if (isWatched(e)) return true;
  }
  return false;
};
const holdsWatched = (e) => {
  if (isWatched(e)) return true;
  for (const id of watch.ids) {
    const q = CSS.escape(id);
    if (e.querySelector('[id="' + q + '"],[name="' + q + '"]')) return true;
  }
  return false;
};
const isStyle = (n) => n.nodeType === 1 && (n.tagName === 'STYLE' || n.tagName === 'LINK');
// A page that writes what is already there (a clock that sets the same text four times a second
// while paused) changes nothing, and answers are not worked out again for it.
const textOf = (nodes) => {
  let text = '';
  for (const n of nodes) {
    if (n.nodeType !== 3) return null;
    text += n.data;
  }
  return text;
};
const changesNothing = (r) => {
  if (r.type === 'attributes') return r.oldValue === r.target.getAttribute(r.attributeName);
  if (r.type === 'characterData') return r.oldValue === r.target.data;
  const removed = textOf(r.removedNodes);
  return removed !== null && removed === textOf(r.addedNodes);
};
const matters = (r) => {
  if (changesNothing(r)) return false;
  if (r.type === 'attributes' && (r.attributeName === 'id' || r.attributeName === 'name')) return true;
  const t = r.target;
  if (insideWatched(t) || isStyle(t) || (t.parentElement && isStyle(t.parentElement))) return true;
  if (r.type === 'attributes') {
    for (const id of watch.ids) {
      const e = find(id);
      if (e && t.contains(e)) return true;
    }
    return false;
  }
  if (r.type === 'childList') {
    for (const list of [r.addedNodes, r.removedNodes]) {
      for (const n of list) {
        if (n.nodeType === 1 && (isStyle(n) || holdsWatched(n))) return true;
      }
    }
  }
  return false;
};
const answerOf = (key) => {
  try {
    const req = JSON.parse(key);
    return JSON.stringify(ops[req.op](...req.args));
  } catch (e) {
    return null;
  }
};
const anyAnswerChanged = () => {
  for (const [key, answer] of watch.kept) {
    if (answerOf(key) !== answer) return true;
  }
  return false;
};
// A media element that starts, stops, jumps or stalls changes the position a lyric read gives,
// which no document change shows.
const mediaEvents = ['play', 'playing', 'pause', 'waiting', 'seeked', 'ratechange', 'ended', 'emptied'];
const mediaChanged = () => {
  if (watch.kept.size === 0) return;
  watch.kept.clear();
  console.log('__LUMBRA_CHANGE_MARK__');
};
const arm = () => {
  if (watch.doc === document) return;
  if (watch.observer) watch.observer.disconnect();
  watch.doc = document;
  watch.kept.clear();
  for (const type of mediaEvents) document.addEventListener(type, mediaChanged, true);
  watch.observer = new MutationObserver((records) => {
    if (watch.kept.size > 0 && records.some(matters) && anyAnswerChanged()) {
      watch.kept.clear();
      console.log('__LUMBRA_CHANGE_MARK__');
    }
  });
  watch.observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true,
                                    attributeOldValue: true, characterDataOldValue: true });
};
const idsRead = { read: (reads) => reads.map((r) => r.id), lyrics: (id, reads) => [id, ...reads.map((r) => r.id)] };
// Keeps a read and its answer; only reads that change nothing in the page can be kept.
const keep = (req, v) => {
  const ids = idsRead[req.op];
  if (!ids) fail('this operation cannot be kept');
  arm();
  for (const id of ids(...req.args)) if (typeof id === 'string' && id !== '') watch.ids.add(id);
  const key = JSON.stringify({ op: req.op, args: req.args });
  watch.kept.delete(key);
  watch.kept.set(key, JSON.stringify(v));
  if (watch.kept.size > 16) watch.kept.delete(watch.kept.keys().next().value);
};
// A lyric line: its text and class, and the word stamps and translation the page gives it, if any.
const lyricLine = (e) => {
  const line = [member(e, 'innerText'), member(e, 'className')];
  const words = e.getAttribute('data-words'), translation = e.getAttribute('data-translation');
  if (words !== null || translation !== null) line.push(words || '', translation || '');
  return line;
};
// The song's position (ms) and whether it moves on, where the page plays the song in a media
// element of the document: the one playing, else the first.
const mediaClock = () => {
  const all = document.querySelectorAll('audio, video');
  if (all.length === 0) return null;
  let m = all[0];
  for (const e of all) if (!e.paused) { m = e; break; }
  if (!isFinite(m.currentTime)) return null;
  const running = !m.paused && !m.ended && m.readyState >= 3 && m.playbackRate > 0;
  return { ms: Math.round(m.currentTime * 1000), running };
};
const ops = {
  document: () => { requireDocument(); return handle(document); },
  byId: (id) => { requireDocument(); const e = find(id); return e ? handle(e) : null; },
  attr: (h, name) => attribute(node(h), name),
  clickLink: (t) => {
    requireDocument();
    const links = document.links;
    for (let i = 0; i < links.length; ++i) {
      if (links[i].innerText === t) { links[i].click(); return true; }
    }
    return false;
  },
  member: (h, m) => member(node(h), m),
  childCount: (h) => kids(node(h)).length,
  childAt: (h, i) => {
    const c = kids(node(h));
    return (i >= 0 && i < c.length) ? handle(c[i]) : fail('no child at ' + i);
  },
  children: (h) => Array.from(kids(node(h)), handle),
  click: (h) => {
    const n = node(h);
    if (typeof n.click !== 'function') fail('the node cannot be clicked');
    n.click();
    return null;
  },
  firstchild: (h) => handle(firstChild(node(h))),
  read: (reads) => { requireDocument(); return reads.map(readOne); },
  lyrics: (id, reads, max) => {
    requireDocument();
    let lines = null, error = '';
    try {
      const c = kids(requireElement(id));
      const n = Math.min(c.length, max);
      lines = [];
      for (let i = 0; i < n; ++i) lines.push(lyricLine(c[i]));
    } catch (e) {
      error = String(e && e.message || e);
    }
    return { lines, error, extra: lines ? reads.map(readOne) : [], media: lines ? mediaClock() : null };
  },
};
globalThis.__lumbra = {
  run: (req) => {
    try {
      const op = ops[req.op];
      if (!op) fail('unknown operation');
      const v = op(...req.args);
      if (req.keep) keep(req, v);
      return { ok: true, v: v === undefined ? null : v, w: req.keep === true && watch.doc === document };
    } catch (e) {
      return { ok: false, e: String(e && e.message || e) };
    }
  },
};
})();
)JS";

}  // namespace

// Gives the script text used in two places: JsBridge::install inserts it as a DocumentReady
// script, and JsBridge::requestScript prepends it to a request when the page had no __lumbra yet.
// Because the script returns early once __lumbra exists, running it again through either path
// leaves the existing registry and kept reads as they were. Only the read and lyrics operations
// can be kept; asking to keep any other makes run answer with an error.
const QString& domLibrary()
{
    // Built once, on the first call, as a function-local static whose initialisation C++ makes
    // thread-safe. The replace swaps the placeholder word in the script for kChangeMark. The
    // placeholder appears only in the two console.log calls, in mediaChanged and in the observer,
    // so nothing else in the script is rewritten, and the script logs exactly the text the header
    // publishes; changing the mark means editing only the header.
    static const QString script =
        QString::fromUtf16(library).replace(u"__LUMBRA_CHANGE_MARK__"_s, kChangeMark.toString());
    // The reference stays valid for the rest of the program, so callers may hold it or concatenate
    // it without the text being rebuilt. Every request sent with the library carries the whole
    // script, while the usual path sends only the short __lumbra.run expression.
    return script;
}

}  // namespace page
