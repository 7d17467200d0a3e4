// The program in node: it sees the environment it was started with, as a
// program on the machine does (emscripten gives it a fixed one otherwise).
Module['preRun'] = (Module['preRun'] || []).concat([function () {
  Object.keys(process.env).forEach(function (name) { ENV[name] = process.env[name]; });
}]);
