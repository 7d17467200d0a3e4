#pragma once
// The program entry of velkora: the command line, the start-up checks and the
// end of the process.
namespace velk::shell {

int velkoraMain(int argc, char** argv);

}  // namespace velk::shell
