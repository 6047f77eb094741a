// The GLUT window on the page: made when the program creates it (title, and the page's notice when
// there is no WebGL 2 context), the animation-frame loop that calls the program's reshape
// and display, and its end ("Sair"). Every call from the page into the program goes through
// VPWindow.call. Served over http(s) it also offers the page for installing and for visits
// without a network. Leaves the canvas's size to canvas_size.js, drawing to draw.js, the menus to
// menus.js and the keys, key pad and pointer to input.js.

var LibraryVellorinWindow = {
  $VPWindow: {
    status: { frames: 0, firstFrame: 0, ended: false, lost: false, restored: 0, glErrors: 0, webgl: true },  // read by the browser tests
    cp1252: null,  // a TextDecoder, made as the window is prepared

    // The program's strings are single-byte Windows-1252 text.
    decode: function(ptr) {
      var end = ptr;
      while (HEAPU8[end]) ++end;
      return VPWindow.cp1252.decode(HEAPU8.subarray(ptr, end));
    },

    // Served over http(s), the page can be installed and kept for visits without a network (its
    // manifest and service worker); opened from a folder (file://) it has all it needs, and the
    // browser would refuse to fetch them.
    offerOffline: function() {
      if (location.protocol === 'file:') return;
      var manifest = document.createElement('link');
      manifest.rel = 'manifest';
      manifest.href = 'vellorin.webmanifest';
      document.head.appendChild(manifest);
      // A page the worker already serves registers nothing: the worker asks for new builds itself
      // (sw.js), and Chromium holds that back while a served page registers again.
      if ('serviceWorker' in navigator && !navigator.serviceWorker.controller) {
        navigator.serviceWorker.register('sw.js').catch(function() {});  // works without it, online
      }
    },

    // Calls into the program; "Sair" ends it from inside such a call.
    call: function(fn) {
      if (VPWindow.status.ended) return;
      try {
        fn();
      } catch (e) {
        if (!(e instanceof ExitStatus)) throw e;
        VPWindow.end();
      }
    },

    end: function() {
      VPWindow.status.ended = true;
      VPMenus.closeMenus(0);
      document.getElementById('ended').hidden = false;
    },

    noWebGL: function() {
      VPWindow.status.webgl = false;
      document.getElementById('nogl').hidden = false;
    },

    // What the window needs before the program draws, past what the page's head made (the canvas,
    // its WebGL 2 context and the linked shaders: programs.js): the page's
    // notice if there is no context, and the glyphs. Made as soon as the loader runs, while the
    // module is still on its way, one step a task, so that no step holds the page long; the
    // module's program starts once all are done (whenPrepared).
    prepared: 0,  // steps done
    steps: null,
    waiting: [],  // what runs once the window is prepared
    prepare: function() {
      // The shaders compile in the GL while the page is laid out, the glyphs are made (a few
      // steps of their own, glyphs.js) and the module travels; nothing waits for them here.
      var steps = VPWindow.steps = VPWindow.steps || [
        function() {
          VPWindow.cp1252 = VPWindow.cp1252 || new TextDecoder('windows-1252');
          VPDraw.gl = window.vellorinGL.gl;
          if (!VPDraw.gl) VPWindow.noWebGL();
          else VPDraw.startPrograms();
        },
        function() {
          if (VPDraw.gl) Array.prototype.splice.apply(steps, [VPWindow.prepared, 0].concat(VPGlyphs.prepareGlyphs()));
        },
        function() { if (VPDraw.gl) VPDraw.finishGL(); },
      ];
      if (VPWindow.prepared < steps.length) steps[VPWindow.prepared++]();
      if (VPWindow.prepared < steps.length) {
        setTimeout(VPWindow.prepare, 0);
        return;
      }
      VPWindow.ready = true;
      VPWindow.waiting.splice(0).forEach(function(then) { setTimeout(then, 0); });
    },
    ready: false,

    whenPrepared: function(then) {
      if (VPWindow.ready) then();
      else VPWindow.waiting.push(then);
    },

    focusCanvas: function() { document.getElementById('canvas').focus({ preventScroll: true }); },

    // What the first picture does not need waits until it is drawn: the table of points
    // (narration.js), the check of the programs' link (draw.js), the help pages in the panel, the
    // offer to install and keep the page, and the canvas's focus (unless the learner has put the
    // focus elsewhere meanwhile). Done in a task of its own after the first frame, or else at the
    // start of the second.
    afterFirstFrame: function() {
      if (VPWindow.finished) return;
      VPWindow.finished = true;
      VPWindow.drawn.splice(0).forEach(function(then) { then(); });
      VPMenus.buildHelp();
      VPWindow.offerOffline();
      var active = document.activeElement;
      if (VPWindow.status.webgl && (!active || active === document.body)) VPWindow.focusCanvas();
    },
    finished: false,
    drawn: [],  // what runs then, once

    // Runs `then` now if the first picture is out, else then; once for each time it is asked.
    whenDrawn: function(then) {
      if (VPWindow.finished) then();
      else if (VPWindow.drawn.indexOf(then) < 0) VPWindow.drawn.push(then);
    },
  },
  $VPWindow__deps: ['$VPDraw', '$VPGlyphs', '$VPMenus'],

  vellorinCreateWindow: function(width, height, title) {
    VPWindow.cp1252 = VPWindow.cp1252 || new TextDecoder('windows-1252');
    document.title = VPWindow.decode(title);
    window.vellorinStatus = VPWindow.status;
    var resized = width !== VPSize.size[0] || height !== VPSize.size[1];
    VPSize.shape(width, height);
    if (!VPDraw.gl) return;
    if (resized) VPSize.fit();
    VPDraw.watchContext(document.getElementById('canvas'));
    VPInput.listen();
  },
  vellorinCreateWindow__deps: ['$VPDraw', '$VPInput'],

  vellorinStartLoop: function() {
    if (!VPWindow.status.webgl) {  // nothing to draw on; the page says why
      VPWindow.afterFirstFrame();
      return;
    }
    function frame() {
      if (VPWindow.status.ended) return;
      if (VPWindow.status.frames > 0) VPWindow.afterFirstFrame();
      // The ratio changes with zoom or on another screen, not always with an event to say so.
      VPSize.checkRatio();
      if (!VPDraw.lost) {
        VPWindow.call(function() {
          if (VPSize.reshapePending) {
            VPSize.reshapePending = false;
            _vellorinReshape(VPDraw.gl.canvas.width, VPDraw.gl.canvas.height);
          }
          _vellorinFrame();
        });
        if (++VPWindow.status.frames === 1) {
          VPWindow.status.firstFrame = performance.now();
          setTimeout(VPWindow.afterFirstFrame, 0);
        }
      }
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  },
  vellorinStartLoop__deps: ['$VPDraw', '$VPMenus'],
};

autoAddDeps(LibraryVellorinWindow, '$VPWindow');
mergeInto(LibraryManager.library, LibraryVellorinWindow);
