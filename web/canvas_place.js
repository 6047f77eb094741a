// Inlined into the page right after the canvas's markup (make_site.py): the canvas made with its
// context in the page's head (programs.js) takes the markup's place and its attributes (its name,
// focus and what it says to a screen reader), and gets its size from the page (canvas_size.js)
// before anything shows it. Until the program's first frame it shows the page's background, as an
// empty canvas would: a new opaque context is black.
(function() {
  var markup = document.getElementById('canvas'), canvas = window.vellorinGL.canvas;
  for (var k = 0; k < markup.attributes.length; ++k) {
    var a = markup.attributes[k];
    if (a.name !== 'width' && a.name !== 'height') canvas.setAttribute(a.name, a.value);
  }
  markup.replaceWith(canvas);
  // The page's size for the canvas until the program asks for its own (window.js): the markup's.
  VPSize.shape(markup.width, markup.height);
  VPSize.watchSize();  // GLUT calls reshape when the window is first shown and whenever its size changes
  var gl = window.vellorinGL.gl;
  if (!gl) return;
  var background = getComputedStyle(document.body).backgroundColor.match(/[\d.]+/g) || [255, 255, 255];
  gl.clearColor(background[0] / 255, background[1] / 255, background[2] / 255, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
})();
