// SPDX-License-Identifier: MIT
// The menu bar as the engine keeps it: check marks, the trace's form of it,
// the window's scale items, and commands posted as a choice would post them.
#include "engine/core/menu_bar.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/menu_resource.h"
#include "engine/core/trace.h"
#include "platform/encoding.h"

namespace velk::shell {

namespace {

using namespace velk::resources;

platform::MenuItem* findItem(std::vector<platform::MenuItem>& items, int id) {
    for (auto& it : items) {
        if (it.isCommand() && it.id == id) return &it;
        if (auto* found = findItem(it.items, id)) return found;
    }
    return nullptr;
}

// The author's pop-up, at the end of whatever bar the game has.
platform::MenuItem authorMenu(bool viewShown) {
    platform::MenuItem popup;
    popup.caption = platform::sj("作者");
    popup.popup = true;
    platform::MenuItem reload;
    reload.id = kMenuReload;
    reload.caption = platform::sj("再読み込み (Shift+R)");
    platform::MenuItem view;
    view.id = kMenuAuthorView;
    view.caption = platform::sj("作者の表示 (Shift+D)");
    view.checked = viewShown;
    popup.items = {reload, view};
    return popup;
}

}  // namespace

void setMenuChecked(Engine& e, int id, bool checked) {
    if (auto* item = findItem(e.shell.menuBar, id)) item->checked = checked;
}

void refreshMenuBar(Engine& e) {
    const platform::MenuBar* bar = &e.shell.menuBar;
    platform::MenuBar withAuthor;
    if (e.shell.author.on) {
        withAuthor = e.shell.menuBar;
        withAuthor.push_back(authorMenu(e.shell.author.viewShown));
        bar = &withAuthor;
    }
    if (*bar == e.shell.shownMenuBar) return;
    e.shell.shownMenuBar = *bar;
    if (e.backend) e.backend->setMenuBar(*bar);
    if (tracing(e)) traceCp932(e, "bar", describeMenu(*bar));
}

std::string describeMenu(const std::vector<platform::MenuItem>& items) {
    std::string out;
    for (const platform::MenuItem& it : items) {
        if (!out.empty()) out += ' ';
        if (it.separator) {
            out += '-';
        } else if (it.isPopup()) {
            out += it.caption + "[" + describeMenu(it.items) + "]";
        } else {
            out += it.caption + ":" + std::to_string(it.id);
            if (it.checked) out += '*';
        }
    }
    return out;
}

void postMenuCommand(Engine& e, int id) {
    platform::Message m;
    m.kind = platform::MessageKind::Command;
    m.value = id;
    e.backend->postMessage(m);
}

void applyWindowScale(Engine& e) {
    e.shell.shownScale = e.backend ? e.backend->setWindowScale(e.shell.windowScale, e.shell.smoothScaling) : 1;
    // The chosen item; with no choice made, the scale the window took.
    int chosen = kMenuScale1 + std::clamp(e.shell.shownScale, 1, 3) - 1;
    switch (e.shell.windowScale) {
        case platform::WindowScale::One: chosen = kMenuScale1; break;
        case platform::WindowScale::Two: chosen = kMenuScale2; break;
        case platform::WindowScale::Three: chosen = kMenuScale3; break;
        case platform::WindowScale::Fit: chosen = kMenuScaleFit; break;
        case platform::WindowScale::Fill: chosen = kMenuScaleFill; break;
        case platform::WindowScale::Auto: break;
    }
    for (int id : {kMenuScale1, kMenuScale2, kMenuScale3, kMenuScaleFit, kMenuScaleFill})
        setMenuChecked(e, id, id == chosen);
    setMenuChecked(e, kMenuSmooth, e.shell.smoothScaling);
    setMenuChecked(e, kMenuSharp, !e.shell.smoothScaling);
}

void minimizeWindow(Engine& e) {
    // The desktop's display mode stays as it is in full screen here, so
    // there is none to give back; restoring the window (a Size message)
    // enters full screen again.
    e.backend->minimizeWindow();
}

}  // namespace velk::shell
