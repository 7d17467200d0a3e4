// SPDX-License-Identifier: MIT
#include "platform/sdl_author.h"

#include <imgui.h>

#include <algorithm>
#include <functional>

namespace velk::platform::sdlauthor {

namespace {

// Windows that show and never act: the game keeps every click and key.
constexpr ImGuiWindowFlags kShowOnly = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav;
// 4 window pixels from the picture's edge: apart from it, over as little of
// the game as can be.
constexpr float kMargin = 4.0f;
// Below the mode mark of the top right corner (20 picture pixels and its
// 6-pixel margin, at 1x).
constexpr float kBelowMark = 30.0f;

// White on a dark ground, readable on any picture with the scene still seen
// through it; a refusal in a light red.
const ImVec4 kGround(0.0f, 0.0f, 0.0f, 0.78f);
const ImVec4 kText(1.0f, 1.0f, 1.0f, 1.0f);
const ImVec4 kRefusal(1.0f, 0.62f, 0.56f, 1.0f);

// A window of the size its text takes, set before it is drawn: a window
// that sized itself would stay hidden for its first frame, and the window
// draws a frame only when something changes.
void textWindow(const char* id, const ImVec2& at, const ImVec2& pivot, const ImVec2& size, const ImVec4& colour,
                const std::function<void()>& body) {
    ImGui::SetNextWindowPos(at, ImGuiCond_Always, pivot);
    ImGui::SetNextWindowSize(size, ImGuiCond_Always);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, kGround);
    ImGui::PushStyleColor(ImGuiCol_Border, kGround);
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    if (ImGui::Begin(id, nullptr, kShowOnly)) body();
    ImGui::End();
    ImGui::PopStyleColor(3);
}

}  // namespace

void draw(const AuthorView& view, int pictureX, int pictureY, int pictureWidth, int pictureHeight) {
    const ImVec2 padding = ImGui::GetStyle().WindowPadding;
    const float room = std::max(static_cast<float>(pictureWidth) - 2 * kMargin, 1.0f);
    const float top = static_cast<float>(pictureY);
    const float right = static_cast<float>(pictureX + pictureWidth) - kMargin;
    if (!view.panel.empty()) {
        float width = 0;
        for (const std::string& line : view.panel) width = std::max(width, ImGui::CalcTextSize(line.c_str()).x);
        const ImVec2 size(std::min(width + 2 * padding.x, room),
                          std::min(static_cast<float>(view.panel.size()) * ImGui::GetTextLineHeightWithSpacing() +
                                       2 * padding.y,
                                   static_cast<float>(pictureHeight) - kBelowMark - kMargin));
        // At the right, where the text of a game's window rarely begins.
        textWindow("##author-view", ImVec2(right, top + kBelowMark), ImVec2(1.0f, 0.0f), size, kText, [&] {
            for (const std::string& line : view.panel) ImGui::TextUnformatted(line.c_str());
        });
    }
    if (!view.notice.empty()) {
        const float wrap = room - 2 * padding.x;
        const ImVec2 text = ImGui::CalcTextSize(view.notice.c_str(), nullptr, false, wrap);
        const ImVec2 size(text.x + 2 * padding.x, text.y + 2 * padding.y);
        // Along the picture's foot, by its bottom left corner.
        textWindow("##author-notice", ImVec2(static_cast<float>(pictureX) + kMargin, top + static_cast<float>(pictureHeight) - kMargin),
                   ImVec2(0.0f, 1.0f), size, view.noticeIsError ? kRefusal : kText, [&] {
                       ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + wrap);
                       ImGui::TextUnformatted(view.notice.c_str());
                       ImGui::PopTextWrapPos();
                   });
    }
}

std::string textsOf(const AuthorView& view) {
    std::string all = view.notice;
    for (const std::string& line : view.panel) all += line;
    return all;
}

}  // namespace velk::platform::sdlauthor
