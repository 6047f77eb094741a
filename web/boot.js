// Inlined into the page's head (make_site.py), so it runs whatever else arrives. The module comes
// in the page itself, as the text of its last script (the page is the one trip over the network),
// which hands it to vellorinModuleArrived: compiled at once, while the loader gets the window ready
// (module.js takes the compiled module). When the page does not arrive whole (a dropped
// connection), the page says so and offers to load it again, rather than leave an empty canvas.
(function() {
  var arrived = null, whole = false;
  window.vellorinModule = new Promise(function(resolve) { arrived = resolve; });
  // Each character of `text` is one byte of the module plus one (make_site.py).
  window.vellorinModuleArrived = function(text) {
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i) - 1;
    whole = true;
    arrived(WebAssembly.compile(bytes));
  };
  var failed = false;
  window.vellorinFailed = function() {
    if (failed) return;
    failed = true;
    var notice = document.getElementById('failed');
    var again = document.createElement('button');
    again.id = 'again';
    again.textContent = 'Tentar de novo';
    again.addEventListener('click', function() { location.reload(); });
    notice.appendChild(document.createElement('p')).appendChild(again);
    notice.hidden = false;
    again.focus();
  };
  // A page cut short never ran its last scripts: the loader's last lines or the module's.
  addEventListener('load', function() { if (!window.vellorinLoader || !whole) window.vellorinFailed(); });
})();
