// Drawing with WebGL 2: the programs (their shaders are programs.js's), the one vertex buffer,
// and what web/gl.cpp hands over per draw: points (square, of their size times the scale), lines
// (one pixel wide by WebGL's own line rule, or wider quads from a scale of 1.5 up: a line two
// pixels wide is drawn here) and glyphs (point sprites over glyphs.js's texture). Also the GL
// state the program sets, sent again to a context that was lost and restored. Leaves the glyph
// texture to glyphs.js and the canvas's size to canvas_size.js.

var LibraryVellorinDraw = {
  $VPDraw: {
    gl: null,
    lost: false,  // the GPU went away; nothing is drawn until it comes back
    points: null,      // the program for runs with glyphs
    plain: null,       // the program for points and one-pixel lines without glyphs
    wide: null,        // the program for lines wider than a pixel
    buffer: null,      // the one vertex buffer
    stride: 8 * 4,     // its bytes a vertex
    vaos: null,
    blending: false,   // whether blending is on in the context
    clearValues: null, // the context's clear colour (r, g, b) and depth, as last set
    capacity: 0,       // vertices the buffer holds
    cursor: 0,         // where the frame's next draw goes in it
    // The uniform block every program reads (programs.js), as the page last set it: the viewport
    // (at 0), the scales (4: points, glyphs, wide lines' width), the glyphs' boxes (8) and origins
    // (8 + 1024); the part set since it last went to the GL (floats from, to), and its buffer.
    block: null,       // made with the first context: a Float32Array of 8 + 2 * 1024 floats
    changed: null,
    blockBuffer: null,
    unchecked: [],     // programs whose link is checked once the page has time (checkLinks)

    // What the program set, sent again to a restored context.
    state: { depthTest: false, depthFunc: 0x0201, viewport: [0, 0, 0, 0] },

    drawing: function() { return VPDraw.gl && !VPDraw.lost; },

    // A program that did not link is a fault of the GL's (the shaders are fixed): said, with the
    // GL's logs, once the first picture is out and the page has a moment, since asking holds the
    // page until the GL has caught up. A lost context answers nothing, and is not asked.
    checkLater: function(p) {
      VPDraw.unchecked.push(p);
      VPWindow.whenDrawn(VPDraw.checkSoon);
    },

    checkSoon: function() { setTimeout(VPDraw.checkLinks, 1000); },

    checkLinks: function() {
      var gl = VPDraw.gl;
      if (!VPDraw.drawing() || gl.isContextLost()) return;
      VPDraw.unchecked.splice(0).forEach(function(p) {
        if (gl.getProgramParameter(p.program, gl.LINK_STATUS)) return;
        var logs = p.shaders.map(function(s) { return gl.getShaderInfoLog(s); });
        throw new Error(logs.concat([gl.getProgramInfoLog(p.program)]).join('\n'));
      });
    },

    // Sets `values` in the uniform block from `at`, where they differ; they go to the GL with the
    // next draw (sendBlock).
    setBlock: function(at, values) {
      var block = VPDraw.block, c = VPDraw.changed;
      for (var k = 0; k < values.length; ++k) {
        if (block[at + k] === values[k]) continue;
        block[at + k] = values[k];
        if (!c) c = VPDraw.changed = [at + k, at + k + 1];
        c[0] = Math.min(c[0], at + k);
        c[1] = Math.max(c[1], at + k + 1);
      }
    },

    sendBlock: function() {
      var c = VPDraw.changed;
      if (!c) return;
      VPDraw.gl.bufferSubData(VPDraw.gl.UNIFORM_BUFFER, c[0] * 4, VPDraw.block, c[0], c[1] - c[0]);
      VPDraw.changed = null;
    },

    // Every GL object and every piece of state: made at start and again after a lost context.
    setUpGL: function() {
      VPDraw.startPrograms();
      VPDraw.finishGL();
    },

    // The programs, being compiled by the GL while the page goes on (finishGL takes them).
    startPrograms: function() {
      // The page handed the first context's programs to the GL as soon as its style was in
      // (programs.js); a context lost and restored gets them anew.
      var early = window.vellorinGL;
      var programs = early.programs || window.vellorinPrograms(VPDraw.gl, ['points', 'plain']);
      early.programs = null;
      VPDraw.points = programs.points;
      VPDraw.plain = programs.plain;
      VPDraw.wide = null;
      VPDraw.unchecked = [];  // a lost context's programs are not the GL's to answer for
      VPDraw.block = VPDraw.block || new Float32Array(8 + 2 * 1024);
      VPGlyphs.reset();
    },

    // Lines wider than a pixel come only with large canvases: their program goes to the GL once
    // the first frame's are linked, where the canvas is that large, else at its first use, and is
    // waited for at its first use.
    startWide: function() {
      var stride = VPDraw.stride;
      VPDraw.wide = window.vellorinPrograms(VPDraw.gl, ['wide']).wide;
      VPDraw.checkLater(VPDraw.wide);
      VPDraw.vaos.wide = VPDraw.attributes(VPDraw.wide, [['aFrom', 4, 0, 2 * stride], ['aColor', 3, 16, 2 * stride], ['aTo', 4, stride, 2 * stride]], 1);
      VPDraw.current = null;  // the vertex array bound is the new one
    },

    // A program's vertex array over the one buffer; point(offset) aims its attributes at the
    // vertices there.
    attributes: function(program, list, divisor) {
      var gl = VPDraw.gl, stride = VPDraw.stride;
      var vao = gl.createVertexArray();
      gl.bindVertexArray(vao);
      gl.bindBuffer(gl.ARRAY_BUFFER, VPDraw.buffer);
      var locations = list.map(function(a) {
        var location = program.attributes.indexOf(a[0]);  // bound before linking (programs.js)
        gl.enableVertexAttribArray(location);
        gl.vertexAttribDivisor(location, divisor);
        return location;
      });
      program.point = function(offset) {
        for (var k = 0; k < list.length; ++k) {
          var a = list[k];
          gl.vertexAttribPointer(locations[k], a[1], gl.FLOAT, false, a[3] || stride, offset + a[2]);
        }
      };
      program.point(0);
      return vao;
    },

    finishGL: function() {
      var gl = VPDraw.gl;
      VPDraw.checkLater(VPDraw.points);
      VPDraw.checkLater(VPDraw.plain);
      VPDraw.blending = false;
      VPDraw.clearValues = [NaN, NaN, NaN, NaN];  // unknown: set at the first clear
      // The uniform block's buffer, at the binding every program's block starts with (0); all of
      // it goes to the GL with the first draw.
      VPDraw.blockBuffer = gl.createBuffer();
      gl.bindBufferBase(gl.UNIFORM_BUFFER, 0, VPDraw.blockBuffer);
      gl.bufferData(gl.UNIFORM_BUFFER, VPDraw.block.byteLength, gl.DYNAMIC_DRAW);
      VPDraw.changed = [0, VPDraw.block.length];
      // One buffer for every draw; each program reads it through its own vertex array.
      VPDraw.buffer = gl.createBuffer();
      VPDraw.vaos = {
        points: VPDraw.attributes(VPDraw.points, [['aPosition', 4, 0], ['aColor', 3, 16], ['aSize', 1, 28]], 0),
        plain: VPDraw.attributes(VPDraw.plain, [['aPosition', 4, 0], ['aColor', 3, 16], ['aSize', 1, 28]], 0),
        wide: null,
      };
      if (Math.round(VPSize.scale) > 1) VPDraw.startWide();
      VPDraw.current = null;
      VPDraw.capacity = VPDraw.cursor = 0;
      var s = VPDraw.state;
      if (s.depthTest) gl.enable(gl.DEPTH_TEST); else gl.disable(gl.DEPTH_TEST);
      gl.depthFunc(s.depthFunc);
      gl.viewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    },

    // A lost context (the GPU went away) draws nothing until the browser gives it back; then
    // every GL object is made again.
    watchContext: function(canvas) {
      canvas.addEventListener('webglcontextlost', function(e) {
        e.preventDefault();  // asks for the context back
        VPDraw.lost = true;
        VPWindow.status.lost = true;
      });
      canvas.addEventListener('webglcontextrestored', function() {
        VPDraw.setUpGL();
        VPDraw.lost = false;
        VPWindow.status.lost = false;
        VPWindow.status.restored++;
      });
    },

    use: function(p, vao) {
      if (VPDraw.current === p) return;
      VPDraw.current = p;
      VPDraw.gl.useProgram(p.program);
      VPDraw.gl.bindVertexArray(vao);
    },
  },
  $VPDraw__deps: ['$VPGlyphs', '$VPWindow'],

  vellorinClear: function(color, depth, r, g, b, clearDepth) {
    if (!VPDraw.drawing()) return;
    var gl = VPDraw.gl;
    // The clear values are the context's state: set again only when they change.
    var c = VPDraw.clearValues;
    if (c[0] !== r || c[1] !== g || c[2] !== b) {
      gl.clearColor(r, g, b, 1);
      c[0] = r; c[1] = g; c[2] = b;
    }
    if (c[3] !== clearDepth) {
      gl.clearDepth(clearDepth);
      c[3] = clearDepth;
    }
    gl.clear((color ? gl.COLOR_BUFFER_BIT : 0) | (depth ? gl.DEPTH_BUFFER_BIT : 0));
    if (color) VPDraw.cursor = 0;  // a new frame: its draws start the buffer again
  },

  vellorinDepthTest: function(enabled, func) {
    var s = VPDraw.state;
    if (enabled >= 0) s.depthTest = enabled === 1;
    if (func > 0) s.depthFunc = func;
    if (!VPDraw.drawing()) return;
    var gl = VPDraw.gl;
    if (enabled === 1) gl.enable(gl.DEPTH_TEST);
    if (enabled === 0) gl.disable(gl.DEPTH_TEST);
    if (func > 0) gl.depthFunc(func);
  },

  vellorinViewport: function(x, y, width, height) {
    VPDraw.state.viewport = [x, y, width, height];
    if (VPDraw.drawing()) VPDraw.gl.viewport(x, y, width, height);
  },

  // The frame's vertices, uploaded at once, then drawn run by run: points, lines, or points with
  // glyphs among them (kinds 0, 1, 2 of web/platform.h). Lines stay one pixel wide below a scale
  // of 1.5, drawn by WebGL's own line rule, which is a desktop GL's. Glyphs of the serif face are
  // blended at their partly covered edges; the points and lines are opaque, so they are drawn
  // without blending, which would give the same pixels.
  vellorinDraw: function(vertices, count, runs, runCount) {
    if (!VPDraw.drawing()) return;
    var gl = VPDraw.gl;
    // The frame's uploads fill one buffer one after another, so none waits for a draw before it;
    // a frame that needs more space gets a larger buffer, once.
    if (VPDraw.cursor + count > VPDraw.capacity) {
      VPDraw.capacity = Math.max(2 * VPDraw.capacity, count, 4096);
      gl.bufferData(gl.ARRAY_BUFFER, VPDraw.capacity * 32, gl.DYNAMIC_DRAW);
      VPDraw.cursor = 0;
    }
    var base = VPDraw.cursor;
    VPDraw.cursor += count;
    gl.bufferSubData(gl.ARRAY_BUFFER, base * 32, HEAPF32, vertices >> 2, count * 8);
    var width = Math.round(VPSize.scale);
    VPDraw.setBlock(0, VPDraw.state.viewport);
    VPDraw.setBlock(4, [VPSize.scale, VPGlyphs.glyphScale, width]);
    var run = runs >> 2;
    for (var r = 0; r < runCount; ++r, run += 2) {
      var first = HEAP32[run], kind = HEAP32[run + 1];
      var n = (r + 1 < runCount ? HEAP32[run + 2] : count) - first;
      if (n <= 0) continue;
      if (kind === 2) {
        VPGlyphs.cover((vertices >> 2) + first * 8, n);  // may make the glyphs, for a new scale too
        VPDraw.setBlock(5, [VPGlyphs.glyphScale]);
      }
      first += base;
      var blend = kind === 2 && VPGlyphs.blended;
      if (blend !== VPDraw.blending) {
        VPDraw.blending = blend;
        if (blend) gl.enable(gl.BLEND); else gl.disable(gl.BLEND);
      }
      VPDraw.sendBlock();
      if (kind === 1 && width > 1) {
        if (!VPDraw.wide) VPDraw.startWide();
        VPDraw.use(VPDraw.wide, VPDraw.vaos.wide);
        VPDraw.wide.point(first * 32);
        gl.drawArraysInstanced(gl.TRIANGLES, 0, 6, n >> 1);
        continue;
      }
      VPDraw.use(kind === 2 ? VPDraw.points : VPDraw.plain, kind === 2 ? VPDraw.vaos.points : VPDraw.vaos.plain);
      gl.drawArrays(kind === 1 ? gl.LINES : gl.POINTS, first, n);
    }
  },
  vellorinDraw__deps: ['$VPGlyphs'],
};

autoAddDeps(LibraryVellorinDraw, '$VPDraw');
mergeInto(LibraryManager.library, LibraryVellorinDraw);
