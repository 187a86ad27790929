// SPDX-License-Identifier: Apache-2.0
// The live page itself: it fetches the picture and the values again whenever the card
// announces a new version (server-sent events; the browser reconnects by itself), and
// keeps the version on show in window.panelVersion.
#pragma once

namespace cardsim::panel {

// Shows the panel in a browser and follows it through the event stream, where each message carries
// a version number. show() asks for JSON and picture with that number in the query, so each
// version has its own URL. The picture loads off screen and is swapped in when complete, so the
// old one stays visible meanwhile; if version 4 finishes after 5 was announced, it is dropped.
// window.panelVersion changes with the swap, not with the announcement. The texts need
// model.listed and log in the JSON; the initial {} has neither, and the resulting error is
// swallowed until the next event.
inline constexpr const char* kLivePageHtml = R"HTML(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>tavex-cardsim panel</title>
<style>
  body { background: #15171a; color: #d8d8d8; font: 14px/1.4 monospace; margin: 16px; }
  h1 { font-size: 16px; margin: 0 0 12px 0; }
  h2 { font-size: 14px; margin: 16px 0 6px 0; color: #9ab; }
  #panel { display: block; image-rendering: pixelated; max-width: 100%; }
  .columns { display: flex; gap: 32px; flex-wrap: wrap; }
  .columns > div { flex: 1 1 420px; min-width: 0; }
  pre { white-space: pre-wrap; margin: 0; }
  #state { color: #7a8; }
</style>
</head>
<body>
<h1>tavex-cardsim: the panel <span id="state">connecting</span></h1>
<img id="panel" src="panel.png?v=0" alt="the panel">
<div class="columns">
  <div><h2>What the panel shows, and the values it cannot draw</h2><pre id="listed"></pre></div>
  <div><h2>Commands (newest last)</h2><pre id="log"></pre></div>
</div>
<script>
window.panelVersion = 0;
const picture = document.getElementById('panel');
const state = document.getElementById('state');
let wanted = 0;
function show(version) {
  wanted = version;
  fetch('panel.json?v=' + version).then(r => r.json()).then(j => {
    document.getElementById('listed').textContent = j.model.listed.join('\n');
    document.getElementById('log').textContent = j.log.join('\n');
  }).catch(() => {});
  const next = new Image();
  next.onload = () => {
    if (version < wanted) return;
    picture.src = next.src;
    window.panelVersion = version;
  };
  next.src = 'panel.png?v=' + version;
}
const events = new EventSource('events');
events.onopen = () => { state.textContent = 'live'; };
events.onerror = () => { state.textContent = 'reconnecting'; };
events.onmessage = e => show(Number(e.data));
</script>
</body>
</html>
)HTML";

}  // namespace cardsim::panel
