// SPDX-License-Identifier: MIT
#pragma once
// The author's view of where the game is, drawn by the window over the
// picture (never in it): the place and its label, the call stack, the
// statements run last, the variables changed on this page, the pictures shown
// and the sounds playing; and the short notice of a reload. Only with the
// author's switch on (AuthorState::on).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace velk {
struct Engine;
}

namespace velk::author {

// The interpreter, before each statement it runs.
void noteStatement(Engine& e);
// The interpreter, between statements: a page that begins notes the
// variables as they are.
void notePage(Engine& e);
// The scenario changed: the statements noted are at new positions.
void scenarioReplaced(Engine& e, const std::function<std::int32_t(std::int32_t)>& map);

// A notice over the picture for a few seconds (UTF-8, one line).
void showNotice(Engine& e, std::string text, bool error);
// The view on or off (Shift+D, the author's menu).
void toggleView(Engine& e);
// The window's timer: the notice's time, and the view as the game is now.
void tick(Engine& e);

// The view's lines as they are now.
std::vector<std::string> viewLines(Engine& e);

// The label whose section holds position `p` ("*name", UTF-8); empty
// before the first label.
std::string labelOf(const Engine& e, std::int32_t p);

}  // namespace velk::author
