// Inlined into the page's head after its style (make_site.py): the canvas, its WebGL 2 context and
// the programs draw.js draws with, handed to the GL before the rest of the page and the module
// arrive, so that the GL compiles the shaders while they travel. canvas_place.js puts this canvas
// in the page; draw.js takes the programs (vellorinGL), and links them again with
// vellorinPrograms for a context lost and restored. No context: the page says why (window.js).
(function() {
  // The programs `names` of those for glyph runs (points), for plain points and one-pixel lines
  // (plain) and for wider lines (wide), each compiled and linked; draw.js asks the GL nothing of
  // them (where a uniform is, whether they linked) before the first picture is out.
  window.vellorinPrograms = function(gl, names) {
    // What every vertex shader reads of the frame: one uniform block, which the GL binds to its
    // buffer 0 without being told (draw.js fills it), so nothing asks the GL where a uniform is and
    // waits for its answer. The viewport (x, y, width, height); the scale of points, of glyphs and
    // the width of wide lines; each character's glyph: its box in the glyph texture (x, y, width,
    // height) and its origin (glyphs.js).
    var frame = 'layout(std140) uniform Frame {\n' +
      '  vec4 uViewport; vec4 uScales; vec4 uCells[256]; vec4 uOrigins[256];\n' +
      '};\n' +
      '#define uScale uScales.x\n#define uGlyphScale uScales.y\n#define uWidth uScales.z\n';
    // Vertices arrive in clip space. Points are squares of their size in pixels (times the
    // scale), centred as a desktop GL centres non-smooth points: odd sizes on a pixel centre,
    // even sizes on a corner. A glyph vertex (negative size) is a square point sprite over the
    // glyph's box, whose lower-left pixel is at floor(raster - origin), as glBitmap puts it; the
    // fragment shader keeps the glyph's set pixels, at the raster position's depth.
    // A point's size and place (or a line end's, whose size is 0 and which stays where it is),
    // shared by the program for glyph runs and the one for plain points and lines.
    var placePoint =
      '    size = max(floor(aSize * uScale + 0.5), 1.0);\n' +
      '    if (aSize > 0.0 && p.w > 0.0) {\n' +
      '      vec2 w = uViewport.xy + (p.xy / p.w * 0.5 + 0.5) * uViewport.zw;\n' +
      '      vec2 c = mod(size, 2.0) == 1.0 ? floor(w) + 0.5 : floor(w + 0.5);\n' +
      '      p.xy = ((c - uViewport.xy) / uViewport.zw * 2.0 - 1.0) * p.w;\n' +
      '    }\n';
    var vs = '#version 300 es\n' + frame +
      'in vec4 aPosition; in vec3 aColor; in float aSize;\n' +
      'out vec3 vColor; flat out vec4 vGlyph; flat out vec2 vCorner;\n' +
      'void main() {\n' +
      '  vec4 p = aPosition;\n' +
      '  vGlyph = vec4(0.0); vCorner = vec2(0.0);\n' +
      '  float size;\n' +
      '  if (aSize < 0.0) {\n' +
      '    int c = int(-aSize);\n' +
      '    vec4 cell = uCells[c];\n' +
      '    vec2 origin = uOrigins[c].xy;\n' +
      '    vec2 corner = floor(vec2(p.x + p.w * uGlyphScale, p.y) - origin);\n' +
      '    size = max(cell.z, cell.w);\n' +
      '    size += mod(size - cell.z, 2.0);\n' +
      '    vec2 centre = corner + vec2(cell.z, size) * 0.5;\n' +
      '    p = vec4((centre - uViewport.xy) / uViewport.zw * 2.0 - 1.0, p.z, 1.0);\n' +
      '    vGlyph = cell; vCorner = corner;\n' +
      '  } else {\n' + placePoint +
      '  }\n' +
      '  gl_Position = p;\n' +
      '  gl_PointSize = size;\n' +
      '  vColor = aColor;\n' +
      '}\n';
    var fs = '#version 300 es\nprecision highp float;\n' +
      'uniform highp sampler2D uAtlas;\n' +  // the only sampler: texture unit 0, where it starts
      'in vec3 vColor; flat in vec4 vGlyph; flat in vec2 vCorner; out vec4 color;\n' +
      'void main() {\n' +
      '  float alpha = 1.0;\n' +
      '  if (vGlyph.z > 0.0) {\n' +
      '    vec2 p = floor(gl_FragCoord.xy) - vCorner;\n' +
      '    if (p.x < 0.0 || p.y < 0.0 || p.x >= vGlyph.z || p.y >= vGlyph.w) discard;\n' +
      '    alpha = texelFetch(uAtlas, ivec2(vGlyph.x + p.x, vGlyph.y + vGlyph.w - 1.0 - p.y), 0).r;\n' +
      '    if (alpha == 0.0) discard;\n' +
      '  }\n' +
      '  color = vec4(vColor, alpha);\n' +
      '}\n';
    // Runs without glyphs (most of the frame: the samples) skip the glyphs' texture look-ups.
    var plainVs = '#version 300 es\n' + frame +
      'in vec4 aPosition; in vec3 aColor; in float aSize;\n' +
      'out vec3 vColor;\n' +
      'void main() {\n' +
      '  vec4 p = aPosition;\n' +
      '  float size;\n' +
      '  {\n' + placePoint +
      '  }\n' +
      '  gl_Position = p;\n' +
      '  gl_PointSize = size;\n' +
      '  vColor = aColor;\n' +
      '}\n';
    var plainFs = '#version 300 es\nprecision highp float;\n' +
      'in vec3 vColor; out vec4 color;\n' +
      'void main() { color = vec4(vColor, 1.0); }\n';
    // Lines wider than a pixel, one instance a line: a quad along it, as wide as the scale in
    // the direction across its major axis, as a desktop GL widens aliased lines.
    var wideVs = '#version 300 es\n' + frame +
      'in vec4 aFrom; in vec4 aTo; in vec3 aColor;\n' +
      'out vec3 vColor;\n' +
      'void main() {\n' +
      '  vec3 a = aFrom.xyz / aFrom.w, b = aTo.xyz / aTo.w;\n' +
      '  vec2 d = (b.xy - a.xy) * uViewport.zw;\n' +
      '  vec2 across = abs(d.x) >= abs(d.y) ? vec2(0.0, 1.0) : vec2(1.0, 0.0);\n' +
      '  int k = gl_VertexID;\n' +
      '  vec3 e = (k == 1 || k == 2 || k == 4) ? b : a;\n' +
      '  float side = (k == 2 || k == 4 || k == 5) ? 0.5 : -0.5;\n' +
      '  gl_Position = vec4(e.xy + across * side * uWidth / uViewport.zw * 2.0, e.z, 1.0);\n' +
      '  vColor = aColor;\n' +
      '}\n';
    var wideFs = '#version 300 es\nprecision mediump float;\n' +
      'in vec3 vColor; out vec4 color;\n' +
      'void main() { color = vec4(vColor, 1.0); }\n';
    // Each attribute at the place of its name in `attributes`, so that nothing asks the GL for
    // it before the program is used.
    var link = function(vs, fs, attributes) {
      var program = gl.createProgram(), shaders = [];
      attributes.forEach(function(name, k) { gl.bindAttribLocation(program, k, name); });
      [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]].forEach(function(s) {
        var shader = gl.createShader(s[0]);
        gl.shaderSource(shader, s[1]);
        gl.compileShader(shader);
        gl.attachShader(program, shader);
        shaders.push(shader);
      });
      gl.linkProgram(program);
      return { program: program, shaders: shaders, attributes: attributes };
    };
    var vertex = ['aPosition', 'aColor', 'aSize'];
    var sources = { points: [vs, fs, vertex], plain: [plainVs, plainFs, vertex],
                    wide: [wideVs, wideFs, ['aFrom', 'aColor', 'aTo']] };
    var programs = {};
    names.forEach(function(name) { programs[name] = link.apply(null, sources[name]); });
    gl.flush();  // the GL starts compiling now, not when the frame's commands go
    return programs;
  };

  // The canvas and its context are made here, in the page's head, before any of the page is shown:
  // making a WebGL context holds the page's thread a long while, and here that holds back nothing
  // the learner could already see or use. Its size is what the page will give it where the page's
  // sides take their usual room (the style's --side on each side); canvas_place.js puts it in the
  // page, where canvas_size.js corrects the size if the guess was wrong.
  var canvas = document.createElement('canvas');
  var side = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--side')) || 0;
  var size = VPSize.pixelSize(document.documentElement.clientWidth - 2 * side, window.devicePixelRatio || 1);
  canvas.width = size[0];
  canvas.height = size[1];
  var gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: true, stencil: false });
  window.vellorinGL = { gl: gl, canvas: canvas, programs: null };
  if (!gl) return;
  // Wider lines come only with large canvases, after the first frame's programs (draw.js).
  var programs = window.vellorinGL.programs = window.vellorinPrograms(gl, ['points', 'plain']);
  // A program's first use waits until the GL has linked it (the browser asks). The page waits for
  // that here instead, while the GL has nothing else to do (soon it paints the page too) and the
  // wait holds back nothing that could be seen or used.
  gl.getProgramParameter(programs.plain.program, gl.LINK_STATUS);
  gl.getProgramParameter(programs.points.program, gl.LINK_STATUS);
})();
