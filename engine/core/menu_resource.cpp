// SPDX-License-Identifier: MIT
#include "engine/core/menu_resource.h"

#include "platform/encoding.h"

namespace velk::resources {
namespace {

// Builds the starting menu bar as a tree of platform::MenuItem values. Small helpers make a
// command, a pop-up or a separator, passing captions through platform::sj, and resourceMenu nests
// them in display order. Each call returns a fresh tree, so check marks changed in one bar do not
// reach another.
platform::MenuItem item(int id, const char* caption, bool checked = false) {
    platform::MenuItem m;
    m.id = id;
    m.caption = platform::sj(caption);
    m.checked = checked;
    return m;
}

// The list is taken by value and moved into the new item, so a nested pop-up passes its subtree
// up.
platform::MenuItem popup(const char* caption, std::vector<platform::MenuItem> items) {
    platform::MenuItem m;
    m.caption = platform::sj(caption);
    m.popup = true;
    m.items = std::move(items);
    return m;
}

// The flag alone makes a separator; describeMenu tests it before anything else.
platform::MenuItem separator() {
    platform::MenuItem m;
    m.separator = true;
    return m;
}

}  // namespace

// No scale item starts checked, because applyWindowScale finds those items by id and marks one.
// With the automatic choice and a shown scale of 2 it computes kMenuScale1 + 2 - 1, which is
// kMenuScale2, so the three scale ids must stay consecutive.
platform::MenuBar resourceMenu() {
    return {
        popup("システム", {item(kMenuVersion, "バージョン情報"), separator(), item(kMenuEnd, "終了")}),
        popup("画面", {item(kMenuFullScreen, "フルスクリーン"), item(kMenuWindow, "ウィンドウ", true), separator(),
                       item(kMenuScale1, "等倍"), item(kMenuScale2, "2倍"), item(kMenuScale3, "3倍"),
                       item(kMenuScaleFit, "画面に合わせる"), item(kMenuScaleFill, "画面いっぱい"), separator(),
                       item(kMenuSharp, "くっきり", true), item(kMenuSmooth, "なめらか")}),
        popup("文字",
              {popup("フォント", {item(kMenuDefaultFont, "デフォルト")}),
               popup("表示速度", {item(kMenuSpeedSlow, "低速"), item(kMenuSpeedNormal, "普通", true),
                                  item(kMenuSpeedFast, "高速")}),
               popup("クリック", {item(kMenuClickPage, "一ページごと"), item(kMenuClickDefault, "デフォルト", true)}),
               item(kMenuPadHelp, "ゲームパッドの操作"), item(kMenuSelfVoicing, "読み上げ")}),
        popup("サウンド", {item(kMenuSoundOn, "オン", true), item(kMenuSoundOff, "オフ"), item(kMenuVolume, "ボリューム")}),
        popup("CD-DA再生", {item(kMenuCdOn, "オン", true), item(kMenuCdOff, "オフ"), item(kMenuCdDrive, "演奏ドライブ選択")}),
        item(kMenuSkip, "選択肢まで進む"),
        item(kMenuAutoMode, "オートモード"),
        // The player's way back and the quick save, with their keys.
        popup("巻き戻し", {item(platform::kCommandBack, "一つ前に戻る\tBackspace"),
                           item(platform::kCommandForward, "一つ先に進む\tShift+Backspace"),
                           item(platform::kCommandScene, "この場面に戻る"), separator(),
                           item(platform::kCommandQuickSave, "クイックセーブ\tF5"),
                           item(platform::kCommandQuickLoad, "クイックロード\tF9"),
                           item(platform::kCommandContinue, "前回の続きから")}),
    };
}

}  // namespace velk::resources
