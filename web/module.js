// Ahead of emscripten's loader in the page: where the module comes from. The page's last script
// brings it and boot.js compiles it as soon as it is in; the program starts once it is compiled and
// the window is ready. A module that does not compile makes the page say so (boot.js) instead of
// starting.
Module['instantiateWasm'] = function(imports, start) {
  window.vellorinModule.then(function(module) {
    return WebAssembly.instantiate(module, imports).then(function(instance) { return { instance: instance, module: module }; });
  }).then(function(result) {
    // The program starts in a task of its own once its window is ready (window.js).
    VPWindow.whenPrepared(function() { start(result.instance, result.module); });
  }, function() {
    window.vellorinFailed();
  });
  return {};
};
