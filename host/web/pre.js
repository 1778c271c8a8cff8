// Run before the module starts (plain ES5: emscripten's optimiser reads it).
// The page hands each instance its files (the RAM image, a file to import)
// and its environment; the files are written before main() runs.
(function () {
  var runs = Module['preRun'] || [];
  if (typeof runs === 'function') runs = [runs];
  runs.unshift(function () {
    var env = Module['vukEnv'] || {};
    var name;
    for (name in env) {
      if (Object.prototype.hasOwnProperty.call(env, name)) ENV[name] = String(env[name]);
    }
    var files = Module['vukFiles'] || {};
    var path, parts, i, at;
    for (path in files) {
      if (!Object.prototype.hasOwnProperty.call(files, path)) continue;
      parts = path.split('/');
      at = '';
      for (i = 1; i < parts.length - 1; i++) {
        at += '/' + parts[i];
        try { FS.mkdir(at); } catch (e) { /* already there */ }
      }
      FS.writeFile(path, files[path]);
    }
  });
  Module['preRun'] = runs;
  // The runtime calls quit when the program ends (exit, or main returning),
  // and also when main hands the stack back for its first sleep (ASYNCIFY
  // then keeps the data to come back with): only the first tells the page.
  Module['quit'] = function (status, toThrow) {
    if (!(typeof Asyncify !== 'undefined' && Asyncify.currData) && Module['vukEnded']) {
      Module['vukEnded'](status);
    }
    throw toThrow;
  };
  // A file of this instance's own file system, or null.
  Module['vukReadFile'] = function (path) {
    try { return FS.readFile(path); } catch (e) { return null; }
  };
})();
