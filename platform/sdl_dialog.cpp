// SPDX-License-Identifier: MIT
#include "platform/sdl_dialog.h"

#include <imgui.h>

#include <algorithm>

namespace velk::platform::sdldialog {
namespace {

// The classic dialog is laid out in dialog units of its 9-point face, whose
// base units at 96 dpi are 6 x 12 pixels: a unit is 6/4 pixels across and
// 12/8 down.
constexpr int unitsToX(int du) { return (du * 6 + 2) / 4; }
// Adding half the divisor first rounds non-negative units to the nearest pixel: 227 across gives
// 1364 / 4 = 341, and 53 down gives 640 / 8 = 80.
constexpr int unitsToY(int du) { return (du * 12 + 4) / 8; }

// 20 points at 96 dpi: 20 * 96 / 72 = 26.7, to the nearest pixel.
constexpr int kButtonMarginPx = 27;

}  // namespace

// A size of zero or less means "not given" and keeps the classic value. A single positive size is
// enough to move the button: width 400 alone gives a button 61 wide at x = 400 - 61 - 27 = 312,
// with the edit box's y of 39 and height of 26.
Layout layoutFor(int width, int height, int editWidth, int editHeight) {
    Layout l;
    // 227 x 53 units; prompt at (7, 7) 213 x 13; edit box at (7, 26)
    // 153 x 17; button at (180, 25) 40 x 20.
    l.width = unitsToX(227);
    l.height = unitsToY(53);
    l.promptX = unitsToX(7);
    l.promptY = unitsToY(7);
    l.promptWidth = unitsToX(213);
    l.editX = unitsToX(7);
    l.editY = unitsToY(26);
    l.editWidth = unitsToX(153);
    l.editHeight = unitsToY(17);
    l.buttonX = unitsToX(180);
    l.buttonY = unitsToY(25);
    l.buttonWidth = unitsToX(40);
    l.buttonHeight = unitsToY(20);
    // Returning here keeps the button's own classic place, which the code below would overwrite.
    if (width <= 0 && height <= 0 && editWidth <= 0 && editHeight <= 0) return l;
    if (width > 0) l.width = width;
    if (height > 0) l.height = height;
    if (editWidth > 0) l.editWidth = editWidth;
    if (editHeight > 0) l.editHeight = editHeight;
    // The button goes to the right edge, level with the edit box.
    l.buttonWidth += 1;
    l.buttonX = l.width - l.buttonWidth - kButtonMarginPx;
    l.buttonY = l.editY;
    l.buttonHeight = l.editHeight;
    return l;
}

namespace {

// The keys on the screen: 26 pixels square (the glyphs' size) with 2
// between them, ten to a row, under the dialog's own controls with a
// margin of 10.
constexpr int kKeySize = 26;
constexpr int kKeyGap = 2;
constexpr int kKeyColumns = 10;
constexpr int kKeyMargin = 10;
constexpr int kKeyRowsMost = 7;  // six of characters and the special keys
constexpr int kKeyboardWidth = kKeyColumns * (kKeySize + kKeyGap) - kKeyGap;

}  // namespace

Layout withKeyboard(const Layout& l) {
    Layout k = l;
    k.width = std::max(l.width, kKeyboardWidth + 2 * kKeyMargin);
    k.height = l.height + kKeyRowsMost * (kKeySize + kKeyGap) + 2 * kKeyMargin;
    return k;
}

// lastDisabled has to agree with the view's lastSliderDisabled: a third slider would start at x =
// 163, outside a window 140 wide.
Layout volumeLayout(bool lastDisabled) {
    Layout l;
    // 70 pixels a slider; narrowed to 140 when the music slider is off.
    l.width = lastDisabled ? 140 : 210;
    l.height = 200;
    l.buttonWidth = 80;
    l.buttonHeight = 24;
    l.buttonX = (l.width - l.buttonWidth) / 2;
    l.buttonY = l.height - l.buttonHeight - 8;
    return l;
}

Layout choiceLayout() {
    Layout l;
    l.width = 260;
    l.height = 90;
    l.editX = 12;
    l.editY = 12;
    l.editWidth = l.width - 24;
    l.buttonWidth = 80;
    l.buttonHeight = 24;
    // Leaves room for two buttons: they start at 80 and, with the 8-pixel gap used in draw, at
    // 168, so the second ends at 248, level with the right edge of the list.
    l.buttonX = l.width - 2 * l.buttonWidth - 20;
    l.buttonY = l.height - l.buttonHeight - 10;
    return l;
}

namespace {

// Slider geometry of the volume dialog (pixels): 24 wide, 120 high, one
// every 70 pixels from 23.
constexpr int kSliderPitch = 70;
// Half the pitch less half the slider width, so each slider is centred in its 70-pixel column: 23
// + 12 = 35.
constexpr int kSliderLeft = 23;
constexpr int kSliderWidth = 24;
constexpr int kSliderHeight = 120;

// The sliders' tracks. The light style fills a frame white, as it does the
// dialog's face, so a track showed only under the pointer; silver (#C0C0C0,
// 192/255 = 0.75), the classic desktop's channel colour, stands out from
// the face and still lets the blue grab show.
constexpr float kTrackGrey = 0.75f;

void drawSliders(DialogView& v, float titleHeight) {
    const int count = v.lastSliderDisabled ? 2 : 3;
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(kTrackGrey, kTrackGrey, kTrackGrey, 1.0f));
    for (int i = 0; i < count; ++i) {
        const auto x = static_cast<float>(kSliderLeft + kSliderPitch * i);
        ImGui::SetCursorPos(ImVec2(x, titleHeight + 10));
        ImGui::PushID(i);
        ImGui::VSliderInt("##volume", ImVec2(kSliderWidth, kSliderHeight), &v.sliders[static_cast<std::size_t>(i)], 0, 100, "");
        ImGui::PopID();
        if (i == v.sliderFocus) {
            // The pad's slider: framed 3 pixels out, in the face's focus colour.
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            ImGui::GetWindowDrawList()->AddRect(ImVec2(min.x - 3, min.y - 3), ImVec2(max.x + 3, max.y + 3),
                                                ImGui::GetColorU32(ImGuiCol_NavHighlight), 0.0f, 0, 2.0f);
        }
        const std::string& label = v.sliderLabels[static_cast<std::size_t>(i)];
        const float w = ImGui::CalcTextSize(label.c_str()).x;
        ImGui::SetCursorPos(ImVec2(x + kSliderWidth / 2.0f - w / 2, titleHeight + 10 + kSliderHeight + 6));
        ImGui::TextUnformatted(label.c_str());
    }
    ImGui::PopStyleColor();
}

// The keys of the page shown, the focused one lit; a click on one presses
// it, as A does.
void drawKeyboard(DialogView& v, float titleHeight, float top) {
    ScreenKeyboard& kb = *v.keyboard;
    const float left = (static_cast<float>(v.layout.width) - static_cast<float>(kKeyboardWidth)) / 2;
    for (std::size_t r = 0; r < kb.rowCount(); ++r) {
        const std::size_t n = kb.rowLength(r);
        // A row of fewer keys shares the width among them.
        const float width = static_cast<float>(kKeyboardWidth + kKeyGap) / static_cast<float>(n);
        for (std::size_t c = 0; c < n; ++c) {
            const bool focused = r == kb.focusRow() && c == kb.focusColumn();
            ImGui::SetCursorPos(ImVec2(left + static_cast<float>(c) * width,
                                       titleHeight + top + static_cast<float>(r) * (kKeySize + kKeyGap)));
            if (focused) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyleColorVec4(ImGuiCol_ButtonActive));
            ImGui::PushID(static_cast<int>(r * 100 + c));
            const bool clicked = ImGui::Button(kb.caption(r, c).c_str(), ImVec2(width - kKeyGap, kKeySize));
            ImGui::PopID();
            if (focused) ImGui::PopStyleColor();
            if (clicked) {
                std::string entry = v.entry.data();
                kb.focusOn(r, c);
                if (kb.press(entry)) v.ok = true;
                const std::size_t len = std::min(entry.size(), v.entry.size() - 1);
                std::copy_n(entry.begin(), len, v.entry.begin());
                v.entry[len] = '\0';
            }
        }
    }
}

void drawChoices(DialogView& v, float titleHeight) {
    const Layout& l = v.layout;
    ImGui::SetCursorPos(ImVec2(static_cast<float>(l.editX), titleHeight + static_cast<float>(l.editY)));
    ImGui::SetNextItemWidth(static_cast<float>(l.editWidth));
    // Needs a non-empty list, which draw checks before calling: with no entries the upper bound
    // would be -1, below the lower one. An out-of-range choice only displays the nearest entry;
    // v.choice changes when the user picks one.
    const auto at = static_cast<std::size_t>(std::clamp(v.choice, 0, static_cast<int>(v.choices.size()) - 1));
    if (!v.choices.empty() && ImGui::BeginCombo("##choice", v.choices[at].c_str())) {
        for (std::size_t i = 0; i < v.choices.size(); ++i)
            if (ImGui::Selectable(v.choices[i].c_str(), i == at)) v.choice = static_cast<int>(i);
        ImGui::EndCombo();
    }
}

}  // namespace

namespace {

// A message box sized to its text: 20 pixels of margin around it, the
// lines wrapped at 480 pixels (three quarters of the 640-pixel picture) or
// narrower when the window is, and the buttons (80 x 24, 8 apart) centred
// 16 pixels under the text.
Layout fittedLayout(const DialogView& v, int windowWidth) {
    constexpr int kMargin = 20;
    constexpr int kButtonW = 80, kButtonH = 24, kButtonGap = 8, kTextGap = 16;
    // A 640-pixel window gives 560, cut to 480; a 400-pixel one gives 320. The floor of 120 holds
    // even if the window is narrower.
    const int wrap = std::clamp(windowWidth - 4 * kMargin, 120, 480);
    const ImVec2 text = ImGui::CalcTextSize(v.prompt.c_str(), nullptr, false, static_cast<float>(wrap));
    const int buttons = v.cancelButton.empty() ? kButtonW : 2 * kButtonW + kButtonGap;
    Layout l;
    l.width = std::max(static_cast<int>(text.x), buttons) + 2 * kMargin;
    l.promptX = kMargin;
    l.promptY = kMargin;
    // The wrap width, not the measured text width, so that draw breaks the lines exactly where
    // they were measured and the height stays right.
    l.promptWidth = wrap;
    l.buttonWidth = kButtonW;
    l.buttonHeight = kButtonH;
    l.buttonX = (l.width - buttons) / 2;
    l.buttonY = kMargin + static_cast<int>(text.y) + kTextGap;
    l.height = l.buttonY + kButtonH + kMargin / 2;
    return l;
}

}  // namespace

void draw(DialogView& v, int windowWidth, int windowHeight) {
    if (v.fitToText) v.layout = fittedLayout(v, windowWidth);
    const Layout& l = v.layout;
    const float titleHeight = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
    const ImVec2 size(static_cast<float>(l.width), static_cast<float>(l.height) + titleHeight);
    ImGui::SetNextWindowSize(size);
    ImGui::SetNextWindowPos(ImVec2(std::max(0.0f, (static_cast<float>(windowWidth) - size.x) / 2),
                                   std::max(0.0f, (static_cast<float>(windowHeight) - size.y) / 2)));
    const std::string id = v.caption + "###velkdialog";
    if (!ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    if (ImGui::BeginPopupModal(id.c_str(), nullptr, flags)) {
        auto at = [&](int x, int y) { ImGui::SetCursorPos(ImVec2(static_cast<float>(x), titleHeight + static_cast<float>(y))); };
        if (v.hasSliders) drawSliders(v, titleHeight);
        if (!v.choices.empty()) drawChoices(v, titleHeight);
        at(l.promptX, l.promptY);
        ImGui::PushTextWrapPos(static_cast<float>(l.promptX + l.promptWidth));
        ImGui::TextUnformatted(v.prompt.c_str());
        ImGui::PopTextWrapPos();
        if (v.hasEntry) {
            at(l.editX, l.editY);
            const float padY = std::max(0.0f, (static_cast<float>(l.editHeight) - ImGui::GetFontSize()) / 2);
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(ImGui::GetStyle().FramePadding.x, padY));
            ImGui::SetNextItemWidth(static_cast<float>(l.editWidth));
            if (v.keyboard && v.entryByPad) {
                // The box as it looks, with the text and a caret after it;
                // an edit box would keep its own copy while it has the focus.
                ImGui::BeginDisabled();
                std::string shown = std::string(v.entry.data()) + "|";
                shown.resize(v.entry.size(), '\0');
                ImGui::InputText("##pad-entry", shown.data(), shown.size(), ImGuiInputTextFlags_ReadOnly);
                ImGui::EndDisabled();
            } else {
                if (v.focusEntry) {
                    ImGui::SetKeyboardFocusHere();
                    v.focusEntry = false;
                }
                if (ImGui::InputText("##entry", v.entry.data(), v.entry.size(), ImGuiInputTextFlags_EnterReturnsTrue))
                    v.ok = true;
            }
            ImGui::PopStyleVar();
            const ImVec2 min = ImGui::GetItemRectMin();
            const ImVec2 max = ImGui::GetItemRectMax();
            v.entryScreenX = static_cast<int>(min.x);
            v.entryScreenY = static_cast<int>(min.y);
            v.entryScreenW = static_cast<int>(max.x - min.x);
            v.entryScreenH = static_cast<int>(max.y - min.y);
            if (!v.composition.empty()) {
                // What the input method composes, underlined after the text.
                const float textW = ImGui::CalcTextSize(v.entry.data()).x;
                const ImVec2 p(min.x + ImGui::GetStyle().FramePadding.x + textW, min.y + padY);
                ImDrawList* draw = ImGui::GetWindowDrawList();
                const ImVec2 compW = ImGui::CalcTextSize(v.composition.c_str());
                draw->AddRectFilled(p, ImVec2(p.x + compW.x, p.y + compW.y), IM_COL32(255, 255, 224, 255));
                draw->AddText(p, IM_COL32(0, 0, 0, 255), v.composition.c_str());
                draw->AddLine(ImVec2(p.x, p.y + compW.y), ImVec2(p.x + compW.x, p.y + compW.y), IM_COL32(0, 0, 0, 255));
            }
        }
        at(l.buttonX, l.buttonY);
        if (ImGui::Button(v.button.c_str(), ImVec2(static_cast<float>(l.buttonWidth), static_cast<float>(l.buttonHeight))))
            v.ok = true;
        if (!v.cancelButton.empty()) {
            at(l.buttonX + l.buttonWidth + 8, l.buttonY);
            if (ImGui::Button(v.cancelButton.c_str(),
                              ImVec2(static_cast<float>(l.buttonWidth), static_cast<float>(l.buttonHeight))))
                v.cancelled = true;
        }
        if (v.keyboard)
            drawKeyboard(v, titleHeight, static_cast<float>(v.layout.height - kKeyRowsMost * (kKeySize + kKeyGap) - kKeyMargin));
        if (v.closing) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    ImGui::PopStyleVar();
}

}  // namespace velk::platform::sdldialog
