// SPDX-License-Identifier: MIT
// The scenario's own menu bar (resetmenu, insertmenu, killmenu) and the
// commands that choose menu items as the player would (menu_full, ...).
#include "engine/commands/menu_commands.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/core/menu_resource.h"
#include "engine/core/readers.h"
#include "engine/core/engine.h"
#include "engine/core/error_report.h"
#include "engine/core/menu_bar.h"
#include "platform/encoding.h"
#include "engine/text/text_window.h"

namespace velk::shell {
namespace {

using namespace velk::resources;
using script::CommandEntry;
using script::CommandGroup;

// insertmenu's keywords (read in lower case) and the commands they give.
constexpr std::array<std::pair<std::string_view, int>, 20> kKeywords{{
    {"reset", kMenuReset},         {"end", kMenuEnd},
    {"full", kMenuFullScreen},     {"window", kMenuWindow},
    {"version", kMenuVersion},     {"skip", kMenuSkip},
    {"auto", kMenuAutoMode},       {"cddrive", kMenuCdDrive},
    {"dwavevolume", kMenuVolume},  {"waveon", kMenuSoundOn},
    {"waveoff", kMenuSoundOff},    {"cdon", kMenuCdOn},
    {"cdoff", kMenuCdOff},         {"textslow", kMenuSpeedSlow},
    {"textmiddle", kMenuSpeedNormal}, {"textfast", kMenuSpeedFast},
    {"clickdef", kMenuClickDefault}, {"clickpage", kMenuClickPage},
    {"kidokuon", kMenuReadSkipOn}, {"kidokuoff", kMenuReadSkipOff},
}};

void cmdResetmenu(Engine& e, bool) {
    if (e.shell.menuCustomisation.customised) reportErrorf(e, "エラー", "resetmenuは一度だけしか使えません。");
    e.shell.menuCustomisation.customised = true;
    e.shell.menuCustomisation.bar.clear();
}

platform::MenuItem menuItemFor(Engine& e, std::string caption, std::string_view keyword) {
    platform::MenuItem item;
    item.caption = std::move(caption);
    if (keyword == "font") {
        item.popup = true;
        platform::MenuItem standard;
        standard.id = kMenuDefaultFont;
        standard.caption = platform::sj("デフォルト");
        standard.checked = true;
        item.items.push_back(std::move(standard));
        text::fillFontItems(item.items);
        return item;
    }
    if (keyword == "sub") {
        item.popup = true;
        return item;
    }
    for (const auto& [word, id] : kKeywords)
        if (word == keyword) {
            item.id = id;
            return item;
        }
    reportErrorf(e, "エラー", "メニューカスタマイズ指定が間違っています。");
}

void cmdInsertmenu(Engine& e, bool) {
    if (!e.shell.menuCustomisation.customised)
        reportErrorf(e, "エラー", "resetmenuを使わないとメニューをカスタムできません。");
    std::string caption = script::readString(e);
    script::expectComma(e);
    script::Token keyword;
    script::readToken(e, keyword);
    std::int32_t depth = 0;
    if (script::skipBlanks(e) == ',') {
        script::expectComma(e);
        depth = script::readNumber(e);
    }
    platform::MenuItem item = menuItemFor(e, std::move(caption), keyword.view());
    // Down through the pop-up at the top of each level (the one inserted
    // last there). Where there is none the item has no place and is dropped,
    // as the window's own menu would refuse it.
    std::vector<platform::MenuItem>* level = &e.shell.menuCustomisation.bar;
    for (std::int32_t d = 0; d < depth; ++d) {
        if (level->empty() || !level->front().isPopup()) return;
        level = &level->front().items;
    }
    level->insert(level->begin(), std::move(item));
}

void cmdKillmenu(Engine& e, bool) {
    const std::int32_t n = script::readNumber(e);
    // The bar on the window; a position it does not have changes nothing.
    platform::MenuBar& bar = e.shell.menuBar;
    if (n < 0 || static_cast<std::size_t>(n) >= bar.size()) return;
    bar.erase(bar.begin() + n);
    refreshMenuBar(e);
}

// As a player choosing the item: what is waiting is handled first, and the
// command has been carried out when the scenario goes on. 50 rounds of one
// message and a 1 ms pause on each side.
void chooseMenuItem(Engine& e, int id, std::uint32_t pauseMs) {
    constexpr int kRounds = 50;
    for (int i = 0; i < kRounds; ++i) {
        pumpMessages(e);
        sleepMs(e, pauseMs);
    }
    postMenuCommand(e, id);
    for (int i = 0; i < kRounds; ++i) {
        pumpMessages(e);
        sleepMs(e, pauseMs);
    }
}

template <int Id, std::uint32_t PauseMs = 1>
void cmdMenu(Engine& e, bool) {
    chooseMenuItem(e, Id, PauseMs);
}

constexpr std::array kCommands{
    CommandEntry{"resetmenu", CommandGroup::DefineOnly, cmdResetmenu},
    CommandEntry{"insertmenu", CommandGroup::DefineOnly, cmdInsertmenu},
    CommandEntry{"killmenu", CommandGroup::DefineOnly, cmdKillmenu},
    CommandEntry{"menu_full", CommandGroup::RunOnly, cmdMenu<kMenuFullScreen>},
    CommandEntry{"menu_window", CommandGroup::RunOnly, cmdMenu<kMenuWindow, 0>},
    CommandEntry{"menu_click_page", CommandGroup::RunOnly, cmdMenu<kMenuClickPage>},
    CommandEntry{"menu_click_def", CommandGroup::RunOnly, cmdMenu<kMenuClickDefault>},
    CommandEntry{"menu_automode", CommandGroup::RunOnly, cmdMenu<kMenuAutoMode>},
    CommandEntry{"menu_dwavvol", CommandGroup::RunOnly, cmdMenu<kMenuVolume>},
    CommandEntry{"menu_cd_on", CommandGroup::RunOnly, cmdMenu<kMenuCdOn>},
    CommandEntry{"menu_cd_off", CommandGroup::RunOnly, cmdMenu<kMenuCdOff>},
};

}  // namespace

std::span<const CommandEntry> menuCommands() { return kCommands; }

}  // namespace velk::shell
