// The text the program draws with glutBitmapCharacter, as a texture of glyphs and their boxes:
// GLUT's own bitmap font (handed over by web/glut.cpp) where the scale is 1, else the serif face
// at 24 pixels times the scale, which stays crisp. The serif face is drawn for the characters the
// program draws (at first the lower-case letters its points are labelled with) and made again with
// any other it draws, and with all when the scale changes; draw.js draws the glyph vertices with it.

var LibraryVellorinGlyphs = {
  $VPGlyphs: {
    font: null,        // the bitmap font, as the program handed it over
    glyphScale: 0,     // the scale the glyph texture was made for (0: none yet)
    blended: false,    // whether the glyphs are blended (the serif face's edges) or opaque bitmaps
    atlas: null,       // the glyph texture
    wanted: null,      // the characters the serif face is made for (1 each), those drawn among them
    made: null,        // the characters the texture holds (1 each)

    // New textures for a new context (at start, or restored after a loss); the glyphs are made
    // again at the next draw.
    reset: function() {
      var gl = VPDraw.gl;
      VPGlyphs.atlas = gl.createTexture();
      VPGlyphs.glyphScale = 0;
    },

    // GLUT's bitmaps where the scale is 1 to the nearest pixel of the 24-pixel face.
    scaleFor: function(scale) { return Math.abs(24 * scale - 24) < 0.5 ? 1 : scale; },

    // The steps that make the glyphs for the canvas's scale before the program draws, where they
    // need nothing of the program's (the serif face; the bitmaps come with the program).
    prepareGlyphs: function() {
      var scale = VPGlyphs.scaleFor(VPSize.scale);
      return scale !== 1 && VPGlyphs.glyphScale !== scale ? VPGlyphs.glyphSteps(scale) : [];
    },

    // Before a run of `count` vertices from `vertex` (an index into HEAPF32) is drawn: the glyphs
    // for the canvas's scale, with every character among them.
    cover: function(vertex, count) {
      var scale = VPGlyphs.scaleFor(VPSize.scale), missing = VPGlyphs.glyphScale !== scale;
      if (scale !== 1) {
        for (var k = 0; k < count; ++k, vertex += 8) {
          var c = -HEAPF32[vertex + 7];  // minus the character code in place of the size (web/platform.h)
          if (c > 0 && !VPGlyphs.made[c]) missing = VPGlyphs.wanted[c] = 1;
        }
      }
      if (missing) VPGlyphs.glyphSteps(scale).forEach(function(step) { step(); });
    },

    // The glyph texture and the glyphs' boxes, for the current scale: GLUT's bitmaps where the
    // scale is 1 (to the nearest pixel of the 24-pixel face), else the serif face at 24 x scale.
    // Each box: its place in the texture (top row first), width, height, and its origin: how far
    // its lower-left corner lies left of and below the raster position. Made in a few steps, each
    // short enough for a task of its own while the page starts (window.js).
    glyphSteps: function(scale) {
      var gl = VPDraw.gl, font = VPGlyphs.font;
      var bitmaps = scale === 1;
      if (!VPGlyphs.wanted) {
        VPGlyphs.wanted = new Uint8Array(256);
        for (var c = 97; c <= 122; ++c) VPGlyphs.wanted[c] = 1;  // 'a' .. 'z'
      }
      var made = new Uint8Array(256);
      var boxes = [], atlasWidth = 1024, x = 0, y = 0, shelf = 0;
      var place = function(box) {
        if (x + box.w > atlasWidth) { x = 0; y += shelf; shelf = 0; }
        box.x = x; box.y = y;
        x += box.w + 1;
        shelf = Math.max(shelf, box.h + 1);
      };
      var ctx = null, face = (24 * scale).toFixed(2) + 'px serif', atlas = null;
      var measure = function(from, to) {
        if (!ctx) {
          ctx = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
          ctx.font = face;
        }
        for (var c = from; c < to; ++c) {
          if (!VPGlyphs.wanted[c]) {
            boxes.push(null);
            continue;
          }
          made[c] = 1;
          var text = c < 32 ? ' ' : VPWindow.cp1252.decode(new Uint8Array([c]));
          var m = ctx.measureText(text);
          var left = Math.ceil(m.actualBoundingBoxLeft || 0), right = Math.ceil(m.actualBoundingBoxRight || 0);
          var up = Math.ceil(m.actualBoundingBoxAscent || 0), down = Math.ceil(m.actualBoundingBoxDescent || 0);
          var box = { w: Math.max(1, left + right + 2), h: Math.max(1, up + down + 2), ox: left + 1, oy: down + 1, text: text, up: up };
          place(box);
          boxes.push(box);
        }
      };
      var steps = [];
      if (bitmaps) {
        steps.push(function() {
          for (var c = 0; c < 256; ++c) {
            var bits = HEAPU32[(font.characters >> 2) + c];
            var box = { w: HEAPU8[bits], h: font.height, ox: font.xorig, oy: font.yorig, face: bits };
            place(box);
            boxes.push(box);
          }
          var atlasHeight = y + shelf;
          atlas = new Uint8Array(atlasWidth * atlasHeight);
          boxes.forEach(function(b) {
            var rowBytes = (b.w + 7) >> 3;
            for (var r = 0; r < b.h; ++r)  // the font's rows run bottom to top
              for (var i = 0; i < b.w; ++i)
                if (HEAPU8[b.face + 1 + r * rowBytes + (i >> 3)] & (0x80 >> (i & 7)))
                  atlas[(b.y + b.h - 1 - r) * atlasWidth + b.x + i] = 255;
          });
        });
      } else {
        steps.push(function() { measure(0, 256); });
        steps.push(function() {
          var atlasHeight = y + shelf;
          atlas = new Uint8Array(atlasWidth * atlasHeight);
          ctx.canvas.width = atlasWidth;
          ctx.canvas.height = atlasHeight;
          ctx.font = face;  // resizing the canvas reset it
          ctx.fillStyle = '#fff';
          boxes.forEach(function(b) { if (b) ctx.fillText(b.text, b.x + b.ox, b.y + 1 + b.up); });
          var rgba = ctx.getImageData(0, 0, atlasWidth, atlasHeight).data;
          for (var k = 0; k < atlas.length; ++k) atlas[k] = rgba[k * 4 + 3];
        });
      }
      steps.push(function() {
        var atlasHeight = atlas.length / atlasWidth;
        var metrics = new Float32Array(256 * 2 * 4);
        boxes.forEach(function(b, c) {
          if (!b) return;
          metrics.set([b.x, b.y, b.w, b.h], c * 4);
          metrics.set([b.ox, b.oy, 0, 0], (256 + c) * 4);
        });
        // The boxes go in the frame's uniform block, the glyphs into the texture at unit 0, the
        // one the glyph program's only sampler reads.
        VPDraw.setBlock(8, metrics);
        gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
        gl.activeTexture(gl.TEXTURE0);
        gl.bindTexture(gl.TEXTURE_2D, VPGlyphs.atlas);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8, atlasWidth, atlasHeight, 0, gl.RED, gl.UNSIGNED_BYTE, atlas);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        // The serif face's edges are partly covered pixels, blended (draw.js turns blending on for
        // the glyphs' draws); GLUT's bitmaps are opaque.
        VPGlyphs.blended = !bitmaps;
        gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
        VPGlyphs.glyphScale = scale;
        VPGlyphs.made = bitmaps ? new Uint8Array(256).fill(1) : made;
      });
      return steps;
    },
  },
  $VPGlyphs__deps: ['$VPDraw', '$VPWindow'],

  vellorinBitmapFont: function(height, xorig, yorig, characters) {
    VPGlyphs.font = { height: height, xorig: xorig, yorig: yorig, characters: characters };
  },
};

autoAddDeps(LibraryVellorinGlyphs, '$VPGlyphs');
mergeInto(LibraryManager.library, LibraryVellorinGlyphs);
