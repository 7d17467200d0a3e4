// SPDX-License-Identifier: MIT
#pragma once
// The game of the save target: it plays to two save points, or loads slot
// 1 and goes on from where that save says. The seed saves are written by
// this game, so their lines and statements match it.
#include <string>

#include "platform/encoding.h"

namespace velk::fuzz {

// The game (cp932) that starts at "*play" (writing saves) or at "*load".
inline std::string saveGame(bool load) {
    const std::string utf8 = std::string("*define\ndim ?0[3]\ngame\n*start\ngoto *") + (load ? "load" : "play") +
                             "\n*play\n"
                             "setwindow 20,300,20,4,24,24,2,4,0,1,1,#336699,10,290,629,470\n"
                             "bg white,1\n"
                             "lsp 1,\":s#ff0000あい\",10,10\n"
                             "abssetcursor 1,\":l/3,160,2;cursor1.bmp\",600,440\n"
                             "mov %3,33:mov $4,\"文字\":mov ?0[2],7\n"
                             "saveon\n"
                             "あいう\n"
                             "savegame 1\n"
                             "えおか\\\n"
                             "setcursor 0,\":l/3,160,2;cursor0.bmp\",4,4\n"
                             "savegame 2\n"
                             "きくけこ@さしす\n"
                             "end\n"
                             "*load\n"
                             "loadgame 1\n"
                             "end\n";
    return platform::utf8ToCp932(utf8).value_or(utf8);
}

}  // namespace velk::fuzz
