// Veloran's page script. It runs in the application's own script world of each document:
// it shares the DOM with the page but none of the page's globals, so the page can neither
// call it nor post on its behalf. It may run several times in one document; a later run
// only resets the search and announces the script again.
//
// Messages go to window.VeloranNavigation.postMessage as JSON texts; a long page's text goes
// in parts. Long work (reading and sending the text, marking matches, removing marks) runs in
// slices of a few milliseconds, one task each, so the page keeps drawing frames while it runs. Slices that change the DOM run one
// per frame and lay the page out before they end: the layout they cause is theirs to pay
// for, inside their time, not a long frame after them.
(function () {
  'use strict';

  var runtime = window.__veloranNavigationRuntime;
  if (runtime) {
    runtime.restart();
    return;
  }

  var options = window.__veloranNavigationOptions || {};
  var visualTop = options.scrollYIsVisualTop === true;

  var MARK_TAG = 'veloran-highlight';
  var CURRENT_ATTRIBUTE = 'data-veloran-current';
  var SLICE_MS = 10;
  // A slice that changes the DOM, with the layout it causes: most of a 16.7 ms frame, leaving
  // the rest for painting.
  var WRITE_SLICE_MS = 12;
  // A frame slice that did not come within this time is run anyway: a page in a view that is
  // not drawn gets no frames.
  var FRAME_WAIT_MS = 100;
  var MAX_TEXT_LENGTH = 4 * 1024 * 1024;
  // A text part is encoded and sent within a few milliseconds; a 4 MB text takes 64 parts.
  var TEXT_PART_LENGTH = 65536;
  var TEXT_CHANGE_DELAY_MS = 250;
  var SKIPPED_TAGS = {
    SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, HEAD: 1, TITLE: 1, META: 1, LINK: 1,
    IFRAME: 1, OBJECT: 1, EMBED: 1, CANVAS: 1, VIDEO: 1, AUDIO: 1, TEXTAREA: 1, INPUT: 1,
    SELECT: 1, OPTION: 1
  };
  var BLOCK_TAGS = {
    ADDRESS: 1, ARTICLE: 1, ASIDE: 1, BLOCKQUOTE: 1, BODY: 1, BR: 1, CAPTION: 1, DD: 1,
    DETAILS: 1, DIV: 1, DL: 1, DT: 1, FIELDSET: 1, FIGCAPTION: 1, FIGURE: 1, FOOTER: 1,
    FORM: 1, H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1, HEADER: 1, HR: 1, LI: 1, MAIN: 1,
    NAV: 1, OL: 1, P: 1, PRE: 1, SECTION: 1, SUMMARY: 1, TABLE: 1, TD: 1, TH: 1, TR: 1, UL: 1
  };
  var HTML_NAMESPACE = 'http://www.w3.org/1999/xhtml';

  // ---- Messages -------------------------------------------------------------------------

  // The benchmark's timeline: when it puts an array in the options as `timeline`, each slice
  // and each step of a search is noted there as [what, start, duration, detail]. The
  // application never sets it.
  function timeline() {
    var current = window.__veloranNavigationOptions;
    return current && Array.isArray(current.timeline) ? current.timeline : null;
  }

  function note(what, started, detail) {
    var entries = timeline();
    if (entries) entries.push([what, started, performance.now() - started, detail]);
  }

  function post(message) {
    var channel = window.VeloranNavigation;
    if (channel && typeof channel.postMessage === 'function') {
      channel.postMessage(JSON.stringify(message));
    }
  }

  // ---- Work in slices -------------------------------------------------------------------

  // One job at a time per kind; a job does a slice of work in step(deadline) and answers true
  // while there is more. Slices run as separate tasks. A job that changes the DOM
  // (`writes`) runs at the start of a frame while the page is drawn, so the page gets every
  // frame between two slices; one that only reads runs as plain tasks, back to back.
  var sliceChannel = new MessageChannel();
  var queuedJobs = [];
  var sliceScheduled = false;
  var frameRequest = 0;
  var frameTimer = 0;

  function schedule(job) {
    queuedJobs.push(job);
    scheduleSlice();
  }

  function scheduleSlice() {
    if (sliceScheduled || queuedJobs.length === 0) return;
    sliceScheduled = true;
    if (queuedJobs[0].writes && document.visibilityState === 'visible') {
      frameRequest = requestAnimationFrame(runSlice);
      frameTimer = setTimeout(runSlice, FRAME_WAIT_MS);
    } else {
      sliceChannel.port2.postMessage(0);
    }
  }

  sliceChannel.port1.onmessage = runSlice;

  function runSlice() {
    if (!sliceScheduled) return;
    sliceScheduled = false;
    if (frameRequest) cancelAnimationFrame(frameRequest);
    if (frameTimer) clearTimeout(frameTimer);
    frameRequest = 0;
    frameTimer = 0;
    var deadline = performance.now()
      + (queuedJobs.length > 0 && queuedJobs[0].writes ? WRITE_SLICE_MS : SLICE_MS);
    takePageMutations();
    while (queuedJobs.length > 0 && performance.now() < deadline) {
      var job = queuedJobs[0];
      var more = false;
      var stepStarted = performance.now();
      job.units = 0;
      try {
        more = job.step(deadline);
      } catch (error) {
        more = false;
      }
      note(job.kind, stepStarted, job.units);
      // What a job changed is ours, never the page's: a later job of this slice that looks
      // for page changes must not find it.
      dropOwnMutations();
      queuedJobs.shift();
      // Jobs that change the DOM take turns, so that removing old marks and making new ones
      // both reach the screen soon.
      if (more) {
        if (job.writes) queuedJobs.push(job);
        else queuedJobs.unshift(job);
      }
      // One step of DOM work per frame: its layout is done, the frame is the page's.
      if (job.writes) break;
    }
    scheduleSlice();
  }

  // Lays the page out now and answers how long that took.
  function layOut() {
    var started = performance.now();
    var root = document.documentElement;
    if (root) void root.offsetHeight;
    return performance.now() - started;
  }

  // How many units of DOM work fit in a slice, learnt from the slices before. A slice pays for
  // its script work per unit and for one layout, and on a long page most of a layout's cost is
  // there however few nodes changed (each block of the page is visited). The fixed part is
  // taken as the cheapest layout seen lately; the rest of the time is shared among the units.
  // Without that split a plain cost per unit shrinks the batches to a node or two per frame.
  function Batch() {
    this.size = 4;
    this.fixed = 0;
    this.perUnit = -1;
    this.layouts = [];
  }

  Batch.prototype.learn = function (units, work, layout, budget) {
    if (units === 0) return;
    this.layouts.push(layout);
    if (this.layouts.length > 16) this.layouts.shift();
    this.fixed = Math.min.apply(null, this.layouts);
    var perUnit = Math.max(0.005, (work + layout - this.fixed) / units);
    this.perUnit = this.perUnit < 0 ? perUnit : this.perUnit * 0.7 + perUnit * 0.3;
    var fits = Math.floor((budget - this.fixed) / this.perUnit);
    // Growth is bounded: one cheap slice must not promise a long one.
    this.size = Math.max(1, Math.min(fits, this.size * 2 + 4));
  };

  // Whether a slice that has done `units` may do one more before `deadline`: the first always,
  // then while the batch has room and the layout still fits.
  Batch.prototype.more = function (units, deadline) {
    return units === 0 || (units < this.size && performance.now() < deadline - this.fixed);
  };

  function cancelJobs(kind) {
    queuedJobs = queuedJobs.filter(function (job) { return job.kind !== kind; });
  }

  // ---- Scroll, zoom ---------------------------------------------------------------------

  var sent = { atTop: null, atEnd: null, zoomAllowed: null, pinchZoom: null };
  var stateUpdateScheduled = false;

  function scrollingElement() {
    return document.scrollingElement || document.documentElement;
  }

  function viewportTop() {
    var viewport = window.visualViewport;
    if (visualTop && viewport) return viewport.pageTop;
    return window.scrollY;
  }

  function viewportHeight() {
    var viewport = window.visualViewport;
    if (visualTop && viewport) return viewport.height;
    return window.innerHeight;
  }

  function zoomAllowed() {
    var meta = document.querySelector('meta[name="viewport" i]');
    if (!meta) return true;
    var content = (meta.getAttribute('content') || '').toLowerCase();
    var userScalable = /user-scalable\s*=\s*([a-z0-9.]+)/.exec(content);
    if (userScalable && (userScalable[1] === 'no' || userScalable[1] === '0')) return false;
    var maximumScale = /maximum-scale\s*=\s*([0-9.]+)/.exec(content);
    if (maximumScale && parseFloat(maximumScale[1]) <= 1) return false;
    return true;
  }

  function sendState(force) {
    var element = scrollingElement();
    if (!element) return;
    var top = viewportTop();
    var atTop = top <= 1;
    var atEnd = top + viewportHeight() >= element.scrollHeight - 1;
    if (force || atTop !== sent.atTop || atEnd !== sent.atEnd) {
      sent.atTop = atTop;
      sent.atEnd = atEnd;
      post({ type: 'scroll', atTop: atTop, atEnd: atEnd });
    }
    var allowed = zoomAllowed();
    if (force || allowed !== sent.zoomAllowed) {
      sent.zoomAllowed = allowed;
      post({ type: 'zoomAllowed', allowed: allowed });
    }
    var scale = window.visualViewport ? window.visualViewport.scale : 1;
    if (scale > 0 && (force || scale !== sent.pinchZoom)) {
      sent.pinchZoom = scale;
      post({ type: 'pinchZoom', zoom: scale });
    }
  }

  function scheduleStateUpdate() {
    if (stateUpdateScheduled) return;
    stateUpdateScheduled = true;
    setTimeout(function () {
      stateUpdateScheduled = false;
      sendState(false);
    }, 50);
  }

  // ---- Page text ------------------------------------------------------------------------

  var textVersion = 0;
  var textSentSinceChange = false;
  var textChangeTimer = 0;
  // The text last sent, as the nodes it was read from: nodes[i] starts at starts[i] and held
  // texts[i] then.
  var mapping = { version: 0, nodes: [], indexes: new Map(), starts: [], texts: [] };

  function isMark(node) {
    return node.nodeType === 1 && node.localName === MARK_TAG;
  }

  function acceptNode(node) {
    if (node.nodeType === 3) {
      return pieceNodes.has(node) ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT;
    }
    if (node.namespaceURI !== HTML_NAMESPACE || SKIPPED_TAGS[node.tagName] || isMark(node)) {
      return NodeFilter.FILTER_REJECT;
    }
    if (node.hidden) return NodeFilter.FILTER_REJECT;
    if (node.offsetParent === null && node !== document.body && node !== document.documentElement) {
      var style = getComputedStyle(node);
      if (style.display === 'none') return NodeFilter.FILTER_REJECT;
    }
    return NodeFilter.FILTER_SKIP;
  }

  function acceptBlock(node) {
    var result = acceptNode(node);
    if (node.nodeType === 1 && result === NodeFilter.FILTER_SKIP && BLOCK_TAGS[node.tagName]) {
      return NodeFilter.FILTER_ACCEPT;
    }
    return result;
  }

  function TextJob() {
    this.kind = 'text';
    this.restarts = 0;
    this.start();
  }

  TextJob.prototype.start = function () {
    var root = document.body || document.documentElement;
    this.walker = root ? document.createTreeWalker(root,
      NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, { acceptNode: acceptBlock }) : null;
    this.parts = [];
    this.length = 0;
    this.nodes = [];
    this.indexes = new Map();
    this.starts = [];
    this.texts = [];
    this.blocks = [];
    this.pendingBreak = false;
    this.dirty = false;
  };

  TextJob.prototype.addBreak = function () {
    if (this.length > 0 && this.parts[this.parts.length - 1] !== '\n') {
      this.parts.push('\n');
      this.length += 1;
    }
  };

  TextJob.prototype.step = function (deadline) {
    if (this.sending) return this.send(deadline);
    if (this.dirty && this.restarts < 3) {
      this.restarts += 1;
      this.start();
    }
    var walker = this.walker;
    var count = 0;
    while (walker && this.length < MAX_TEXT_LENGTH) {
      if ((++count & 31) === 0 && performance.now() >= deadline) return true;
      var node = walker.nextNode();
      if (!node) break;
      while (this.blocks.length > 0 && !this.blocks[this.blocks.length - 1].contains(node)) {
        this.blocks.pop();
        this.pendingBreak = true;
      }
      if (node.nodeType === 1) {
        this.blocks.push(node);
        this.pendingBreak = true;
        continue;
      }
      var text = fullText(node);
      if (text.length === 0) continue;
      if (this.pendingBreak) {
        this.addBreak();
        this.pendingBreak = false;
      }
      this.indexes.set(node, this.nodes.length);
      this.nodes.push(node);
      this.starts.push(this.length);
      this.texts.push(text);
      // The text is cut at its limit; the node keeps its whole text in the mapping.
      var room = MAX_TEXT_LENGTH - this.length;
      this.parts.push(text.length > room ? text.slice(0, room) : text);
      this.length += Math.min(text.length, room);
    }
    this.units = count;
    textVersion += 1;
    mapping = {
      version: textVersion, nodes: this.nodes, indexes: this.indexes, starts: this.starts,
      texts: this.texts
    };
    // Changes from now on are changes of the text being sent.
    textSentSinceChange = true;
    this.sending = {
      version: textVersion, count: Math.max(1, Math.ceil(this.length / TEXT_PART_LENGTH)),
      index: 0, part: 0, offset: 0
    };
    return true;
  };

  // Sends the text in parts of TEXT_PART_LENGTH characters, as many per slice as fit: one
  // message of a long page's whole text takes many frames to encode and send.
  TextJob.prototype.send = function (deadline) {
    var sending = this.sending;
    var parts = this.parts;
    while (sending.index < sending.count) {
      var pieces = [];
      var length = 0;
      // The last part takes what is left: the units that earlier parts handed on as well.
      var limit = sending.index + 1 < sending.count ? TEXT_PART_LENGTH : Infinity;
      while (length < limit && sending.part < parts.length) {
        var text = parts[sending.part];
        var piece = text.slice(sending.offset, sending.offset + limit - length);
        pieces.push(piece);
        length += piece.length;
        sending.offset += piece.length;
        if (sending.offset >= text.length) {
          sending.part += 1;
          sending.offset = 0;
        }
      }
      var started = performance.now();
      var body = pieces.join('');
      // A part ends on a code point: the high half of a pair that the limit splits goes with
      // the next part.
      if (length > 1 && sending.index + 1 < sending.count && isHighSurrogate(body, length - 1)) {
        body = body.slice(0, length - 1);
        length -= 1;
        if (sending.offset === 0) {
          sending.part -= 1;
          sending.offset = parts[sending.part].length - 1;
        } else {
          sending.offset -= 1;
        }
      }
      var message = { type: 'text', version: sending.version, text: wellFormed(body) };
      if (sending.count > 1) {
        message.part = sending.index;
        message.parts = sending.count;
      }
      post(message);
      sending.index += 1;
      this.units += length;
      var spent = performance.now() - started;
      note('post', started, length);
      // Another part only when one more like this one still fits.
      sending.cost = Math.max(spent, (sending.cost || 0) * 0.5);
      if (sending.index < sending.count && performance.now() + sending.cost >= deadline) {
        return true;
      }
    }
    return false;
  };

  function isHighSurrogate(text, index) {
    var unit = text.charCodeAt(index);
    return unit >= 0xD800 && unit <= 0xDBFF;
  }

  // A lone surrogate cannot travel as text: it goes as U+FFFD, one code unit for one, so that
  // every offset stays as it is.
  var LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

  function wellFormed(text) {
    return text.replace(LONE_SURROGATE, '\uFFFD');
  }

  function requestText() {
    cancelJobs('text');
    schedule(new TextJob());
  }

  function noteTextChange() {
    queuedJobs.forEach(function (job) {
      if (job.kind === 'text') job.dirty = true;
    });
    if (!textSentSinceChange || textChangeTimer) return;
    textChangeTimer = setTimeout(function () {
      textChangeTimer = 0;
      if (!textSentSinceChange) return;
      textSentSinceChange = false;
      post({ type: 'textChanged' });
    }, TEXT_CHANGE_DELAY_MS);
  }

  // ---- Highlights -----------------------------------------------------------------------

  // Each highlighted text node keeps its head; the rest of its text follows it as marks and
  // plain pieces, which removal folds back into the node.
  var highlighted = new Map(); // text node -> the nodes inserted after it
  var pieceNodes = new WeakSet(); // plain pieces made by splitting
  var headOf = new WeakMap(); // inserted node -> the text node it was split from
  var marksByRange = [];
  var highlightVersion = -1;
  var currentIndex = -1;
  var styleSheet = null;

  function fullText(node) {
    var inserted = highlighted.get(node);
    if (!inserted) return node.data;
    var text = node.data;
    for (var i = 0; i < inserted.length; i++) text += inserted[i].textContent;
    return text;
  }

  function installStyle() {
    if (styleSheet || typeof CSSStyleSheet !== 'function' || !('adoptedStyleSheets' in document)) {
      return;
    }
    try {
      styleSheet = new CSSStyleSheet();
      styleSheet.replaceSync(
        MARK_TAG + '{background-color:#ffe066 !important;color:#000 !important;' +
        '}' +
        MARK_TAG + '[' + CURRENT_ATTRIBUTE + ']{background-color:#ff9632 !important;}');
      document.adoptedStyleSheets = document.adoptedStyleSheets.concat([styleSheet]);
    } catch (error) {
      styleSheet = null;
    }
  }

  function removeStyle() {
    if (!styleSheet) return;
    var sheet = styleSheet;
    styleSheet = null;
    try {
      document.adoptedStyleSheets = document.adoptedStyleSheets.filter(function (s) {
        return s !== sheet;
      });
    } catch (error) {
      // The page replaced the list; our sheet is gone with it.
    }
  }

  function styleMark(mark) {
    if (!styleSheet) {
      mark.style.setProperty('background-color', '#ffe066', 'important');
      mark.style.setProperty('color', '#000', 'important');
    }
  }

  function styleCurrent(mark, current) {
    if (current) mark.setAttribute(CURRENT_ATTRIBUTE, '');
    else mark.removeAttribute(CURRENT_ATTRIBUTE);
    if (!styleSheet) {
      mark.style.setProperty('background-color', current ? '#ff9632' : '#ffe066', 'important');
    }
  }

  function restoreNode(node, inserted) {
    var parent = node.parentNode;
    var intact = parent !== null;
    for (var i = 0; intact && i < inserted.length; i++) {
      intact = inserted[i].parentNode === parent;
    }
    if (intact) {
      node.data = fullText(node);
      for (var j = 0; j < inserted.length; j++) parent.removeChild(inserted[j]);
    } else {
      // The page moved things; unwrap what is left of ours and keep the page's changes.
      for (var k = 0; k < inserted.length; k++) {
        var piece = inserted[k];
        if (isMark(piece) && piece.parentNode) {
          piece.parentNode.replaceChild(document.createTextNode(piece.textContent), piece);
        }
      }
    }
    highlighted.delete(node);
  }

  // Removes the marks that exist when it is made; marks made later are not its business.
  // Those on screen go first, then the others outwards from them.
  function ClearJob() {
    this.kind = 'clear';
    this.writes = true;
    this.entries = Array.from(highlighted.entries());
    this.index = 0;
    this.batch = new Batch();
    this.ordered = false;
  }

  ClearJob.prototype.order = function () {
    this.ordered = true;
    var map = mapping;
    var span = visibleSpan(map);
    if (!span) return;
    var centre = (span[0] + span[1]) / 2;
    var reach = (span[1] - span[0]) / 2;
    var distances = new Map();
    this.entries.forEach(function (entry) {
      var index = map.indexes.get(entry[0]);
      var distance = index === undefined ? Infinity : Math.abs(index - centre);
      distances.set(entry, distance <= reach ? 0 : distance);
    });
    this.entries.sort(function (a, b) { return distances.get(a) - distances.get(b); });
  };

  ClearJob.prototype.step = function (deadline) {
    // The layout is read before this slice writes anything.
    if (!this.ordered) this.order();
    var started = performance.now();
    var units = 0;
    // The clock is read before each node too: the first slices do not know the cost yet.
    while (this.index < this.entries.length && this.batch.more(units, deadline)) {
      var entry = this.entries[this.index++];
      if (highlighted.get(entry[0]) === entry[1]) {
        restoreNode(entry[0], entry[1]);
        units += 1;
      }
    }
    var work = performance.now() - started;
    var layout = units > 0 ? layOut() : 0;
    this.units = units;
    this.batch.learn(units, work, layout, deadline - started);
    if (this.index < this.entries.length) return true;
    if (highlighted.size === 0) removeStyle();
    return false;
  };

  // Finds the first node of the mapping whose text ends after `offset`.
  function nodeIndexAt(map, offset) {
    var starts = map.starts;
    var low = 0;
    var high = starts.length - 1;
    var found = starts.length;
    while (low <= high) {
      var middle = (low + high) >> 1;
      if (starts[middle] + map.texts[middle].length > offset) {
        found = middle;
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
    return found;
  }

  function nodeStillMatches(map, index) {
    var node = map.nodes[index];
    return node.isConnected && fullText(node) === map.texts[index];
  }

  // The first position in the ascending `values` whose value is at least `value`.
  function lowerBound(values, value) {
    var low = 0;
    var high = values.length;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (values[middle] < value) low = middle + 1;
      else high = middle;
    }
    return low;
  }

  // The mapping's index of the text node that `node` is or was split from, or -1.
  function mappedIndexOf(map, node) {
    if (!node) return -1;
    if (node.nodeType === 3 && node.parentNode && isMark(node.parentNode)) node = node.parentNode;
    var index = map.indexes.get(headOf.get(node) || node);
    return index === undefined ? -1 : index;
  }

  // Marks the ranges of the text that `mapping` holds now. The nodes on screen come first,
  // then the others outwards from them, so what the reader sees and what is next to it are
  // marked long before the far end of a long page.
  function HighlightJob(ranges) {
    this.kind = 'highlight';
    this.writes = true;
    this.map = mapping;
    this.ranges = ranges;
    this.done = new Set(); // node indexes already marked
    this.invalid = false;
    this.nodes = this.nodesWithRanges(); // ascending node indexes
    this.visible = null; // [first, last] positions in `nodes` on screen, marked first
    this.below = 0; // next position in `nodes` going down
    this.above = -1; // next position going up
    this.downwards = true;
    this.recentre = false; // the page scrolled: find what is on screen again
    this.batch = new Batch();
  }

  HighlightJob.prototype.nodesWithRanges = function () {
    var map = this.map;
    var nodes = [];
    for (var r = 0; r < this.ranges.length; r++) {
      var range = this.ranges[r];
      var n = Math.max(nodeIndexAt(map, range[0]), nodes.length ? nodes[nodes.length - 1] : 0);
      for (; n < map.nodes.length && map.starts[n] < range[1]; n++) {
        if (nodes.length === 0 || nodes[nodes.length - 1] < n) nodes.push(n);
      }
    }
    return nodes;
  };

  // The span of mapped nodes that the viewport shows, or null when it cannot tell. It reads
  // the layout, so it runs before a slice's writes.
  function visibleSpan(map) {
    if (typeof document.caretRangeFromPoint !== 'function') return null;
    var first = -1;
    var last = -1;
    var x = Math.max(1, Math.floor(window.innerWidth / 2));
    var height = window.innerHeight;
    var rows = [1, height / 4, height / 2, height * 3 / 4, height - 2];
    for (var i = 0; i < rows.length; i++) {
      var range = document.caretRangeFromPoint(x, Math.max(1, Math.floor(rows[i])));
      var index = mappedIndexOf(map, range && range.startContainer);
      if (index < 0) continue;
      if (first < 0 || index < first) first = index;
      if (index > last) last = index;
    }
    return first >= 0 ? [first, last] : null;
  }

  // Starts again from what is on screen now; without an answer it goes on where it was.
  HighlightJob.prototype.centre = function () {
    var span = visibleSpan(this.map);
    if (!span) return;
    var from = lowerBound(this.nodes, span[0]);
    var to = lowerBound(this.nodes, span[1] + 1) - 1;
    this.visible = [from, to];
    this.below = to + 1;
    this.above = from - 1;
  };

  // The next node to mark, or -1 when all are.
  HighlightJob.prototype.nextNode = function () {
    var nodes = this.nodes;
    var index;
    var visible = this.visible;
    while (visible && visible[0] <= visible[1]) {
      index = nodes[visible[0]++];
      if (!this.done.has(index)) return index;
    }
    this.visible = null;
    while (this.below < nodes.length || this.above >= 0) {
      var down = this.above < 0 || (this.below < nodes.length && this.downwards);
      this.downwards = !this.downwards;
      index = down ? nodes[this.below++] : nodes[this.above--];
      if (!this.done.has(index)) return index;
    }
    return -1;
  };

  // The pieces [localStart, localEnd, rangeIndex] of every range that touches node `index`.
  HighlightJob.prototype.piecesOf = function (index) {
    var start = this.map.starts[index];
    var end = start + this.map.texts[index].length;
    var ranges = this.ranges;
    var low = 0;
    var high = ranges.length - 1;
    var first = ranges.length;
    while (low <= high) {
      var middle = (low + high) >> 1;
      if (ranges[middle][1] > start) {
        first = middle;
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
    var pieces = [];
    for (var r = first; r < ranges.length && ranges[r][0] < end; r++) {
      pieces.push([Math.max(ranges[r][0], start) - start, Math.min(ranges[r][1], end) - start, r]);
    }
    return pieces;
  };

  HighlightJob.prototype.markNode = function (index) {
    if (this.done.has(index)) return;
    this.done.add(index);
    if (!nodeStillMatches(this.map, index)) {
      this.invalid = true;
      return;
    }
    var node = this.map.nodes[index];
    var pieces = this.piecesOf(index);
    if (pieces.length === 0) return;
    if (highlighted.has(node)) restoreNode(node, highlighted.get(node));
    var data = node.data;
    var fragment = document.createDocumentFragment();
    var inserted = [];
    var position = pieces[0][0];
    for (var i = 0; i < pieces.length; i++) {
      var piece = pieces[i];
      if (piece[0] > position) {
        var gap = document.createTextNode(data.slice(position, piece[0]));
        pieceNodes.add(gap);
        fragment.appendChild(gap);
        inserted.push(gap);
      }
      var mark = document.createElement(MARK_TAG);
      mark.textContent = data.slice(piece[0], piece[1]);
      styleMark(mark);
      if (piece[2] === currentIndex) styleCurrent(mark, true);
      (marksByRange[piece[2]] || (marksByRange[piece[2]] = [])).push(mark);
      fragment.appendChild(mark);
      inserted.push(mark);
      position = piece[1];
    }
    if (position < data.length) {
      var tail = document.createTextNode(data.slice(position));
      pieceNodes.add(tail);
      fragment.appendChild(tail);
      inserted.push(tail);
    }
    for (var k = 0; k < inserted.length; k++) headOf.set(inserted[k], node);
    node.data = data.slice(0, pieces[0][0]);
    node.parentNode.insertBefore(fragment, node.nextSibling);
    highlighted.set(node, inserted);
  };

  HighlightJob.prototype.markRange = function (rangeIndex) {
    var range = this.ranges[rangeIndex];
    if (!range) return;
    var map = this.map;
    for (var n = nodeIndexAt(map, range[0]); n < map.nodes.length && map.starts[n] < range[1]; n++) {
      this.markNode(n);
    }
  };

  HighlightJob.prototype.step = function (deadline) {
    if (this.recentre) {
      this.recentre = false;
      this.centre();
    }
    var started = performance.now();
    var units = 0;
    var index = 0;
    // The clock is read before each node too: the first slices do not know the cost yet.
    while (this.batch.more(units, deadline) && (index = this.nextNode()) >= 0) {
      this.markNode(index);
      units += 1;
    }
    var work = performance.now() - started;
    var layout = units > 0 ? layOut() : 0;
    if (units > 0) note('layout', performance.now() - layout, units);
    this.units = units;
    this.batch.learn(units, work, layout, deadline - started);
    if (index >= 0) return true;
    if (this.invalid) post({ type: 'stale' });
    return false;
  };

  function scrollToCurrent() {
    var marks = marksByRange[currentIndex];
    if (!marks || marks.length === 0) return false;
    marks[0].scrollIntoView({ block: 'center', inline: 'nearest' });
    return true;
  }

  function setCurrentIndex(index, scroll, job) {
    var previous = marksByRange[currentIndex];
    if (previous) previous.forEach(function (mark) { styleCurrent(mark, false); });
    currentIndex = index;
    if (index < 0) return;
    // The current match is marked at once, ahead of the others.
    if (job) job.markRange(index);
    var marks = marksByRange[index];
    if (marks) marks.forEach(function (mark) { styleCurrent(mark, true); });
    if (scroll) scrollToCurrent();
  }

  function activeHighlightJob() {
    for (var i = 0; i < queuedJobs.length; i++) {
      if (queuedJobs[i] instanceof HighlightJob) return queuedJobs[i];
    }
    return null;
  }

  var gathering = null; // the parts of a highlight call so far

  // Adds one part; answers every range once the last part is in, else null. A part out of
  // turn drops the call, and the application is told its highlights are stale.
  function gatherRanges(version, ranges, part, parts) {
    if (part === 0) gathering = { version: version, parts: parts, next: 0, ranges: [] };
    if (!gathering || gathering.version !== version || gathering.parts !== parts ||
        gathering.next !== part || !Array.isArray(ranges)) {
      gathering = null;
      post({ type: 'stale' });
      return null;
    }
    for (var i = 0; i < ranges.length; i++) gathering.ranges.push(ranges[i]);
    gathering.next += 1;
    if (gathering.next < parts) return null;
    var all = gathering.ranges;
    gathering = null;
    return all;
  }

  function clearMarks() {
    gathering = null;
    cancelJobs('highlight');
    cancelJobs('clear');
    marksByRange = [];
    currentIndex = -1;
    highlightVersion = -1;
    if (highlighted.size > 0) schedule(new ClearJob());
  }

  // ---- Mutations ------------------------------------------------------------------------

  function insideHead(node) {
    return document.head && document.head.contains(node);
  }

  function carriesText(node) {
    if (node.nodeType === 3) return node.data.length > 0;
    if (node.nodeType !== 1) return false;
    if (SKIPPED_TAGS[node.tagName] || isMark(node)) return false;
    return node.firstChild !== null;
  }

  function handlePageMutations(records) {
    var textChanged = false;
    var metaChanged = false;
    for (var i = 0; i < records.length; i++) {
      var record = records[i];
      var target = record.target;
      if (insideHead(target)) {
        metaChanged = true;
        continue;
      }
      if (record.type === 'characterData') {
        textChanged = true;
      } else if (record.type === 'childList') {
        for (var a = 0; !textChanged && a < record.addedNodes.length; a++) {
          textChanged = carriesText(record.addedNodes[a]);
        }
        for (var r = 0; !textChanged && r < record.removedNodes.length; r++) {
          textChanged = carriesText(record.removedNodes[r]);
        }
      }
    }
    if (textChanged) noteTextChange();
    if (textChanged || metaChanged) scheduleStateUpdate();
  }

  var observer = new MutationObserver(handlePageMutations);

  function takePageMutations() {
    var records = observer.takeRecords();
    if (records.length > 0) handlePageMutations(records);
  }

  // Our own changes are taken from the observer before it reports them.
  function dropOwnMutations() {
    observer.takeRecords();
  }

  // ---- The page object ------------------------------------------------------------------

  var page = {
    scrollToEdge: function (end) {
      var element = scrollingElement();
      window.scrollTo(window.scrollX, end ? element.scrollHeight : 0);
      scheduleStateUpdate();
    },
    scrollPage: function (direction) {
      var step = Math.max(1, viewportHeight() * 0.9);
      window.scrollBy(0, direction < 0 ? -step : step);
      scheduleStateUpdate();
    },
    highlight: function (version, ranges, current, scroll, part, parts) {
      note('highlightCall', performance.now(), Array.isArray(ranges) ? ranges.length : -1);
      // Many ranges come in parts, in order; the marks are made once the last one is here.
      if (typeof parts === 'number' && parts > 1) {
        var gathered = gatherRanges(version, ranges, part, parts);
        if (!gathered) return;
        ranges = gathered;
      }
      clearMarks();
      if (version !== mapping.version || !Array.isArray(ranges)) {
        post({ type: 'stale' });
        return;
      }
      highlightVersion = version;
      if (ranges.length === 0) return;
      installStyle();
      var job = new HighlightJob(ranges);
      // Marks are made after the old ones are gone; the current one comes first.
      var first = {
        kind: 'highlight',
        step: function () {
          takePageMutations();
          setCurrentIndex(typeof current === 'number' ? current : -1, scroll === true, job);
          job.centre();
          dropOwnMutations();
          return false;
        }
      };
      schedule(first);
      schedule(job);
    },
    setCurrent: function (version, index, scroll) {
      if (version !== highlightVersion) {
        post({ type: 'stale' });
        return;
      }
      takePageMutations();
      setCurrentIndex(index, scroll === true, activeHighlightJob() || new HighlightJob([]));
      dropOwnMutations();
    },
    clearSearch: function () {
      clearMarks();
    },
    requestText: function () {
      note('requestTextCall', performance.now(), 0);
      requestText();
    }
  };

  function restart() {
    clearMarks();
    cancelJobs('text');
    textSentSinceChange = false;
    textVersion += 1;
    mapping = { version: textVersion, nodes: [], indexes: new Map(), starts: [], texts: [] };
    post({ type: 'ready' });
    sendState(true);
  }

  // What is on screen is marked first, also after the reader scrolls.
  function noteScroll() {
    var job = activeHighlightJob();
    if (job) job.recentre = true;
    scheduleStateUpdate();
  }

  function start() {
    observer.observe(document, { childList: true, characterData: true, subtree: true });
    window.addEventListener('scroll', noteScroll, { passive: true, capture: true });
    window.addEventListener('resize', scheduleStateUpdate, { passive: true });
    if (window.visualViewport) {
      window.visualViewport.addEventListener('resize', scheduleStateUpdate, { passive: true });
      window.visualViewport.addEventListener('scroll', scheduleStateUpdate, { passive: true });
    }
    if (typeof ResizeObserver === 'function' && document.documentElement) {
      new ResizeObserver(scheduleStateUpdate).observe(document.documentElement);
    }
    post({ type: 'ready' });
    sendState(true);
  }

  Object.defineProperty(window, '__veloranNavigation', { value: Object.freeze(page) });
  Object.defineProperty(window, '__veloranNavigationRuntime', {
    value: Object.freeze({ restart: restart })
  });
  start();
})();
