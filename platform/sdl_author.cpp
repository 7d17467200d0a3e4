#include "platform/sdl_author.h"

#include <imgui.h>

#include <algorithm>

namespace velk::platform::sdlauthor {

namespace {

// Windows that show and never act: the game keeps every click and key.
constexpr ImGuiWindowFlags kShowOnly = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoInputs |
                                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                                       ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                                       ImGuiWindowFlags_AlwaysAutoResize;
// 4 window pixels from the picture's edge: apart from it, over as little of
// the game as can be.
constexpr float kMargin = 4.0f;

}  // namespace

void draw(const AuthorView& view, int pictureX, int pictureY, int pictureWidth, int pictureHeight) {
    const float left = static_cast<float>(pictureX) + kMargin;
    const float width = std::max(static_cast<float>(pictureWidth) - 2 * kMargin, 1.0f);
    if (!view.panel.empty()) {
        ImGui::SetNextWindowPos(ImVec2(left, static_cast<float>(pictureY) + kMargin));
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(width, static_cast<float>(pictureHeight) - 2 * kMargin));
        // Dark enough for white text on any picture, the scene still seen.
        ImGui::SetNextWindowBgAlpha(0.75f);
        if (ImGui::Begin("##author-view", nullptr, kShowOnly))
            for (const std::string& line : view.panel) ImGui::TextUnformatted(line.c_str());
        ImGui::End();
    }
    if (!view.notice.empty()) {
        // Pinned by its bottom left corner.
        ImGui::SetNextWindowPos(ImVec2(left, static_cast<float>(pictureY + pictureHeight) - kMargin), ImGuiCond_Always,
                                ImVec2(0.0f, 1.0f));
        ImGui::SetNextWindowSizeConstraints(ImVec2(0, 0), ImVec2(width, static_cast<float>(pictureHeight) / 2));
        ImGui::SetNextWindowBgAlpha(0.85f);
        if (ImGui::Begin("##author-notice", nullptr, kShowOnly)) {
            // A refusal in a light red, readable on the dark ground.
            if (view.noticeIsError) ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 0.6f, 0.55f, 1.0f));
            ImGui::PushTextWrapPos(width - 2 * ImGui::GetStyle().WindowPadding.x);
            ImGui::TextUnformatted(view.notice.c_str());
            ImGui::PopTextWrapPos();
            if (view.noticeIsError) ImGui::PopStyleColor();
        }
        ImGui::End();
    }
}

std::string textsOf(const AuthorView& view) {
    std::string all = view.notice;
    for (const std::string& line : view.panel) all += line;
    return all;
}

}  // namespace velk::platform::sdlauthor
